// Signing in when the desktop cannot open a browser: the page shows the
// sign-in address with Copy, the user opens it by hand, and the sign-in comes
// back as a deep link. The shell's API object is faked with just the opener,
// which always fails, and the deep-link facility.
import { describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

type FakeWindow = Window & { deliverLinks?: (links: string[]) => void };

async function shellWithoutBrowser(context: BrowserContext) {
  await context.addInitScript(() => {
    (window as unknown as Record<string, unknown>).__FERROWIN__ = {
      opener: {
        openUrl: async () => {
          throw "could not open the address: chromium.desktop ended with status 1";
        },
      },
      deepLink: {
        getCurrent: async () => null,
        onOpenUrl: async (handler: (urls: string[]) => void) => {
          (window as FakeWindow).deliverLinks = handler;
          return () => undefined;
        },
      },
    };
  });
}

async function deliver(page: Page, links: string[]) {
  await page.waitForFunction(() => typeof (window as FakeWindow).deliverLinks === "function");
  await page.evaluate((l) => (window as FakeWindow).deliverLinks?.(l), links);
}

/** What the user's own browser does with the address: the consent, then the ferrowin:// link. */
async function openByHand(address: string): Promise<string> {
  const url = new URL(address);
  url.searchParams.set("local_auto", DEMO_EMAIL);
  url.searchParams.set("grant", "calendar,contacts,offline");
  const reply = await fetch(url, { redirect: "manual" });
  const location = reply.headers.get("location") ?? "";
  expect(location).toMatch(/^ferrowin:\/\/auth\?.*code=/);
  return location;
}

describe("sign-in without a browser", () => {
  it("shows the address until the sign-in opened by hand brings up the calendar", async () => {
    const { page, context } = await suite.open();
    await shellWithoutBrowser(context);
    await page.goto(cloud.url);
    await page.getByRole("link", { name: "Sign in with Google" }).click();

    const notice = page.getByRole("alert").filter({ hasText: "Couldn't open your browser" });
    const address = await notice.getByRole("textbox").inputValue();
    expect(address.startsWith(`${cloud.url}/auth/google/start?`)).toBe(true);
    expect(new URL(address).searchParams.get("client")).toBe("desktop");

    await deliver(page, [await openByHand(address)]);
    await page.waitForSelector(".app .sidebar");
    await notice.waitFor({ state: "detached" });
  });
});
