// Subscribing to a published calendar from the settings dialog, against a real
// ferrowin-cloud allowed to fetch from a feed server this test runs on loopback:
// the feed's events drawn, and a failing refresh shown with its error while the
// last good copy stays.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile(["--allow-feed-host", "127.0.0.1"]);
const SHOTS = process.env.FERROWIN_SHOTS_DIR;

const feed = { status: 200, body: "" };
let server: Server;
let feedUrl = "";
beforeAll(async () => {
  server = createServer((_req, res) => {
    if (feed.status !== 200) {
      res.writeHead(feed.status);
      res.end();
      return;
    }
    res.writeHead(200, { "content-type": "text/calendar" });
    res.end(feed.body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  feedUrl = `http://127.0.0.1:${(server.address() as AddressInfo).port}/rota.ics`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

async function signedInPage(prefs: Record<string, string> = {}): Promise<Page> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context } = await suite.open();
  await seedLocalStorage(context, { "desktop-token": token, view: "week", ...prefs });
  await page.goto(cloud.url);
  await page.waitForSelector(".app .sidebar");
  return page;
}

function rota(today: string, title: string): string {
  const day = today.replaceAll("-", "");
  return [
    "BEGIN:VCALENDAR",
    "VERSION:2.0",
    "X-WR-CALNAME:Team rota",
    "BEGIN:VEVENT",
    "UID:shift@rota",
    `DTSTART:${day}T110000`,
    `DTEND:${day}T120000`,
    `SUMMARY:${title}`,
    "END:VEVENT",
    "END:VCALENDAR",
    "",
  ].join("\r\n");
}

describe("calendar subscriptions", () => {
  it("subscribes, draws the feed, and shows a failing refresh with its error", async () => {
    const page = await signedInPage();
    const today = await page.evaluate(() => {
      const d = new Date();
      const pad = (n: number) => String(n).padStart(2, "0");
      return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
    });
    feed.status = 200;
    feed.body = rota(today, "Early shift");
    await page.locator(".sidebar-settings").click();
    await page.locator('.settings-tab[data-tab="calendars"]').click();
    await page.locator(".calendar-files input[type=url]").fill(feedUrl);
    await page.getByRole("button", { name: "Subscribe", exact: true }).click();

    const entry = page.locator(".subscription", { hasText: "Team rota" });
    await entry.waitFor();
    expect(await entry.locator(".subscription-url").textContent()).toBe(feedUrl);
    await expect
      .poll(() => page.locator(".event-title", { hasText: "Early shift" }).count())
      .toBe(1);
    // The new calendar is listed in the sidebar, read-only.
    await expect.poll(() => page.locator(".sidebar", { hasText: "Team rota" }).count()).toBe(1);

    feed.status = 500;
    await entry.getByRole("button", { name: "Refresh" }).click();
    await expect
      .poll(() => entry.locator(".subscription-error").textContent())
      .toBe("Last refresh failed: The feed answered with status 500.");
    expect(await page.locator(".event-title", { hasText: "Early shift" }).count()).toBe(1);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/subscription-error-en-light.png` });
  });
});
