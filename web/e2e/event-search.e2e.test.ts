// Finding events from the palette in the built client against a real
// ferrowin-cloud: a word of a description, a Japanese word inside a title
// written without spaces, Ctrl+F for searching alone, hidden calendars only
// when asked, and Enter showing the event's day with its popover open.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser, steadyNow } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

interface Me {
  accounts: { calendars: { id: string; summary: string; accessRole: string }[] }[];
}

async function api<T>(token: string, path: string, init: RequestInit = {}): Promise<T> {
  const reply = await fetch(cloud.url + path, {
    ...init,
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
  });
  if (!reply.ok) throw new Error(`${path} answered ${reply.status}: ${await reply.text()}`);
  return (await reply.json()) as T;
}

/** A Wednesday some weeks from this one, so going there has to move the view. */
function wednesdayIn(weeks: number): string {
  const d = steadyNow();
  const monday = d.getUTCDate() - ((d.getUTCDay() + 6) % 7);
  return new Date(Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), monday + 7 * weeks + 2))
    .toISOString()
    .slice(0, 10);
}

async function calendarNamed(token: string, summary: string): Promise<string> {
  const me = await api<Me>(token, "/api/me");
  return me.accounts.flatMap((a) => a.calendars).find((c) => c.summary === summary)!.id;
}

async function addEvent(
  token: string,
  fields: { calendarId: string; title: string; day: string; description?: string },
): Promise<string> {
  const made = await api<{ id: string }>(token, "/api/events", {
    method: "POST",
    body: JSON.stringify({
      calendarId: fields.calendarId,
      title: fields.title,
      allDay: false,
      busy: true,
      start: `${fields.day}T14:00`,
      end: `${fields.day}T15:00`,
      tz: "UTC",
      ...(fields.description ? { description: fields.description } : {}),
    }),
  });
  return made.id;
}

async function signedIn(): Promise<{ page: Page; token: string; errors: string[] }> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context, errors } = await suite.open();
  await seedLocalStorage(context, {
    "desktop-token": token,
    lang: "en",
    view: "week",
    "capture-hint": "1",
  });
  await page.goto(cloud.url);
  await page.waitForSelector("[data-event-id]");
  return { page, token, errors };
}

const palette = (page: Page) => page.locator(".quickadd-panel");
const eventRows = (page: Page) => palette(page).locator(".palette-option.event");
const shownDays = (page: Page) =>
  page.locator(".day-head").evaluateAll((heads) => heads.map((h) => h.getAttribute("data-date")));

describe("event search in the palette", () => {
  it.each([
    [
      "a word of its description",
      "Budget review",
      "Bring the quarterly spreadsheet",
      "spreadsheet",
      3,
    ],
    ["a two-letter Japanese word inside its title", "営業部定例会議", undefined, "定例", 5],
    ["a longer Japanese word inside its title", "営業部定例会議の準備", undefined, "定例会議の", 6],
  ])(
    "finds an event by %s and Enter opens it on its day",
    async (_, title, description, query, weeks) => {
      const { page, token, errors } = await signedIn();
      const day = wednesdayIn(weeks);
      const calendarId = await calendarNamed(token, "Team");
      const id = await addEvent(token, { calendarId, title, day, description });

      await page.keyboard.press("Control+k");
      await palette(page).getByRole("combobox").fill(query);
      const row = eventRows(page).filter({ hasText: title });
      await row.first().waitFor();
      // Date and time beside the title, in the display zone (UTC here).
      expect(await row.first().locator(".palette-when").textContent()).toMatch(/ · 2:00\s?PM$/);
      expect(
        await palette(page).locator(".palette-events-heading").first().textContent(),
      ).toContain("Events");
      // The event rows come after the commands and the capture row; the arrows reach them.
      const options = palette(page).getByRole("option");
      const index = await options.evaluateAll(
        (all, wanted) => all.findIndex((o) => o.textContent?.includes(wanted)),
        title,
      );
      for (let i = 0; i < index; i++) await page.keyboard.press("ArrowDown");
      await expect.poll(() => row.first().getAttribute("aria-selected")).toBe("true");
      await page.keyboard.press("Enter");

      await expect.poll(() => palette(page).count()).toBe(0);
      await expect.poll(() => shownDays(page)).toContain(day);
      const popover = page.locator(".event-popover");
      await expect.poll(() => popover.textContent()).toContain(title);
      expect(await page.locator(`.stage [data-event-id="${id}"]`).count()).toBeGreaterThan(0);
      // A press on another event gives way to that one's popover.
      const other = page.locator(`.stage .timed-event:not([data-event-id="${id}"])`).first();
      await other.click({ position: { x: 6, y: 6 } });
      await expect.poll(() => popover.count()).toBe(1);
      expect(await popover.textContent()).not.toContain(title);
      expect(errors).toEqual([]);
    },
  );

  it("Ctrl+F searches alone and hidden calendars only when asked", async () => {
    const { page, token, errors } = await signedIn();
    const calendarId = await calendarNamed(token, "Team");
    await addEvent(token, { calendarId, title: "Zanzibar logistics", day: wednesdayIn(2) });
    await api(token, `/api/calendars/${encodeURIComponent(calendarId)}`, {
      method: "PATCH",
      body: JSON.stringify({ hidden: true }),
    });
    await page.reload();
    await page.waitForSelector("[data-event-id]");

    await page.keyboard.press("Control+f");
    const input = palette(page).getByRole("combobox");
    expect(await input.getAttribute("placeholder")).toBe("Search events…");
    await input.fill("Zanzibar");
    const status = palette(page).getByRole("status");
    await expect.poll(() => status.textContent()).toBe("No matching events");
    // Searching alone lists no commands and offers no capture.
    expect(await palette(page).locator(".palette-option").count()).toBe(0);

    const searches: string[] = [];
    page.on("request", (r) => {
      if (new URL(r.url()).pathname === "/api/search") searches.push(r.url());
    });
    await palette(page).getByLabel("Include hidden calendars").check();
    const row = eventRows(page).filter({ hasText: "Zanzibar logistics" });
    await row.waitFor();
    expect(searches.every((u) => new URL(u).searchParams.get("includeHidden") === "1")).toBe(true);
    await expect.poll(() => row.getAttribute("aria-selected")).toBe("true");
    await page.keyboard.press("Enter");
    await expect
      .poll(() => page.locator(".event-popover").textContent())
      .toContain("Zanzibar logistics");
    await expect.poll(() => shownDays(page)).toContain(wednesdayIn(2));

    // Opened again, the palette is the ordinary one, with hidden calendars left out.
    await page.keyboard.press("Escape");
    await page.keyboard.press("Control+k");
    expect(await input.getAttribute("placeholder")).not.toBe("Search events…");
    expect(await palette(page).getByLabel("Include hidden calendars").count()).toBe(0);
    await input.fill("Zanzibar");
    await expect
      .poll(() => palette(page).getByLabel("Include hidden calendars").isChecked())
      .toBe(false);
    expect(errors).toEqual([]);
  });
});
