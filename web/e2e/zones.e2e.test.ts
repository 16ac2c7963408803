// The display-zone override in the built client against a real ferrowin-cloud:
// from the grid's primary label, from the palette, and back with Escape.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

async function signedIn(language: "en" | "ja" = "en"): Promise<{ page: Page; errors: string[] }> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context, errors } = await suite.open({ timezoneId: "Europe/London" });
  await seedLocalStorage(context, {
    "desktop-token": token,
    lang: language,
    view: "week",
    "capture-hint": "1",
  });
  await page.goto(cloud.url);
  await page.waitForSelector("[data-event-id]");
  return { page, errors };
}

describe("zone override", () => {
  it("views the week on New York's clock and Escape brings it back", async () => {
    const { page, errors } = await signedIn();
    const primary = page.locator(".tz-label.primary");
    const before = await primary.textContent();
    await primary.click();
    const picker = page.locator(".tz-override-picker");
    await picker.waitFor();
    expect(await picker.getAttribute("class")).not.toContain("centered");
    await page.keyboard.type("New York");
    // The city table arrives lazily; once it is in, the city leads the zone.
    await expect
      .poll(() => picker.locator(".tz-result").first().textContent())
      .toContain("New York City");
    await picker.locator(".tz-result").first().click();
    await page.locator(".tz-override-strip").waitFor();
    expect(await page.locator(".tz-override-strip").textContent()).toContain("Viewing in New York");
    // The user's own zone stays visible as a temporary column.
    expect(await page.locator(".tz-label-temp").textContent()).toBe(before);
    expect(await primary.textContent()).not.toBe(before);
    expect(
      await page.evaluate(() => JSON.parse(localStorage.getItem("tz-override") ?? "null")),
    ).toEqual({ tz: "America/New_York", city: "New York City" });

    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".tz-override-strip").count()).toBe(0);
    expect(await page.locator(".tz-label-temp").count()).toBe(0);
    expect(await primary.textContent()).toBe(before);
    expect(errors).toEqual([]);
  });

  it("opens the picker centred from the palette and offers the way back", async () => {
    const { page } = await signedIn("ja");
    await page.keyboard.press("Control+k");
    await page.keyboard.type("タイムゾーン");
    await page.keyboard.press("Enter");
    const picker = page.locator(".tz-override-picker.centered");
    await picker.waitFor();
    await page.keyboard.type("Tokyo");
    await picker.locator(".tz-result").first().click();
    await page.locator(".tz-override-strip").waitFor();

    await page.keyboard.press("Control+k");
    await page.keyboard.type("戻る");
    expect(await page.locator("[role=option]").first().textContent()).toContain("自分の時刻に戻る");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".tz-override-strip").count()).toBe(0);
  });
});
