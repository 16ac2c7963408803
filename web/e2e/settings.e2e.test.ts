// The settings dialog against a real ferrowin-cloud: opened from the keyboard,
// every tab reached by keys alone, appearance and language switching the whole
// interface, the premium switches, and signing out; once more in Japanese.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

async function signedInPage(prefs: Record<string, string> = {}): Promise<Page> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context } = await suite.open();
  await seedLocalStorage(context, { "desktop-token": token, ...prefs });
  await page.goto(cloud.url);
  await page.waitForSelector(".app .sidebar");
  return page;
}

const activeTab = (page: Page) => page.locator(".settings-tab.active").getAttribute("data-tab");

describe("the settings dialog", () => {
  it("opens with Control+comma and s, reaches every tab by keyboard, and closes on Escape", async () => {
    const page = await signedInPage();
    await page.keyboard.press("Control+Comma");
    await page.waitForSelector(".settings-modal");
    expect(await activeTab(page)).toBe("accounts");
    // Focus starts on the selected tab; the arrow keys walk the rail.
    const seen: (string | null)[] = [];
    for (let i = 0; i < 7; i += 1) {
      seen.push(
        await page.evaluate(() => document.activeElement?.getAttribute("data-tab") ?? null),
      );
      await page.keyboard.press("ArrowDown");
    }
    // A loopback address is not developer mode: no developer tab.
    expect(seen).toEqual([
      "accounts",
      "connections",
      "timezones",
      "calendars",
      "premium",
      "shortcuts",
      "about",
    ]);
    expect(await activeTab(page)).toBe("accounts");
    // Tab leaves the rail for the panel's controls.
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => !!document.activeElement?.closest(".settings-content"))).toBe(
      true,
    );

    // Single-key shortcuts do not reach the calendar behind the dialog.
    const view = await page.evaluate(() => localStorage.getItem("view"));
    await page.locator('.settings-tab[data-tab="premium"]').focus();
    await page.keyboard.press(view === "month" ? "w" : "m");
    expect(await page.evaluate(() => localStorage.getItem("view"))).toBe(view);

    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".settings-modal").count()).toBe(0);
    await page.keyboard.press("s");
    await page.waitForSelector(".settings-modal");
    // A press outside the dialog closes it.
    await page.mouse.click(5, 5);
    await expect.poll(() => page.locator(".settings-modal").count()).toBe(0);
    // The menu's item reaches the page as this event.
    await page.evaluate(() => window.dispatchEvent(new Event("app:open-settings")));
    await page.waitForSelector(".settings-modal");
  });

  it("switches appearance and language at once, for the whole window, and keeps them", async () => {
    const page = await signedInPage();
    await page.locator(".sidebar-settings").click();
    await page.locator('.settings-tab[data-tab="timezones"]').click();

    await page.locator(".appearance-select").selectOption("dark");
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe("dark");
    const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(bg).toBe("rgb(33, 33, 33)");

    await page.locator(".language-select").selectOption("ja");
    expect(await page.evaluate(() => document.documentElement.lang)).toBe("ja");
    const rail = await page.locator(".settings-tab").allTextContents();
    expect(rail).toEqual([
      "アカウント",
      "連携",
      "カレンダー",
      "カレンダー管理",
      "プレミアム",
      "ショートカット",
      "情報",
    ]);
    expect(await page.locator(".settings-rail-title").textContent()).toBe("設定");
    expect(await page.locator(".sidebar-section-title").textContent()).toBe("カレンダー");
    // Nothing of the dialog is left in English.
    for (const id of [
      "accounts",
      "connections",
      "timezones",
      "calendars",
      "premium",
      "shortcuts",
      "about",
    ]) {
      await page.locator(`.settings-tab[data-tab="${id}"]`).click();
      // Account and calendar names, task-list titles, app-password names and the CalDAV
      // address are the user's own words or the machine's, not the dialog's.
      const shown = await page.locator(".settings-panel").evaluate((panel) => {
        const own = [
          ...panel.querySelectorAll<HTMLElement>(
            ".connection-name, .list-switches .switch-row span, .calendar-files select, .app-passwords-facts code, .app-password-name, .reminder-settings-name, .look-account h5, .look-row-name",
          ),
        ];
        for (const el of own) el.style.display = "none";
        const text = (panel as HTMLElement).innerText;
        for (const el of own) el.style.display = "";
        return text;
      });
      const text = shown.replace(
        /English|\.ics|webcal|https|UTC|Google Tasks|Google|TickTick|CalDAV|Personal|Work|Ferrowin|Pediacities NYC Neighborhoods|CC BY [\d.]+|GeoNames|IANA|React|temporal-polyfill|DOMPurify|nlohmann\/json|MIT|Apache-2\.0|MPL-2\.0|Maps Platform|Mac|AM\/PM|[\w.+-]+@[\w.-]+|Ctrl|scroll|[A-Z]\b|\d+/g,
        "",
      );
      expect(text, id).not.toMatch(/[A-Za-z]{3,}/);
    }

    // Device preferences, never sent to the service.
    await page.reload();
    await page.waitForSelector(".app .sidebar");
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe("dark");
    expect(await page.locator(".sidebar-section-title").textContent()).toBe("カレンダー");
    const stored = await page.evaluate(async () => (await fetch("/api/settings")).text());
    expect(stored).not.toMatch(/"(theme|lang)"|日本語|dark/);
  });

  it("saves calendar settings to the service, and hides travel defaults with the feature", async () => {
    const page = await signedInPage();
    await page.keyboard.press("Control+Comma");
    await page.locator('.settings-tab[data-tab="timezones"]').click();
    const duration = page.locator(".calendar-settings .settings-select").first();
    await duration.selectOption("90");
    expect(await duration.locator("option:checked").textContent()).toBe("1 hr 30 min");
    await expect
      .poll(() =>
        page.evaluate(
          async () =>
            ((await (await fetch("/api/settings")).json()) as { defaultEventMinutes?: number })
              .defaultEventMinutes,
        ),
      )
      .toBe(90);
    expect(await page.locator(".travel-defaults").count()).toBe(1);

    await page.locator('.settings-tab[data-tab="premium"]').click();
    const travel = page.locator('.feature-row[data-field="premiumTravel"] input');
    expect(await travel.isChecked()).toBe(true);
    await travel.click();
    await page.locator('.settings-tab[data-tab="timezones"]').click();
    expect(await page.locator(".travel-defaults").count()).toBe(0);
    await expect
      .poll(() =>
        page.evaluate(
          async () =>
            ((await (await fetch("/api/settings")).json()) as { premiumTravel?: boolean })
              .premiumTravel,
        ),
      )
      .toBe(false);
  });

  it.each([
    ["en", "Sign out"],
    ["ja", "サインアウト"],
  ])("signs out from the accounts tab (%s)", async (lang, label) => {
    const page = await signedInPage({ lang });
    await page.keyboard.press("Control+Comma");
    await page.getByRole("button", { name: label }).click();
    await page.waitForSelector(".session-screen");
    expect(await page.locator(".app .sidebar").count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("desktop-token"))).toBeNull();
  });
});

