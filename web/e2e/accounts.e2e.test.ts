// Accounts and calendars against a real ferrowin-cloud: renaming an account,
// making another primary, calendar flags from the sidebar, disconnecting an
// account (its calendars leave after the reload) and the last one refused.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();
const WORK_EMAIL = "alex@workmail.example";

async function signedInPage(
  prefs: Record<string, string> = {},
  options: Parameters<typeof suite.open>[0] = {},
): Promise<Page> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context } = await suite.open(options);
  await seedLocalStorage(context, { "desktop-token": token, ...prefs });
  await page.goto(cloud.url);
  await page.waitForSelector(".app .sidebar");
  return page;
}

interface Me {
  accounts: {
    email: string;
    displayName: string;
    isPrimary: boolean;
    calendars: { id: string; hidden: boolean }[];
  }[];
}

/** The profile as the service holds it, asked with the page's own session. */
const atService = (page: Page) =>
  page.evaluate(async () => (await (await fetch("/api/me")).json()) as Me);
const accountAtService = async (page: Page, email: string) =>
  (await atService(page)).accounts.find((a) => a.email === email);

const accountNames = (page: Page) => page.locator(".sidebar .calendar-account").allTextContents();
const sidebarCalendars = (page: Page) => page.locator(".sidebar .calendar-name").allTextContents();
const row = (page: Page, email: string) =>
  page.locator(".account-row").filter({ has: page.locator(".account-email", { hasText: email }) });

