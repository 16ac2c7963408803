// A calendar's own name and colour in the built client against a real
// ferrowin-cloud: chosen from the sidebar's context menu, shown on the
// calendar's events in the week, kept over a reload, put back to the
// provider's from the settings, and rolled back when the service refuses.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

interface Calendar {
  id: string;
  summary: string;
  color: string;
  isPrimary: boolean;
  providerSummary: string;
  providerColor: string;
}

async function signedIn(options: { language?: "en" | "ja"; theme?: "light" | "dark" } = {}) {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context, errors } = await suite.open({ colorScheme: options.theme ?? "light" });
  await seedLocalStorage(context, {
    "desktop-token": token,
    lang: options.language ?? "en",
    view: "week",
    "capture-hint": "1",
  });
  await page.goto(cloud.url);
  await page.waitForSelector("[data-event-id]");
  return { page, token, errors };
}

async function calendars(token: string): Promise<Calendar[]> {
  const reply = await fetch(`${cloud.url}/api/me`, {
    headers: { authorization: `Bearer ${token}` },
  });
  const me = (await reply.json()) as { accounts: { calendars: Calendar[] }[] };
  return me.accounts.flatMap((a) => a.calendars);
}

/** The calendar with the most events drawn in this week's grid. */
async function busiestCalendar(page: Page, token: string): Promise<Calendar> {
  const ids = await page
    .locator(".stage .timed-event[data-calendar-id]")
    .evaluateAll((items) => items.map((i) => i.getAttribute("data-calendar-id")));
  const count = (id: string) => ids.filter((x) => x === id).length;
  const all = await calendars(token);
  return all.reduce((best, c) => (count(c.id) > count(best.id) ? c : best));
}

const eventColors = (page: Page, calendarId: string) =>
  page
    .locator(`.stage .timed-event[data-calendar-id="${calendarId}"]`)
    .evaluateAll((items) => [
      ...new Set(items.map((i) => (i as HTMLElement).style.getPropertyValue("--event-color"))),
    ]);

const sidebarRow = (page: Page, calendarId: string) =>
  page.locator(`.sidebar .calendar-item[data-calendar-id="${calendarId}"]`);

describe("a calendar's own name and colour", () => {
  it("is chosen from the sidebar, shows in the week and survives a reload", async () => {
    const { page, token, errors } = await signedIn();
    const calendar = await busiestCalendar(page, token);
    expect((await eventColors(page, calendar.id)).length).toBeGreaterThan(0);

    await sidebarRow(page, calendar.id).click({ button: "right" });
    await page.getByRole("dialog", { name: `Name and colour of ${calendar.summary}` }).waitFor();
    const menu = page.locator(".calendar-look-menu");
    await menu.getByLabel("Name").fill("Home base");
    await menu.getByRole("button", { name: "Save" }).click();
    await menu.getByRole("button", { name: "Basil" }).click();
    await expect
      .poll(() => menu.getByRole("button", { name: "Basil" }).getAttribute("aria-pressed"))
      .toBe("true");
    await expect.poll(() => eventColors(page, calendar.id)).toEqual(["#0B8043"]);
    expect(await sidebarRow(page, calendar.id).locator(".calendar-name").textContent()).toBe(
      "Home base",
    );
    await page.keyboard.press("Escape");
    await expect.poll(() => menu.count()).toBe(0);

    await expect
      .poll(async () => (await calendars(token)).find((c) => c.id === calendar.id))
      .toMatchObject({
        summary: "Home base",
        color: "#0B8043",
        providerSummary: calendar.providerSummary,
        providerColor: calendar.providerColor,
      });
    await page.reload();
    await page.waitForSelector("[data-event-id]");
    expect(await eventColors(page, calendar.id)).toEqual(["#0B8043"]);
    expect(await sidebarRow(page, calendar.id).locator(".calendar-name").textContent()).toBe(
      "Home base",
    );

    // The settings' list puts both back to the provider's.
    await page.locator(".sidebar-settings").click();
    await page.locator('.settings-tab[data-tab="timezones"]').click();
    await page.getByRole("button", { name: "Name and colour of Home base" }).click();
    const row = page.locator(`.settings-modal .look-row[data-calendar-id="${calendar.id}"]`);
    await row.getByRole("button", { name: "Use the provider's name" }).click();
    await row.getByRole("button", { name: "Use the provider's colour" }).click();
    await expect
      .poll(async () => (await calendars(token)).find((c) => c.id === calendar.id))
      .toMatchObject({ summary: calendar.providerSummary, color: calendar.providerColor });
    await expect.poll(() => eventColors(page, calendar.id)).toEqual([calendar.providerColor]);
    expect(errors).toEqual([]);
  });

  it("goes back to what the service holds when it refuses", async () => {
    const { page, token, errors } = await signedIn();
    const calendar = await busiestCalendar(page, token);
    const before = await eventColors(page, calendar.id);
    await page.route(`**/api/calendars/${encodeURIComponent(calendar.id)}`, (route) =>
      route.request().method() === "PATCH"
        ? route.fulfill({ status: 503, body: "{}" })
        : route.continue(),
    );
    await sidebarRow(page, calendar.id).click({ button: "right" });
    await page.getByRole("dialog").getByRole("button", { name: "Grape" }).click();
    await page.getByText("Couldn't save the calendar's name or colour; reverted").waitFor();
    await expect.poll(() => eventColors(page, calendar.id)).toEqual(before);
    expect((await calendars(token)).find((c) => c.id === calendar.id)!.color).toBe(calendar.color);
    // The refused request is the page's only error.
    expect(errors.filter((e) => !e.includes("503"))).toEqual([]);
  });
});