describe("the developer tab", () => {
  it("re-arms the New badges at once, and the next command keeps them re-armed", async () => {
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const { page, context } = await suite.open();
    const seenAll = ["tz-override", "day-log", "weekly-review", "tasks"];
    await seedLocalStorage(context, {
      "desktop-token": token,
      "capture-hint": "1",
      "cmd-seen": JSON.stringify(seenAll),
    });
    // The page on "localhost" runs in developer mode.
    await page.goto(cloud.url.replace("127.0.0.1", "localhost"));
    await page.waitForSelector(".app .sidebar");
    const badges = page.locator(".quickadd-panel .palette-badge");
    const openPalette = async () => {
      await page.keyboard.press("Control+k");
      await page.waitForSelector(".quickadd-panel");
    };
    await openPalette();
    expect(await badges.count()).toBe(0);
    await page.keyboard.press("Escape");

    await page.keyboard.press("s");
    await page.locator('.settings-tab[data-tab="developer"]').click();
    await page.getByRole("button", { name: "Reset New badges" }).click();
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".settings-modal").count()).toBe(0);

    await openPalette();
    expect(await badges.count()).toBe(seenAll.length);
    await page.keyboard.type("Jump to today");
    await page.keyboard.press("Enter");
    await expect
      .poll(() => page.evaluate(() => localStorage.getItem("cmd-seen")))
      .toBe(JSON.stringify(["today"]));
    await openPalette();
    expect(await badges.count()).toBe(seenAll.length);
  });
});
