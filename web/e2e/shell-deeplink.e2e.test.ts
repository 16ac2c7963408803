// The desktop sign-in: results arrive as deep links through the shell's API
// object, faked here with just the deep-link facility.
import { describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

type FakeWindow = Window & { deliverLinks?: (links: string[]) => void };

/** Installs a fake desktop shell that starts with `startLinks` and lets the test deliver more. */
async function fakeShell(context: BrowserContext, startLinks: string[] | null = null) {
  await context.addInitScript((links: string[] | null) => {
    (window as unknown as Record<string, unknown>).__FERROWIN__ = {
      deepLink: {
        getCurrent: async () => links,
        onOpenUrl: async (handler: (urls: string[]) => void) => {
          (window as FakeWindow).deliverLinks = handler;
          return () => undefined;
        },
      },
    };
  }, startLinks);
}

async function deliver(page: Page, links: string[]) {
  await page.waitForFunction(() => typeof (window as FakeWindow).deliverLinks === "function");
  await page.evaluate((l) => (window as FakeWindow).deliverLinks?.(l), links);
}

/** A fresh one-time code, as the browser sign-in would hand it to the app. */
async function desktopSignInLink(email = DEMO_EMAIL): Promise<string> {
  const query = new URLSearchParams({
    client: "desktop",
    scheme: "ferrowin",
    local_auto: email,
    grant: "calendar,contacts,offline",
  });
  const reply = await fetch(`${cloud.url}/auth/google/start?${query}`, { redirect: "manual" });
  const location = reply.headers.get("location") ?? "";
  expect(location).toMatch(/^ferrowin:\/\/auth\?.*code=/);
  return location;
}

/** The codes the page sends to the exchange, in order, as their requests are reported. */
function watchExchanges(page: Page): string[] {
  const codes: string[] = [];
  page.on("request", (r) => {
    if (!r.url().endsWith("/auth/desktop/exchange")) return;
    codes.push((r.postDataJSON() as { code?: string } | null)?.code ?? "");
  });
  return codes;
}

const codeOf = (link: string) => new URL(link).searchParams.get("code");

/**
 * Delivers a fresh sign-in link and waits for its exchange. Links are handled
 * in order and an exchange is sent as its link is handled, so once this one's
 * request is reported, every exchange an earlier link caused has been too.
 */
async function exchangeAfter(page: Page, exchanged: string[]): Promise<string> {
  const link = await desktopSignInLink();
  const sent = page.waitForRequest((r) => r.url().endsWith("/auth/desktop/exchange"));
  await deliver(page, [link]);
  await sent;
  expect(exchanged.at(-1)).toBe(codeOf(link));
  return codeOf(link)!;
}

describe("deep-link sign-in", () => {
  it("shows only the error of a link that carries both an error and a code", async () => {
    const { page, context } = await suite.open();
    await fakeShell(context);
    const exchanged = watchExchanges(page);
    await page.goto(cloud.url);
    await page.getByRole("link", { name: "Sign in with Google" }).waitFor();
    await deliver(page, ["ferrowin://auth?error=access_denied&code=abc"]);
    await page.getByText("Google sign-in was cancelled before it finished.").waitFor();
    const next = await exchangeAfter(page, exchanged);
    expect(exchanged).toEqual([next]);
  });

  it("exchanges the same link once, also across a reload, and signs in", async () => {
    const link = await desktopSignInLink();
    const { page, context } = await suite.open();
    await fakeShell(context, [link]);
    const exchanged = watchExchanges(page);
    await page.goto(cloud.url);
    await page.waitForSelector(".app .sidebar");
    await deliver(page, [link]);
    await deliver(page, ["https://example.com/not-a-sign-in", link]);
    const second = await exchangeAfter(page, exchanged);
    expect(exchanged).toEqual([codeOf(link), second]);
    expect(await page.evaluate(() => localStorage.getItem("desktop-token"))).toBeTruthy();

    // The shell hands the start link over again after the reload.
    await page.reload();
    await page.waitForSelector(".app .sidebar");
    const third = await exchangeAfter(page, exchanged);
    expect(exchanged).toEqual([codeOf(link), second, third]);
  });

  it("tells the user when the account belongs to another user and keeps the session", async () => {
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const { page, context } = await suite.open();
    await fakeShell(context);
    await seedLocalStorage(context, { "desktop-token": token });
    await page.goto(cloud.url);
    await page.waitForSelector(".app .sidebar");
    await cloud.hook("faults", {
      method: "POST",
      path: "/auth/desktop/exchange",
      status: 409,
      times: 1,
    });
    await deliver(page, ["ferrowin://auth?code=someone-elses"]);
    await page.getByText("That Google account belongs to a different Ferrowin user").waitFor();
    expect(await page.locator(".app .sidebar").count()).toBe(1);
    expect(await page.evaluate(() => localStorage.getItem("desktop-token"))).toBe(token);
  });
});
