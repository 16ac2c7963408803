// The signed-in shell against a real ferrowin-cloud serving the built client:
// sign-in through the consent page, the layout with the demo calendars, view
// switching from the keyboard, hiding a calendar, a 401 mid-session, the
// service going away and coming back, live sync and the service-down screen.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser, watchSocketOpen } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

async function mintToken(email = DEMO_EMAIL): Promise<string> {
  const { token } = await cloud.hook<{ token: string }>("session", { email });
  return token;
}

/** A page signed in with a stored session token, showing the main layout. */
async function signedInPage(
  beforeLoad: (page: Page) => void | Promise<void> = () => undefined,
): Promise<{ page: Page; token: string }> {
  const token = await mintToken();
  const { page, context } = await suite.open();
  await seedLocalStorage(context, { "desktop-token": token });
  await beforeLoad(page);
  await page.goto(cloud.url);
  await page.waitForSelector(".app .sidebar");
  return { page, token };
}

const storedToken = (page: Page) => page.evaluate(() => localStorage.getItem("desktop-token"));

/** The calendar's flags as the service holds them, asked with the page's own session. */
const calendarAtService = (page: Page, id: string) =>
  page.evaluate(async (calendarId) => {
    const me = (await (await fetch("/api/me")).json()) as {
      accounts: { calendars: { id: string; hidden: boolean }[] }[];
    };
    return me.accounts.flatMap((a) => a.calendars).find((c) => c.id === calendarId);
  }, id);

describe("signing in on the web", () => {
  it("signs in through the consent page, stays signed in, hides a calendar and keeps the view", async () => {
    const { page, errors } = await suite.open();
    await page.goto(cloud.url);
    await page.getByRole("link", { name: "Sign in with Google" }).click();
    await page.locator("#email").fill(DEMO_EMAIL);
    await page.getByRole("button", { name: "Allow" }).click();

    await page.waitForSelector(".app .sidebar");
    const calendars = await page.locator(".sidebar .calendar-name").allTextContents();
    expect(calendars).toEqual(expect.arrayContaining(["Team", "Holidays", "Family"]));
    await page.waitForSelector("[data-event-id]");

    await page.reload();
    await page.waitForSelector(".app .sidebar");
    await page.waitForSelector("[data-event-id]");

    // Hide the calendar of the first listed event: its events leave the stage.
    const calendarId = await page
      .locator("[data-event-id]")
      .first()
      .getAttribute("data-calendar-id");
    expect(calendarId).toBeTruthy();
    const ofCalendar = page.locator(`[data-event-id][data-calendar-id="${calendarId}"]`);
    expect(await ofCalendar.count()).toBeGreaterThan(0);
    await page.locator(`.calendar-item[data-calendar-id="${calendarId}"] .calendar-toggle`).click();
    await expect.poll(() => ofCalendar.count()).toBe(0);
    await expect
      .poll(() =>
        page.locator(`.calendar-item[data-calendar-id="${calendarId}"]`).getAttribute("class"),
      )
      .toContain("hidden");

    // The flag reached the service (a reload would cut a request still on its
    // way): after a reload the calendar is still hidden.
    await expect.poll(() => calendarAtService(page, calendarId!)).toMatchObject({ hidden: true });
    await page.reload();
    await page.waitForSelector(".app .sidebar");
    expect(
      await page.locator(`.calendar-item[data-calendar-id="${calendarId}"]`).getAttribute("class"),
    ).toContain("hidden");

    // Views from the keyboard; the choice survives a reload.
    await page.keyboard.press("m");
    await page.waitForSelector(".calendar-view.view-month");
    expect(await page.locator("h1.view-title button").count()).toBe(0);
    await page.keyboard.press("d");
    await page.waitForSelector(".calendar-view.view-day");
    await page.keyboard.press("m");
    await page.waitForSelector(".calendar-view.view-month");
    await page.reload();
    await page.waitForSelector(".calendar-view.view-month");
    expect(await page.evaluate(() => localStorage.getItem("view"))).toBe("month");

    // Typing into a text field switches nothing.
    await page.evaluate(() => document.body.appendChild(document.createElement("input")).focus());
    await page.keyboard.press("w");
    expect(await page.locator(".calendar-view.view-month").count()).toBe(1);
    // Refused requests (401 before sign-in) log console errors; script errors must not happen.
    expect(errors.filter((e) => e.startsWith("pageerror"))).toEqual([]);
  });
  it("welcomes a brand-new user and cleans the page address", async () => {
    const { page } = await suite.open();
    await page.goto(cloud.url);
    await page.getByRole("link", { name: "Sign in with Google" }).click();
    await page.locator("#email").fill("new.person@example.org");
    await page.getByRole("button", { name: "Allow" }).click();
    await page.waitForSelector(".app .sidebar");
    await page.getByText("This sign-in created a new Ferrowin account anchored to").waitFor();
    expect(await page.locator(".banner b").first().textContent()).toBe("new.person@example.org");
    expect(new URL(page.url()).search).toBe("");
    await page
      .locator(".banner", { hasText: "created a new Ferrowin account" })
      .getByRole("button", { name: "Dismiss" })
      .click();
    expect(await page.getByText("created a new Ferrowin account").count()).toBe(0);
  });

  it("offers to move another user's account here and moves it", async () => {
    const { page } = await suite.open();
    await page.goto(cloud.url);
    await page.getByRole("link", { name: "Sign in with Google" }).click();
    await page.locator("#email").fill(DEMO_EMAIL);
    await page.getByRole("button", { name: "Allow" }).click();
    await page.waitForSelector(".app .sidebar");

    await page.getByRole("link", { name: "+ Add calendar" }).click();
    await page.locator("#email").fill("sam.side@example.net");
    await page.getByRole("button", { name: "Allow" }).click();
    const banner = page.locator(".banner", { hasText: "sam.side@example.net" });
    await banner.waitFor();
    // Nothing covers the banner, so its own button takes the click.
    expect(await page.getByRole("note").count()).toBe(0);
    await banner.getByRole("button", { name: "Move it here" }).click();
    await page.locator(".calendar-account", { hasText: "Side" }).waitFor();
    expect(await banner.count()).toBe(0);
  });

  it("shows a cancelled sign-in's error on the sign-in screen", async () => {
    const { page } = await suite.open();
    await page.goto(cloud.url);
    await page.getByRole("link", { name: "Sign in with Google" }).click();
    await page.getByRole("button", { name: "Cancel" }).click();
    await page.getByText("Google sign-in was cancelled before it finished.").waitFor();
    expect(await page.getByRole("link", { name: "Sign in with Google" }).count()).toBe(1);
    expect(new URL(page.url()).search).toBe("");
  });
});

