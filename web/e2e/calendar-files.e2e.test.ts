// Importing an .ics file through the settings dialog against a real
// ferrowin-cloud: the preview before anything is written, the events drawn in
// the week, and "Undo import" taking them away again.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();
const SHOTS = process.env.FERROWIN_SHOTS_DIR;

async function signedInPage(prefs: Record<string, string> = {}): Promise<Page> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context } = await suite.open();
  await seedLocalStorage(context, { "desktop-token": token, view: "week", ...prefs });
  await page.goto(cloud.url);
  await page.waitForSelector(".app .sidebar");
  return page;
}

// Two floating events today (drawn at their walls in the display zone) and one
// component that cannot be read.
function invite(today: string, tag: string): Buffer {
  const day = today.replaceAll("-", "");
  const lines = [
    "BEGIN:VCALENDAR",
    "VERSION:2.0",
    "PRODID:-//Other app//EN",
    "BEGIN:VEVENT",
    `UID:${tag}-1@other`,
    `DTSTART:${day}T100000`,
    `DTEND:${day}T110000`,
    `SUMMARY:${tag} review`,
    "END:VEVENT",
    "BEGIN:VEVENT",
    `UID:${tag}-2@other`,
    `DTSTART:${day}T140000`,
    `DTEND:${day}T150000`,
    `SUMMARY:${tag} planning`,
    "END:VEVENT",
    "BEGIN:VEVENT",
    `UID:${tag}-broken@other`,
    "SUMMARY:No start",
    "END:VEVENT",
    "END:VCALENDAR",
    "",
  ];
  return Buffer.from(lines.join("\r\n"), "utf8");
}

const today = (page: Page) =>
  page.evaluate(() => {
    const d = new Date();
    const pad = (n: number) => String(n).padStart(2, "0");
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
  });

const drawn = (page: Page, tag: string) => page.locator(".event-title", { hasText: tag }).count();

async function openCalendarsTab(page: Page) {
  await page.locator(".sidebar-settings").click();
  await page.locator('.settings-tab[data-tab="calendars"]').click();
  await page.waitForSelector(".calendar-files");
}

describe("importing a calendar file", () => {
  it("previews, imports, draws the events and undoes the import", async () => {
    const page = await signedInPage();
    await openCalendarsTab(page);
    const target = await page
      .locator(".calendar-files select")
      .first()
      .evaluate((s: HTMLSelectElement) => s.selectedOptions[0].textContent ?? "");
    await page.locator('[data-testid="import-file"]').setInputFiles({
      name: "invite.ics",
      mimeType: "text/calendar",
      buffer: invite(await today(page), "Falcon"),
    });

    const dialog = page.locator(".import-dialog");
    await expect
      .poll(() => dialog.locator(".import-count").textContent())
      .toBe("2 new events, 0 updated");
    const text = await dialog.innerText();
    expect(text).toContain(`Into ${target}`);
    expect(text).toContain("1 skipped:");
    expect(text).toContain("Falcon-broken@other it has no start time");
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/import-preview-en-light.png` });
    // Nothing is written before the user says so.
    expect(await drawn(page, "Falcon")).toBe(0);

    await dialog.getByRole("button", { name: "Import", exact: true }).click();
    await expect.poll(() => dialog.locator("h3").textContent()).toBe("Import finished");
    expect(await dialog.locator(".import-count").textContent()).toBe("2 events added, 0 updated");
    await expect.poll(() => drawn(page, "Falcon")).toBe(2);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/import-done-en-light.png` });

    await dialog.getByRole("button", { name: "Undo import" }).click();
    await expect.poll(() => page.locator(".import-dialog").count()).toBe(0);
    await expect.poll(() => drawn(page, "Falcon")).toBe(0);

    // Export: the chosen calendar as one file, downloaded under its name.
    const select = page.locator(".calendar-files select").nth(1);
    await select.selectOption({ label: target });
    const download = page.waitForEvent("download");
    await page.getByRole("button", { name: "Export calendar…" }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe(`${target}.ics`);
    const path = await file.path();
    const exported = readFileSync(path, "utf8");
    expect(exported.startsWith("BEGIN:VCALENDAR\r\n")).toBe(true);
    expect(exported).toContain(`X-WR-CALNAME:${target}`);
    expect(exported).not.toContain("Falcon");
  });

  it("opens the preview for a file the desktop app was opened with", async () => {
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const { page, context } = await suite.open();
    await seedLocalStorage(context, { "desktop-token": token, view: "week" });
    // The host hands the file over as a link of its scheme (see the host's deep links).
    const day = new Date();
    const pad = (n: number) => String(n).padStart(2, "0");
    const today = `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
    const link =
      "ferrowin://import?name=invite.ics&ics=" +
      encodeURIComponent(invite(today, "Osprey").toString());
    await context.addInitScript(
      (links: string[]) => {
        (window as unknown as Record<string, unknown>).__FERROWIN__ = {
          deepLink: { getCurrent: async () => links, onOpenUrl: async () => () => undefined },
        };
      },
      [link],
    );
    await page.goto(cloud.url);
    const dialog = page.locator(".import-dialog");
    await expect
      .poll(() => dialog.locator(".import-count").textContent())
      .toBe("2 new events, 0 updated");
    await dialog.getByRole("button", { name: "Import", exact: true }).click();
    await expect.poll(() => drawn(page, "Osprey")).toBe(2);
  });

  it("opens the preview for a file dropped on the window, in Japanese and dark", async () => {
    const page = await signedInPage({ lang: "ja", theme: "dark" });
    const file = invite(await today(page), "Heron").toString("base64");
    await page.evaluate((content) => {
      const bytes = Uint8Array.from(atob(content), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], "invite.ics", { type: "text/calendar" }));
      window.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, cancelable: true }));
    }, file);
    const dialog = page.locator(".import-dialog");
    await expect
      .poll(() => dialog.locator(".import-count").textContent())
      .toBe("新しい予定 2 件、更新 0 件");
    expect(await page.locator(".settings-tab.active").getAttribute("data-tab")).toBe("calendars");
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/import-preview-ja-dark.png` });
    await dialog.getByRole("button", { name: "キャンセル" }).click();
    await expect.poll(() => page.locator(".import-dialog").count()).toBe(0);
    expect(await drawn(page, "Heron")).toBe(0);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/calendars-tab-ja-dark.png` });
  });
});
