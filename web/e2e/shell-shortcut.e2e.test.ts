// The settings' shortcut tab inside the desktop app whose desktop did not grant
// the global shortcut (a Wayland session without the portal's interface),
// against a real ferrowin-cloud: the tab says so and names the command to bind
// instead.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

/** Signed in, in a stand-in of the desktop host that answers the shortcut's state. */
async function shortcutsTab(state: string, prefs: Record<string, string> = {}): Promise<Page> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context } = await suite.open();
  await seedLocalStorage(context, { "desktop-token": token, ...prefs });
  await page.addInitScript((answer) => {
    Object.defineProperty(window, "__FERROWIN__", {
      value: Object.freeze({ globalShortcut: { state: () => Promise.resolve(answer) } }),
    });
  }, state);
  await page.goto(cloud.url);
  await page.waitForSelector(".app .sidebar");
  await page.keyboard.press("Control+Comma");
  await page.locator('.settings-tab[data-tab="shortcuts"]').click();
  await page.waitForSelector(".shortcuts-settings");
  return page;
}

describe("the shortcut tab in the desktop app", () => {
  it.each([
    ["en", "Your desktop has not granted Ferrowin its system-wide shortcut"],
    ["ja", "デスクトップが Ferrowin のシステム全体のショートカット"],
  ])(
    "names the command to bind when the desktop did not grant the shortcut (%s)",
    async (lang, text) => {
      const page = await shortcutsTab("unavailable", { lang });
      const note = page.locator(".shortcuts-system-missing");
      await note.waitFor();
      expect(await note.textContent()).toContain(text);
      expect(await note.locator("code").textContent()).toBe("xdg-open ferrowin://palette");
    },
  );
});
