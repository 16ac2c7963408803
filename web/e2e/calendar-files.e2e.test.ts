// Importing an .ics file through the settings dialog against a real
// ferrowin-cloud: the preview before anything is written, the events drawn in
// the week, and "Undo import" taking them away again, offered after the dialog
// is closed until the window's next change.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { installClock, seedLocalStorage, setupBrowser, steadyNow } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();
const SHOTS = process.env.FERROWIN_SHOTS_DIR;

async function signedInPage(
  prefs: Record<string, string> = {},
  { clockStill = false } = {},
): Promise<Page> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context } = await suite.open();
  await seedLocalStorage(context, { "desktop-token": token, view: "week", ...prefs });
  if (clockStill) {
    // Timers wait for the test: a toast stays until the test closes it.
    await installClock(page);
    await page.clock.pauseAt(steadyNow());
  }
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

const EN = { import: "Import", finished: "Import finished", close: "Close" };

async function importAndClose(page: Page, tag: string, words = EN) {
  if ((await page.locator(".calendar-files").count()) === 0) await openCalendarsTab(page);
  await page.locator('[data-testid="import-file"]').setInputFiles({
    name: "invite.ics",
    mimeType: "text/calendar",
    buffer: invite(await today(page), tag),
  });
  const dialog = page.locator(".import-dialog");
  await dialog.getByRole("button", { name: words.import, exact: true }).click();
  await expect.poll(() => dialog.locator("h3").textContent()).toBe(words.finished);
  await dialog.getByRole("button", { name: words.close }).click();
  await expect.poll(() => page.locator(".import-dialog").count()).toBe(0);
  await expect.poll(() => drawn(page, tag)).toBe(2);
}

/** The palette's commands matching a query, as their titles. */
async function paletteFinds(page: Page, query: string): Promise<string[]> {
  await page.keyboard.press("Control+k");
  await page.waitForSelector(".quickadd-panel");
  await page.locator(".palette-input").fill(query);
  return page.locator(".quickadd-panel [role=option] .palette-title").allTextContents();
}

describe("undoing an import after its dialog is closed", () => {
  it("offers the undo in a toast and the palette until the window's next change", async () => {
    const page = await signedInPage({}, { clockStill: true });
    await openCalendarsTab(page);

    // The toast's Undo.
    await importAndClose(page, "Kestrel");
    const toast = page.locator(".toast");
    expect(await toast.locator(".toast-text").textContent()).toBe("2 events added, 0 updated");
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/import-undo-toast-en-light.png` });
    await toast.getByRole("button", { name: "Undo", exact: true }).click();
    await expect.poll(() => drawn(page, "Kestrel")).toBe(0);
    await expect.poll(() => toast.textContent()).toContain("The import was undone");

    // The palette's command, after the toast is dismissed and the settings closed.
    await importAndClose(page, "Plover");
    await toast.getByRole("button", { name: "Dismiss" }).click();
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".settings-tab").count()).toBe(0);
    expect(await paletteFinds(page, "undo import")).toContain("Undo import");
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/import-undo-palette-en-light.png` });
    await page.getByRole("option", { name: "Undo import", exact: true }).click();
    await expect.poll(() => drawn(page, "Plover")).toBe(0);
    // Undone once: no longer offered.
    expect(await paletteFinds(page, "undo import")).not.toContain("Undo import");
    await page.keyboard.press("Escape");

    // Another change ends the offer.
    await importAndClose(page, "Avocet");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".settings-tab").count()).toBe(0);
    // Near the top-left corner: a demo meeting may overlap the rest.
    await page
      .locator(".timed-event", { hasText: "Avocet planning" })
      .first()
      .click({ position: { x: 6, y: 12 } });
    await page.waitForSelector(".event-popover");
    await page.getByRole("button", { name: "Delete event" }).click();
    await expect.poll(() => drawn(page, "Avocet")).toBe(1);
    // The offer ends once the delete is answered, which may come after the grid redraws.
    await expect
      .poll(async () => {
        const found = await paletteFinds(page, "undo import");
        await page.keyboard.press("Escape");
        await page.locator(".quickadd-panel").waitFor({ state: "detached" });
        return found;
      })
      .not.toContain("Undo import");
  });

  it("offers it in Japanese too, found by a Japanese word, in the dark theme", async () => {
    const page = await signedInPage({ lang: "ja", theme: "dark" }, { clockStill: true });
    await openCalendarsTab(page);
    await importAndClose(page, "Ibis", {
      import: "読み込む",
      finished: "読み込みが完了しました",
      close: "閉じる",
    });
    const toast = page.locator(".toast");
    expect(await toast.locator(".toast-text").textContent()).toBe("2 件を追加、0 件を更新しました");
    expect(await toast.getByRole("button", { name: "元に戻す" }).count()).toBe(1);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/import-undo-toast-ja-dark.png` });
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".settings-tab").count()).toBe(0);
    expect(await paletteFinds(page, "取り消し")).toContain("読み込みを取り消す");
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/import-undo-palette-ja-dark.png` });
    await page.getByRole("option", { name: "読み込みを取り消す", exact: true }).click();
    await expect.poll(() => drawn(page, "Ibis")).toBe(0);
  });
});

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
