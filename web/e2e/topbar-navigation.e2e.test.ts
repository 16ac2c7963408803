// The top bar's Today, previous and next buttons and view switcher in the
// built client against a real ferrowin-cloud: every view is one click away,
// the switcher always shows the view on screen, and Today comes back from
// wherever the steps went.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser, steadyNow } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

async function signedIn(
  options: { language?: "en" | "ja"; theme?: "light" | "dark" } = {},
): Promise<{ page: Page; errors: string[] }> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context, errors } = await suite.open({
    colorScheme: options.theme ?? "light",
  });
  await seedLocalStorage(context, {
    "desktop-token": token,
    lang: options.language ?? "en",
    view: "week",
    "capture-hint": "1",
  });
  await page.goto(cloud.url);
  await page.waitForSelector(".day-head");
  return { page, errors };
}

const utcDay = (offset: number) => {
  const d = steadyNow();
  return new Date(Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate() + offset))
    .toISOString()
    .slice(0, 10);
};

const pressedView = (page: Page) =>
  page.locator(".view-switcher button[aria-pressed='true']").allTextContents();

const shownDays = (page: Page) =>
  page.locator(".day-head").evaluateAll((heads) => heads.map((h) => h.getAttribute("data-date")));

describe("the view switcher", () => {
  it("switches to every view, shows which one is on screen and keeps it over a reload", async () => {
    const { page, errors } = await signedIn();
    expect(await pressedView(page)).toEqual(["Week"]);
    const switcher = page.getByRole("group", { name: "View" });
    const cases: [string, () => Promise<unknown>][] = [
      ["Day", () => expect.poll(() => shownDays(page)).toEqual([utcDay(0)])],
      ["3 days", () => expect.poll(async () => (await shownDays(page)).length).toBe(3)],
      ["Month", () => page.waitForSelector(".month-view")],
      ["Year", () => page.waitForSelector(".year-view")],
      ["Week", () => expect.poll(async () => (await shownDays(page)).length).toBe(7)],
    ];
    for (const [label, shown] of cases) {
      await switcher.getByRole("button", { name: label, exact: true }).click();
      await shown();
      expect(await pressedView(page)).toEqual([label]);
    }
    // The key still switches, and the switcher follows it.
    await page.keyboard.press("d");
    await expect.poll(() => pressedView(page)).toEqual(["Day"]);
    await page.reload();
    await page.waitForSelector(".day-head");
    expect(await pressedView(page)).toEqual(["Day"]);
    expect(await shownDays(page)).toEqual([utcDay(0)]);
    expect(errors).toEqual([]);
  });
});

describe("Today and the steps", () => {
  it("steps by the view's unit and Today comes back without changing the view", async () => {
    const { page, errors } = await signedIn();
    const bar = page.locator(".topbar");
    await page
      .getByRole("group", { name: "View" })
      .getByRole("button", { name: "Day", exact: true })
      .click();
    await expect.poll(() => shownDays(page)).toEqual([utcDay(0)]);
    await bar.getByRole("button", { name: "Next day" }).click();
    await bar.getByRole("button", { name: "Next day" }).click();
    await expect.poll(() => shownDays(page)).toEqual([utcDay(2)]);
    await bar.getByRole("button", { name: "Previous day" }).click();
    await expect.poll(() => shownDays(page)).toEqual([utcDay(1)]);
    await bar.locator(".topbar-today").click();
    await expect.poll(() => shownDays(page)).toEqual([utcDay(0)]);

    await page.keyboard.press("w");
    await expect.poll(async () => (await shownDays(page)).length).toBe(7);
    const thisWeek = await shownDays(page);
    await bar.getByRole("button", { name: "Previous week" }).click();
    await expect.poll(async () => (await shownDays(page))[0]).not.toBe(thisWeek[0]);
    const lastWeek = await shownDays(page);
    expect(Date.parse(thisWeek[0]!) - Date.parse(lastWeek[0]!)).toBe(7 * 86_400_000);
    await bar.locator(".topbar-today").click();
    await expect.poll(() => shownDays(page)).toEqual(thisWeek);
    expect(await pressedView(page)).toEqual(["Week"]);
    expect(errors).toEqual([]);
  });

  it.each([
    ["en", "light"],
    ["ja", "dark"],
  ] as const)("names the views in %s (%s)", async (language, theme) => {
    const { page, errors } = await signedIn({ language, theme });
    const labels = await page.locator(".view-switcher button").allTextContents();
    expect(labels).toEqual(
      language === "en"
        ? ["Day", "3 days", "Week", "Month", "Year"]
        : ["日", "3日", "週", "月", "年"],
    );
    expect(errors).toEqual([]);
  });
});