describe("accounts", () => {
  it("renames an account and makes another primary; both survive a reload", async () => {
    const page = await signedInPage();
    await page.keyboard.press("Control+Comma");
    const name = page.getByRole("textbox", { name: `Name for ${WORK_EMAIL}` });
    expect(await name.inputValue()).toBe("Work");
    await name.fill("  Office  ");
    await name.press("Enter");
    await expect.poll(() => accountNames(page)).toContain("Office");
    expect(await name.inputValue()).toBe("Office");

    // Blank text restores the name and sends nothing.
    await name.fill("   ");
    await name.press("Tab");
    expect(await name.inputValue()).toBe("Office");

    await row(page, WORK_EMAIL).getByRole("button", { name: "Make primary" }).click();
    expect(await row(page, WORK_EMAIL).locator(".primary-badge").count()).toBe(1);
    expect(await row(page, DEMO_EMAIL).locator(".primary-badge").count()).toBe(0);
    expect(await page.locator(".account-card strong").textContent()).toBe(WORK_EMAIL);

    // The page shows both at once; a reload would cut requests still on their way.
    await expect
      .poll(() => accountAtService(page, WORK_EMAIL))
      .toMatchObject({ displayName: "Office", isPrimary: true });
    await page.reload();
    await page.waitForSelector(".app .sidebar");
    expect(await accountNames(page)).toContain("Office");
    await page.keyboard.press("Control+Comma");
    expect(await page.locator(".account-card strong").textContent()).toBe(WORK_EMAIL);
    // The primary account leads the list after the reload.
    expect(await page.locator(".account-email").first().textContent()).toBe(WORK_EMAIL);
  });

  it("a typed name is saved when the dialog closes with Escape", async () => {
    const page = await signedInPage();
    await page.keyboard.press("Control+Comma");
    await page.getByRole("textbox", { name: `Name for ${DEMO_EMAIL}` }).fill("Home");
    await page.keyboard.press("Escape");
    await expect.poll(() => accountNames(page)).toContain("Home");
    await expect
      .poll(() => accountAtService(page, DEMO_EMAIL))
      .toMatchObject({ displayName: "Home" });
    await page.reload();
    await page.waitForSelector(".app .sidebar");
    expect(await accountNames(page)).toContain("Home");
  });

  it("marks a calendar informational and hides one from the sidebar; the grid follows", async () => {
    const page = await signedInPage();
    await page.waitForSelector("[data-event-id]");
    const busy = page.locator(".timed-event[data-calendar-id]:not(.informational):not(.free)");
    const calendarId = await busy.first().getAttribute("data-calendar-id");
    expect(calendarId).toBeTruthy();
    const item = page.locator(`.calendar-item[data-calendar-id="${calendarId}"]`);
    const events = page.locator(`.timed-event[data-calendar-id="${calendarId}"]`);

    await item.locator(".calendar-info").click();
    await expect
      .poll(() => events.evaluateAll((els) => els.every((e) => e.matches(".informational"))))
      .toBe(true);

    // Hidden: its events leave, its row sorts last in its account and loses the "i".
    await item.locator(".calendar-toggle").click();
    await expect.poll(() => events.count()).toBe(0);
    expect(await item.locator(".calendar-info").count()).toBe(0);
    const group = page.locator(".calendar-group").filter({ has: item });
    const ids = await group
      .locator(".calendar-item")
      .evaluateAll((els) =>
        els.map((e) => [e.getAttribute("data-calendar-id"), e.classList.contains("hidden")]),
      );
    const firstHidden = ids.findIndex(([, hidden]) => hidden);
    expect(ids.slice(firstHidden).every(([, hidden]) => hidden)).toBe(true);

    await expect
      .poll(async () =>
        (await atService(page)).accounts
          .flatMap((a) => a.calendars)
          .find((c) => c.id === calendarId),
      )
      .toMatchObject({ hidden: true });
    await page.reload();
    await page.waitForSelector(".app .sidebar");
    expect(
      await page.locator(`.calendar-item.hidden[data-calendar-id="${calendarId}"]`).count(),
    ).toBe(1);
  });

  it("disconnects the second account after asking; the last one cannot be disconnected", async () => {
    const page = await signedInPage();
    expect(await sidebarCalendars(page)).toEqual(expect.arrayContaining(["Team", "Jordan Lee"]));
    await page.keyboard.press("Control+Comma");
    await row(page, WORK_EMAIL).getByRole("button", { name: "Disconnect" }).click();
    // Nothing leaves until the confirmation.
    expect(await sidebarCalendars(page)).toContain("Team");
    await row(page, WORK_EMAIL).locator(".confirm button.danger").click();
    await expect.poll(() => sidebarCalendars(page)).not.toContain("Team");
    expect(await sidebarCalendars(page)).not.toContain("Jordan Lee");
    expect(await sidebarCalendars(page)).toContain("Holidays");

    await page.keyboard.press("Control+Comma");
    expect(await page.locator(".account-row").count()).toBe(1);
    await row(page, DEMO_EMAIL).getByRole("button", { name: "Disconnect" }).click();
    await row(page, DEMO_EMAIL).locator(".confirm button.danger").click();
    await page.waitForSelector(".toast");
    expect(await page.locator(".toast-text").textContent()).toBe(
      "Couldn't disconnect the account; please try again",
    );
    expect(await page.locator(".account-row").count()).toBe(1);
  });

  it("connections tab: Google Tasks per account, TickTick's list switches, and disconnecting TickTick", async () => {
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const lists = async () => {
      const reply = await fetch(`${cloud.url}/api/tasks`, {
        headers: { authorization: `Bearer ${token}` },
      });
      return ((await reply.json()) as { lists: { title: string; hidden?: boolean }[] }).lists;
    };
    const page = await signedInPage({ lang: "ja" });
    await page.keyboard.press("Control+Comma");
    await page.locator('.settings-tab[data-tab="connections"]').click();
    const rows = page.locator('[data-provider="google-tasks"] .connection-row');
    expect(await rows.count()).toBe(2);

    // A list switch hides the list at the service.
    const ticktick = page.locator('[data-provider="ticktick"]');
    const someday = ticktick.locator(".switch-row", { hasText: "Inbox" }).getByRole("switch");
    expect(await someday.isChecked()).toBe(true);
    await someday.click();
    await expect
      .poll(async () => (await lists()).find((l) => l.title === "Inbox")?.hidden)
      .toBe(true);
    expect(await someday.isChecked()).toBe(false);

    // Disconnecting TickTick leaves the offer to connect it again.
    await ticktick.getByRole("button", { name: "接続を解除" }).click();
    const connect = ticktick.getByRole("link");
    await connect.waitFor();
    expect(await connect.getAttribute("href")).toBe("/auth/ticktick/start");
    expect(await connect.textContent()).toBe("TickTick を接続");
    expect((await lists()).some((l) => l.title === "Inbox")).toBe(false);
  });

  it("connects TickTick from the connections tab through its consent page", async () => {
    const { page } = await suite.open();
    await page.goto(cloud.url);
    await page.getByRole("link", { name: "Sign in with Google" }).click();
    await page.locator("#email").fill("ticktick.newcomer@example.org");
    await page.getByRole("button", { name: "Allow" }).click();
    await page.waitForSelector(".app .sidebar");

    await page.keyboard.press("Control+Comma");
    await page.locator('.settings-tab[data-tab="connections"]').click();
    const ticktick = page.locator('[data-provider="ticktick"]');
    await ticktick.getByRole("link", { name: "Connect TickTick" }).click();
    await page.getByRole("button", { name: "Authorize", exact: true }).click();

    await page.waitForSelector(".app .sidebar");
    expect(new URL(page.url()).pathname).toBe("/");
    await page.keyboard.press("Control+Comma");
    await page.locator('.settings-tab[data-tab="connections"]').click();
    await expect.poll(() => ticktick.locator(".connection-name").count()).toBe(1);
    expect(await ticktick.getByRole("button", { name: "Disconnect" }).count()).toBe(1);
  });

  it("outside the desktop, produces a sign-in link for another browser profile and copies it", async () => {
    const page = await signedInPage({}, { permissions: ["clipboard-read", "clipboard-write"] });
    await page.keyboard.press("Control+Comma");
    await page.locator(".connect-link summary").click();
    await page.getByRole("button", { name: "Generate sign-in link" }).click();
    const field = page.getByRole("textbox", { name: "Sign-in link" });
    const link = await field.inputValue();
    expect(link.startsWith(`${cloud.url}/auth/google/start?link=`)).toBe(true);
    // The service takes the link: it answers with its consent page.
    expect((await fetch(link, { redirect: "manual" })).status).toBe(200);

    // "Copied" shows for two seconds: a busy machine may not look within them,
    // so the button's labels are written down as they change.
    const copy = page.getByRole("button", { name: "Copy" });
    await copy.evaluate((button) => {
      const labels: string[] = [];
      (window as unknown as { e2eLabels: string[] }).e2eLabels = labels;
      new MutationObserver(() => labels.push(button.textContent ?? "")).observe(button, {
        subtree: true,
        childList: true,
        characterData: true,
      });
    });
    await copy.click();
    await expect
      .poll(() => page.evaluate(() => (window as unknown as { e2eLabels: string[] }).e2eLabels))
      .toContain("Copied");
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(link);
    await page.getByRole("button", { name: "Copy" }).waitFor();
  });
});
