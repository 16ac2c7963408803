// Settings → Accounts, "Passwords for other apps", against a real
// ferrowin-cloud: a password is made and shown once, opens the CalDAV address
// the panel names under the user name it names, shows its last use, and stops
// working once revoked.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const SHOTS = process.env.FERROWIN_SHOTS_DIR;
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

/** A PROPFIND of the DAV root with a login, from the test (not the page). */
async function davStatus(address: string, user: string, password: string): Promise<number> {
  const res = await fetch(address, {
    method: "PROPFIND",
    headers: {
      authorization: "Basic " + Buffer.from(`${user}:${password}`).toString("base64"),
      depth: "0",
    },
  });
  return res.status;
}

describe("passwords for other apps", () => {
  it("makes a password shown once, lists its use, and revokes it", async () => {
    const page = await signedInPage();
    await page.keyboard.press("Control+Comma");
    const panel = page.locator(".app-passwords");
    await expect
      .poll(() => panel.locator(".settings-caption").last().textContent())
      .toBe("No passwords yet.");
    const address = (await panel.locator(".app-passwords-facts code").first().textContent()) ?? "";
    expect(address).toBe(`${cloud.url}/dav/`);
    const user = (await panel.locator(".app-passwords-user").textContent()) ?? "";
    expect(user).toBe(DEMO_EMAIL);

    const name = page.getByRole("textbox", { name: "Name of the app or device" });
    await name.fill("Phone");
    await name.press("Enter");
    const shown = page.getByRole("textbox", { name: "Password for Phone" });
    const password = await shown.inputValue();
    expect(password).toMatch(/^[a-z]{4}-[a-z]{4}-[a-z]{4}-[a-z]{4}$/);
    const row = panel.locator(".app-password-row").filter({ hasText: "Phone" });
    await expect.poll(() => row.locator(".settings-caption").textContent()).toBe("Never used");

    expect(await davStatus(address, user, password)).toBe(207);
    // The panel names the only user name the password works under.
    expect(await davStatus(address, "someone", password)).toBe(401);
    // Shown once: after "Done" and a reload it is nowhere on the page.
    await page.getByRole("button", { name: "Done" }).click();
    await page.reload();
    await page.waitForSelector(".app .sidebar");
    await page.keyboard.press("Control+Comma");
    await expect.poll(() => row.locator(".settings-caption").textContent()).toMatch(/^Last used /);
    expect(await page.content()).not.toContain(password);

    await row.getByRole("button", { name: "Revoke" }).click();
    await row.getByRole("button", { name: "Revoke" }).click();
    await expect.poll(() => row.count()).toBe(0);
    expect(await davStatus(address, user, password)).toBe(401);
  });

  it.each([
    ["en", "light", "User name", "Give them this address, this user name"],
    ["ja", "dark", "ユーザー名", "このアドレスとユーザー名"],
  ])("names the user name to type, in %s", async (lang, theme, label, caption) => {
    const page = await signedInPage({ lang, theme });
    await page.keyboard.press("Control+Comma");
    const panel = page.locator(".app-passwords");
    const facts = panel.locator(".app-passwords-facts");
    await expect.poll(() => facts.locator("dt").nth(1).textContent()).toBe(label);
    expect(await facts.locator(".app-passwords-user").textContent()).toBe(DEMO_EMAIL);
    expect(await panel.locator(".settings-caption").first().textContent()).toContain(caption);
    await panel.scrollIntoViewIfNeeded();
    if (SHOTS) {
      await page.screenshot({ path: `${SHOTS}/app-passwords-${lang}-${theme}.png` });
      await panel.screenshot({ path: `${SHOTS}/app-passwords-panel-${lang}-${theme}.png` });
    }
  });
});