describe("a signed-in session", () => {
  it("returns to sign-in on a 401 without removing the stored token", async () => {
    const { page, token } = await signedInPage();
    await cloud.hook("faults", { method: "GET", path: "/api/events*", status: 401, times: 1 });
    await page.keyboard.press("ArrowRight");
    await page.getByRole("link", { name: "Sign in with Google" }).waitFor();
    expect(await page.locator(".app").count()).toBe(0);
    expect(await storedToken(page)).toBe(token);
  });

  it("shows the offline banner while the service is gone and recovers without a reload", async () => {
    const { page } = await signedInPage();
    await page.waitForSelector("[data-event-id]");
    await page.evaluate(() => ((window as unknown as { marker: number }).marker = 1));
    await cloud.kill();
    // Step away and back: both loads fail, and the last loaded events stay on screen.
    await page.keyboard.press("ArrowRight");
    const banner = page.getByText("You're offline; showing the last loaded events");
    await banner.waitFor();
    await page.keyboard.press("ArrowLeft");
    expect(await page.locator("[data-event-id]").count()).toBeGreaterThan(0);

    await cloud.restart();
    // The page's retries back off while the service is gone: a long outage on a
    // slow machine leaves a retry up to 16 s away after the restart.
    await banner.waitFor({ state: "detached", timeout: 45_000 });
    expect(await page.evaluate(() => (window as unknown as { marker?: number }).marker)).toBe(1);
    expect(await page.locator(".app .sidebar").count()).toBe(1);
  });

  it("shows a change made elsewhere without any user action", async () => {
    const frames: string[] = [];
    let socket: { opened: Promise<void> } | undefined;
    const { page } = await signedInPage(async (p) => {
      p.on("websocket", (ws) => ws.on("framereceived", (f) => frames.push(String(f.payload))));
      socket = await watchSocketOpen(p);
    });
    await page.evaluate(() => ((window as unknown as { marker: number }).marker = 1));
    const me = await (
      await fetch(`${cloud.url}/api/me`, {
        headers: { authorization: `Bearer ${await mintToken()}` },
      })
    ).json();
    const primary = me.accounts[0].calendars.find((c: { isPrimary: boolean }) => c.isPrimary);
    const zone = await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone);
    const today = await page.evaluate(() => {
      const d = new Date();
      const pad = (n: number) => String(n).padStart(2, "0");
      return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
    });
    // The change is made once the service holds the page's socket.
    await socket!.opened;
    await cloud.hook("external", {
      email: DEMO_EMAIL,
      op: "create",
      event: {
        calendarId: primary.id,
        title: "Injected elsewhere",
        allDay: false,
        busy: true,
        start: `${today}T06:00`,
        end: `${today}T06:30`,
        tz: zone,
      },
    });
    await page.getByText("Injected elsewhere", { exact: true }).waitFor();
    // It came through the socket's change notice, not a reload of the page.
    const notices = frames.filter((f) => {
      try {
        return (JSON.parse(f) as { type?: unknown }).type === "changed";
      } catch {
        return false;
      }
    });
    expect(notices.length).toBeGreaterThan(0);
    expect(await page.evaluate(() => (window as unknown as { marker?: number }).marker)).toBe(1);
  });

  it("shows the service-down screen and recovers with Try again", async () => {
    const token = await mintToken();
    await cloud.hook("faults", { method: "GET", path: "/api/me", status: 503, times: 1 });
    const { page, context } = await suite.open();
    await seedLocalStorage(context, { "desktop-token": token });
    await page.goto(cloud.url);
    await page
      .getByText("Can't reach Ferrowin right now. The server may still be starting up.")
      .waitFor();
    await page.getByRole("button", { name: "Try again" }).click();
    await page.waitForSelector(".app .sidebar");
  });
});
