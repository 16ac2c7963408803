// Reminders in a plain browser against a real ferrowin-cloud: the settings
// switch asks for notification permission, and an event 11 minutes ahead with
// a 10-minute reminder gives one Notification at its minute by the page's
// clock, which the test moves on; a reload shows it no more.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { installClock, seedLocalStorage, setupBrowser, steadyNow } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();
const minute = 60_000;

// Records every Notification the page makes, then lets the real one be made.
function recordNotifications() {
  const Real = window.Notification;
  const made: { title: string; body?: string }[] = [];
  (window as unknown as { __notifications: typeof made }).__notifications = made;
  class Recording extends Real {
    constructor(title: string, options?: NotificationOptions) {
      super(title, options);
      made.push({ title, body: options?.body });
    }
  }
  window.Notification = Recording;
}

const made = (page: Page) =>
  page.evaluate(
    () =>
      (window as unknown as { __notifications: { title: string; body?: string }[] })
        .__notifications,
  );

async function api(token: string, method: string, path: string, body?: unknown) {
  const reply = await fetch(cloud.url + path, {
    method,
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(reply.ok, `${method} ${path}: ${reply.status}`).toBe(true);
  return (await reply.json()) as Record<string, unknown>;
}

const wall = (ms: number) => new Date(ms).toISOString().slice(0, 16);

describe("reminders in the browser", () => {
  it("the settings switch turns them on; one Notification at the reminder's minute, none after a reload", async () => {
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const me = (await api(token, "GET", "/api/me")) as {
      accounts: { calendars: { id: string; accessRole: string; isPrimary: boolean }[] }[];
    };
    const calendarId = me.accounts[0]?.calendars.find((c) => c.isPrimary)?.id;
    const startMs = Math.ceil((steadyNow().getTime() + 11 * minute) / minute) * minute;
    await api(token, "PUT", "/api/settings", { timeFormat: "24h", primaryTz: "UTC" });
    const addEvent = (title: string, at: number, extra: Record<string, unknown> = {}) =>
      api(token, "POST", "/api/events", {
        calendarId,
        title,
        allDay: false,
        start: wall(at),
        end: wall(at + 30 * minute),
        tz: "UTC",
        reminders: [{ minutesBefore: 10 }],
        ...extra,
      });
    await addEvent("Meeting", startMs, { location: "Room 4" });
    // Its reminder comes a minute after the meeting's: once it is shown, the
    // page has looked at the meeting's too.
    await addEvent("Standup", startMs + minute);

    const { page, context } = await suite.open({ permissions: ["notifications"] });
    await seedLocalStorage(context, { "desktop-token": token });
    await context.addInitScript(recordNotifications);
    await installClock(page);
    // The page's clock stands still 11 minutes before the meeting; only the
    // test moves it on.
    await page.clock.pauseAt(startMs - 11 * minute);
    await page.goto(cloud.url);
    await page.waitForSelector(".app .sidebar");

    // Settings → Calendar: the switch asks for permission (granted here) and
    // remembers the choice on this device.
    await page.keyboard.press("Control+Comma");
    await page.locator('.settings-tab[data-tab="timezones"]').click();
    const asked = page.waitForResponse((r) => r.url().includes("/api/alerts"));
    await page.locator(".reminder-browser-switch input").check();
    await asked;
    expect(await page.evaluate(() => localStorage.getItem("reminders-browser"))).toBe("on");
    await page.keyboard.press("Escape");

    // A minute and a half on, timers running at their moments: exactly one.
    await page.clock.runFor(1.5 * minute);
    await expect
      .poll(() => made(page))
      .toEqual([{ title: "Meeting in 10 minutes", body: expect.stringMatching(/ · Room 4$/) }]);

    // A reload asks again; the alert is still within the grace period but
    // this device has shown it.
    const again = page.waitForResponse((r) => r.url().includes("/api/alerts"));
    await page.reload();
    await again;
    await page.clock.runFor(minute);
    await expect
      .poll(() => made(page))
      .toEqual([{ title: "Standup in 10 minutes", body: expect.stringMatching(/^\d\d:\d\d$/) }]);
  });
});
