// The client from the keyboard alone, against a real ferrowin-cloud with the
// demo data: no pointer event is sent. From page load Tab reaches an event of
// this week; the arrows walk the week; Enter opens the popover, which answers
// an invitation and gives the focus back on Escape; Alt+Down moves an event a
// quarter hour at a time and Control+Z takes the last step back; N creates an
// event at the focused slot; every overlay opens and closes by key with the
// focus inside while open; the zone picker picks a zone by arrows and Enter.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser, steadyNow } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

interface ApiEvent {
  id: string;
  title: string;
  startWall: string;
  endWall: string;
  responseStatus?: string | null;
}

async function signedIn(): Promise<{ page: Page; token: string; errors: string[] }> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context, errors } = await suite.open({ timezoneId: "UTC" });
  await seedLocalStorage(context, { "desktop-token": token, view: "week", "capture-hint": "1" });
  // Any pointer event reaching the page fails the test: everything here is keys.
  await context.addInitScript(() => {
    // A click from Enter or Space on a button has no detail; one from a pointer has.
    for (const type of ["pointerdown", "mousedown", "click"]) {
      window.addEventListener(
        type,
        (e) => {
          if (e.type !== "click" || (e as MouseEvent).detail > 0)
            (window as unknown as { pointerSeen?: string }).pointerSeen = type;
        },
        true,
      );
    }
  });
  await page.goto(cloud.url);
  await page.waitForSelector(".time-grid .timed-event");
  return { page, token, errors };
}

async function weekEvents(token: string): Promise<ApiEvent[]> {
  const start = new Date(steadyNow().getTime() - 7 * 86_400_000).toISOString().slice(0, 10);
  const reply = await fetch(`${cloud.url}/api/events?start=${start}&days=21&tz=UTC`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  return ((await reply.json()) as { events: ApiEvent[] }).events;
}

async function stored(token: string, id: string): Promise<ApiEvent> {
  const found = (await weekEvents(token)).find((e) => e.id === id);
  if (!found) throw new Error(`no stored event ${id}`);
  return found;
}

/** What has the focus: its accessible name (aria-label, else text) and classes. */
function focused(page: Page): Promise<{ label: string; cls: string; id: string | null }> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    return {
      label:
        el?.querySelector(".sr-only")?.textContent ??
        el?.getAttribute("aria-label") ??
        el?.textContent?.trim() ??
        "",
      cls: el?.className ?? "",
      id: el?.getAttribute("data-event-id") ?? null,
    };
  });
}

/** Tabs from the top of the page until an event of the grid has the focus. */
async function tabToGrid(page: Page): Promise<void> {
  for (let i = 0; i < 250; i++) {
    await page.keyboard.press("Tab");
    if ((await focused(page)).cls.includes("timed-event")) return;
  }
  throw new Error("Tab never reached an event of the grid");
}

/**
 * Walks the week with the arrows until the focused event's name starts with
 * `title`: down each day, then right to the next; Home and Left to go back.
 */
async function arrowTo(page: Page, title: string): Promise<void> {
  // Back to the first day: Left until the focus stops moving.
  for (let last = ""; ;) {
    await page.keyboard.press("ArrowLeft");
    const now = (await focused(page)).label;
    if (now === last) break;
    last = now;
  }
  for (let day = 0; day < 7; day++) {
    await page.keyboard.press("Home");
    for (let last = ""; ;) {
      const now = (await focused(page)).label;
      if (now.startsWith(`${title},`)) return;
      if (now === last) break;
      last = now;
      await page.keyboard.press("ArrowDown");
    }
    await page.keyboard.press("ArrowRight");
  }
  throw new Error(`the arrows never reached "${title}"`);
}

const focusInside = (page: Page, selector: string) =>
  page.evaluate((s) => !!document.activeElement?.closest(s), selector);

