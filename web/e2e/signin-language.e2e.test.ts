// Signing in from the built client against a real ferrowin-cloud: the local
// consent page speaks the language the page shows, and signs in from there.
import { describe, expect, it } from "vitest";
import { seedLocalStorage, setupBrowser } from "./support/browser";
import { demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

describe("signing in", () => {
  it.each([
    ["en", "Sign in with Google", "Choose an account", "Allow"],
    ["ja", "Google でサインイン", "アカウントの選択", "許可"],
  ] as const)(
    "the consent page follows the page's language (%s)",
    async (lang, signIn, heading, allow) => {
      const { page, context } = await suite.open();
      await seedLocalStorage(context, { lang, "capture-hint": "1" });
      await page.goto(cloud.url);
      await page.getByRole("link", { name: signIn }).click();
      await page.waitForURL((url) => url.pathname === "/auth/google/start");
      expect(new URL(page.url()).searchParams.get("hl")).toBe(lang);
      expect(await page.locator("html").getAttribute("lang")).toBe(lang);
      expect(await page.locator("h1").textContent()).toBe(heading);

      // A refused address keeps the language; a good one signs in.
      await page.locator("input[type=email]").fill("no-at-sign");
      await page.locator("input[type=email]").evaluate((el) => el.setAttribute("type", "text"));
      await page.getByRole("button", { name: allow }).click();
      await page.locator("[role=alert]").waitFor();
      expect(await page.locator("html").getAttribute("lang")).toBe(lang);
      await page.locator("input[name=email]").fill(`new.${lang}@example.com`);
      await page.getByRole("button", { name: allow }).click();
      await page.waitForSelector(".app .sidebar");
    },
  );
});