describe("the keyboard alone", () => {
  it("reaches, opens, answers, moves, undoes and creates events", async () => {
    const { page, token, errors } = await signedIn();
    await tabToGrid(page);
    // One Tab stop: the next Tab leaves the grid.
    const first = await focused(page);
    expect(first.label).toMatch(/, \w+day \d+ \w+, /);
    await page.keyboard.press("Tab");
    expect((await focused(page)).cls).not.toContain("timed-event");
    await page.keyboard.press("Shift+Tab");
    expect((await focused(page)).id).toBe(first.id);

    // An invitation: open it, answer Maybe, close it; the focus comes back.
    await arrowTo(page, "Quarterly business review");
    const invite = await focused(page);
    expect(invite.label).toContain("not answered");
    expect(invite.label).toContain(" calendar, ");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".event-popover");
    expect(await focusInside(page, ".event-popover")).toBe(true);
    for (let i = 0; i < 30 && (await focused(page)).label !== "Maybe"; i++)
      await page.keyboard.press("Tab");
    expect((await focused(page)).label).toBe("Maybe");
    await page.keyboard.press("Enter");
    await expect
      .poll(async () => (await stored(token, invite.id!)).responseStatus)
      .toBe("tentative");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".event-popover").count()).toBe(0);
    await expect.poll(async () => (await focused(page)).id).toBe(invite.id);

    // Alt+Down four times: an hour later, one change each; Control+Z takes back the last.
    await arrowTo(page, "Vendor demo");
    const demo = await focused(page);
    const before = await stored(token, demo.id!);
    const wall = (hhmm: string) => before.startWall.slice(0, 11) + hhmm;
    const toast = () =>
      page
        .locator(".toast-text")
        .textContent()
        .catch(() => "");
    for (const start of ["14:15", "14:30", "14:45", "15:00"]) {
      const shown = await toast();
      await page.keyboard.press("Alt+ArrowDown");
      await expect
        .poll(async () => (await stored(token, demo.id!)).startWall)
        .toContain(wall(start));
      // Each move offers its own Undo: wait for this one's toast before the next key.
      await expect.poll(toast).not.toBe(shown);
      expect(await toast()).toContain("Moved to");
      // The focus stays on the moved event through the reload.
      await expect.poll(async () => (await focused(page)).id).toBe(demo.id);
    }
    expect((await stored(token, demo.id!)).endWall).toContain(wall("16:00"));
    await page.keyboard.press("Control+z");
    await expect
      .poll(async () => (await stored(token, demo.id!)).startWall)
      .toContain(wall("14:45"));
    // The undo is said too, through the same polite region.
    await expect.poll(toast).toContain("Undid the move");
    expect(await page.locator(".toast-region").getAttribute("aria-live")).toBe("polite");

    // N on the focused event opens the form at its end; Enter saves it.
    await expect.poll(async () => (await focused(page)).id).toBe(demo.id);
    await page.keyboard.press("n");
    await page.waitForSelector(".event-modal");
    expect(await focusInside(page, ".event-modal")).toBe(true);
    await page.keyboard.type("Keyboard review");
    await page.keyboard.press("Enter");
    await expect
      .poll(
        async () => (await weekEvents(token)).find((e) => e.title === "Keyboard review")?.startWall,
      )
      .toContain(wall("15:45"));

    expect(
      await page.evaluate(() => (window as unknown as { pointerSeen?: string }).pointerSeen),
    ).toBeUndefined();
    expect(errors).toEqual([]);
  });

  it("opens and closes every overlay by key, with the focus inside and back", async () => {
    const { page } = await signedIn();
    await tabToGrid(page);
    const home = (await focused(page)).id;
    const overlays: [string, string][] = [
      ["Control+k", ".quickadd-panel"],
      ["?", ".shortcuts-help"],
      ["s", ".settings-modal"],
      ["z", ".tz-override-picker"],
      ["j", ".day-log-popover"],
      ["Shift+J", ".review-modal"],
    ];
    for (const [key, selector] of overlays) {
      await page.keyboard.press(key);
      await page.waitForSelector(selector);
      await expect.poll(() => focusInside(page, selector), { message: selector }).toBe(true);
      // Tab stays inside while it is open.
      for (let i = 0; i < 12; i++) {
        await page.keyboard.press("Tab");
        expect(await focusInside(page, selector), `${selector} after ${i + 1} Tabs`).toBe(true);
      }
      await page.keyboard.press("Escape");
      await expect.poll(() => page.locator(selector).count(), { message: selector }).toBe(0);
      await expect.poll(async () => (await focused(page)).id, { message: selector }).toBe(home);
    }
    expect(
      await page.evaluate(() => (window as unknown as { pointerSeen?: string }).pointerSeen),
    ).toBeUndefined();
  });

  it("gives the all-day row, the month and the year one Tab stop each, walked by arrows", async () => {
    const { page } = await signedIn();
    const tabTo = async (selector: string) => {
      for (let i = 0; i < 250; i++) {
        await page.keyboard.press("Tab");
        if (await page.evaluate((s) => !!document.activeElement?.matches(s), selector)) return;
      }
      throw new Error(`Tab never reached ${selector}`);
    };
    const at = () =>
      page.evaluate(() => {
        const el = document.activeElement as HTMLElement;
        return `${el.dataset.chipKey ?? el.dataset.date ?? ""}|${el.dataset.eventId ?? ""}`;
      });
    const stops = (selector: string) => page.locator(`${selector}[tabindex="0"]`).count();

    // The all-day row: Right walks the bars, Enter opens one, Escape gives the focus back.
    await tabTo(".allday-bar");
    expect(await stops(".allday-bar")).toBe(1);
    const firstBar = await at();
    await page.keyboard.press("ArrowRight");
    const secondBar = await at();
    expect(secondBar).not.toBe(firstBar);
    expect(await stops(".allday-bar")).toBe(1);
    await page.keyboard.press("Enter");
    await page.waitForSelector(".event-popover");
    await page.keyboard.press("Escape");
    await expect.poll(at).toBe(secondBar);

    // The month: Down stays in the day, Right goes to another day.
    await page.keyboard.press("m");
    await page.waitForSelector(".month-view");
    await tabTo(".month-chip");
    expect(await stops(".month-chip")).toBe(1);
    const chip = await at();
    await page.keyboard.press("ArrowRight");
    const nextDay = await at();
    expect(nextDay.slice(0, 10)).not.toBe(chip.slice(0, 10));
    await page.keyboard.press("Enter");
    await page.waitForSelector(".event-popover");
    await page.keyboard.press("Escape");
    await expect.poll(at).toBe(nextDay);

    // The year: the arrows move by a day and a week; Enter opens the day.
    await page.keyboard.press("y");
    await page.waitForSelector(".year-view");
    await tabTo(".year-day");
    expect(await stops(".year-day")).toBe(1);
    const day = (await at()).split("|")[0];
    await page.keyboard.press("ArrowDown");
    const week = (await at()).split("|")[0];
    expect(Date.parse(week) - Date.parse(day)).toBe(7 * 86_400_000);
    await page.keyboard.press("Enter");
    await page.waitForSelector(".time-grid.days-1");
    expect(await page.locator(`.day-column[data-date="${week}"]`).count()).toBe(1);
  });

  it("picks a zone by arrows and Enter", async () => {
    const { page } = await signedIn();
    await tabToGrid(page);
    await page.keyboard.press("z");
    await page.waitForSelector(".tz-override-picker .tz-search");
    await page.keyboard.type("Tokyo");
    await expect.poll(() => page.locator(".tz-results [role=option]").count()).toBeGreaterThan(0);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowUp");
    const chosen = await page
      .locator(".tz-results [role=option][aria-selected=true]")
      .textContent();
    expect(chosen).toContain("Tokyo");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".tz-override-picker").count()).toBe(0);
    await expect.poll(() => page.locator(".tz-label.tz-label-override").count()).toBe(1);
  });
});
