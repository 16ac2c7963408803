// Layout geometry in the real client against the demo service, read from the
// boxes the browser lays out: day labels that never run into each other from
// 720 px up (sidebar and tasks rail shown and hidden, English and Japanese),
// "+N more" inside its month cell, the form's buttons inside the window, the
// capture hint clear of the week, a title kept in view for an event that began
// above the scrolled-to hours, and crowded events that keep a readable width
// with their full title on hover and focus.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser, steadyNow } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

async function api(token: string, path: string, init: RequestInit = {}) {
  const reply = await fetch(cloud.url + path, {
    ...init,
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
  });
  const text = await reply.text();
  expect(reply.status, `${path}: ${text}`).toBeLessThan(300);
  return text ? (JSON.parse(text) as unknown) : {};
}

const GUTTER_LABELS: Record<string, string> = {
  "America/New_York": "New York",
  "Asia/Tokyo": "Tokyo",
  "Asia/Kolkata": "Delhi",
};

async function setGutters(token: string, zones: string[]) {
  const gutters = zones.map((zone) => ({ zone, label: GUTTER_LABELS[zone] }));
  await api(token, "/api/settings", { method: "PUT", body: JSON.stringify({ gutters }) });
}

const today = () => steadyNow().toISOString().slice(0, 10);

/** Adds a timed event today (UTC wall clocks) to the demo user's own calendar. */
async function addEvent(token: string, title: string, start: string, end: string) {
  const me = (await api(token, "/api/me")) as {
    accounts: { calendars: { id: string; accessRole: string }[] }[];
  };
  const calendarId = me.accounts[0].calendars.find((c) => c.accessRole === "owner")!.id;
  const created = (await api(token, "/api/events", {
    method: "POST",
    body: JSON.stringify({
      calendarId,
      title,
      allDay: false,
      start: `${today()}T${start}:00`,
      end: `${today()}T${end}:00`,
      tz: "UTC",
    }),
  })) as { id: string };
  return created.id;
}

async function signedIn(
  options: {
    width?: number;
    height?: number;
    preferences?: Record<string, string>;
    before?: (token: string) => Promise<void>;
  } = {},
): Promise<{ page: Page; token: string }> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  await options.before?.(token);
  const { page, context } = await suite.open({
    viewport: { width: options.width ?? 1280, height: options.height ?? 840 },
    timezoneId: "UTC",
  });
  await seedLocalStorage(context, {
    "desktop-token": token,
    view: "week",
    "capture-hint": "1",
    ...options.preferences,
  });
  await page.goto(cloud.url);
  await page.waitForSelector(".time-grid .timed-event");
  return { page, token };
}

/** What is wrong with the week header's boxes: labels that meet, or leave their day. */
function weekHeaderProblems(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const problems: string[] = [];
    const boxes: { name: string; r: DOMRect }[] = [];
    for (const head of document.querySelectorAll<HTMLElement>(".week-header .day-head")) {
      const cell = head.getBoundingClientRect();
      for (const el of head.querySelectorAll<HTMLElement>(".day-head-button, .day-log-mark")) {
        const r = el.getBoundingClientRect();
        const name = `${el.className.split(" ")[0]} of ${head.dataset.date}`;
        boxes.push({ name, r });
        if (r.left < cell.left - 0.5 || r.right > cell.right + 0.5)
          problems.push(
            `${name} leaves its day (${r.left}–${r.right} in ${cell.left}–${cell.right})`,
          );
      }
    }
    for (const el of document.querySelectorAll<HTMLElement>(".week-header .tz-label"))
      boxes.push({ name: `zone label ${el.textContent}`, r: el.getBoundingClientRect() });
    for (let i = 0; i < boxes.length; i++)
      for (let j = i + 1; j < boxes.length; j++) {
        const a = boxes[i].r;
        const b = boxes[j].r;
        const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
        const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
        if (w > 0.5 && h > 0.5) problems.push(`${boxes[i].name} meets ${boxes[j].name}`);
      }
    if (boxes.length === 0) problems.push("no header drawn");
    return problems;
  });
}

/** What is wrong with the month cells: a chip or "+N more" cut off, or its text cut. */
function monthProblems(page: Page): Promise<{ problems: string[]; mores: number }> {
  return page.evaluate(() => {
    const problems: string[] = [];
    let mores = 0;
    for (const cell of document.querySelectorAll<HTMLElement>(".month-cell")) {
      const c = cell.getBoundingClientRect();
      for (const el of cell.querySelectorAll<HTMLElement>(".month-chip, .month-more")) {
        const r = el.getBoundingClientRect();
        const name = `${el.className.split(" ")[0]} of ${cell.dataset.date}`;
        if (r.bottom > c.bottom + 0.5 || r.right > c.right + 0.5 || r.left < c.left - 0.5)
          problems.push(`${name} is cut off (${r.bottom} below ${c.bottom})`);
        if (el.classList.contains("month-more")) {
          mores++;
          if (el.scrollWidth > el.clientWidth + 1)
            problems.push(`${name} cuts its text: ${el.textContent}`);
        }
      }
    }
    return { problems, mores };
  });
}

const bottomOfWindow = (page: Page) => page.viewportSize()!.height;

describe.each([720, 820, 1280])("at %i px wide", (width) => {
  it.each(["en", "ja"])(
    "in %s, no two day labels meet and every +N more stays in its cell, with the sidebar and the rail shown and hidden",
    async (lang) => {
      const { page } = await signedIn({
        width,
        height: 700,
        preferences: { lang, "tasks-open": "1" },
        // Two extra zones: the narrowest day columns the header meets.
        before: (token) => setGutters(token, ["America/New_York", "Asia/Tokyo"]),
      });
      await page.waitForSelector(".week-header .tz-label:not(.primary)");
      // Each state the keys reach: rail and sidebar, sidebar only, neither, rail only.
      const states = [
        { keys: [], name: "sidebar and rail" },
        { keys: ["l"], name: "sidebar only" },
        { keys: ["["], name: "neither" },
        { keys: ["l"], name: "rail only" },
      ];
      for (const state of states) {
        for (const key of state.keys) await page.keyboard.press(key);
        const rail = state.name.includes("rail");
        const sidebar = state.name.startsWith("sidebar");
        await page.waitForSelector(".tasks-rail", { state: rail ? "attached" : "detached" });
        await page.waitForSelector(".sidebar", { state: sidebar ? "attached" : "detached" });
        await page.keyboard.press("w");
        await page.waitForSelector(".time-grid .timed-event");
        expect(await weekHeaderProblems(page), `week, ${state.name}`).toEqual([]);
        await page.keyboard.press("m");
        await page.waitForSelector(".month-cell .month-chip");
        const month = await monthProblems(page);
        expect(month.problems, `month, ${state.name}`).toEqual([]);
        expect(month.mores, `month, ${state.name}: a busy day says how many more`).toBeGreaterThan(
          0,
        );
      }
    },
  );
});

describe("event form", () => {
  it("keeps its buttons inside a short window with three zones and the place list open", async () => {
    const { page } = await signedIn({
      width: 820,
      height: 560,
      before: (token) => setGutters(token, ["America/New_York", "Asia/Tokyo", "Asia/Kolkata"]),
    });
    await page.keyboard.press("c");
    const form = page.locator(".event-modal");
    await form.waitFor();
    await form.getByRole("textbox", { name: "Add location" }).pressSequentially("Marun");
    await form.locator(".combo-results").waitFor();
    const save = form.locator(".modal-footer button.primary");
    const box = (await save.boundingBox())!;
    expect(box.y).toBeGreaterThanOrEqual(0);
    expect(box.y + box.height).toBeLessThanOrEqual(bottomOfWindow(page));
    // The body scrolls to the rest of the form instead.
    const body = form.locator(".event-form-body");
    const scrolls = await body.evaluate((el) => el.scrollHeight > el.clientHeight);
    expect(scrolls).toBe(true);
  });
});

describe("capture hint", () => {
  it.each([820, 1280])("at %i px covers no day header and no hour of the week", async (width) => {
    const { page } = await signedIn({ width, height: 700, preferences: { "capture-hint": "" } });
    const hint = page.locator(".capture-hint");
    await hint.waitFor();
    const h = (await hint.boundingBox())!;
    const header = (await page.locator(".week-header").boundingBox())!;
    expect(h.y + h.height).toBeLessThanOrEqual(header.y);
    expect(h.x + h.width).toBeLessThanOrEqual(width);
    await hint.getByRole("button", { name: "Got it" }).click();
    await hint.waitFor({ state: "detached" });
  });
});

describe("event titles", () => {
  it("stay in view at the top of an event that began above the visible hours", async () => {
    let id = "";
    const { page } = await signedIn({
      preferences: { view: "day", "tasks-open": "0" },
      before: async (token) => {
        id = await addEvent(token, "Long planning block", "05:00", "11:00");
      },
    });
    const item = page.locator(`.timed-event[data-event-id="${id}"]`);
    await item.waitFor();
    const scroller = page.locator(".grid-scroll");
    // 08:00 at the top: the event began three hours above it.
    await scroller.evaluate((el) => (el.scrollTop = 8 * 44));
    await expect
      .poll(async () => {
        const view = (await scroller.boundingBox())!;
        const title = (await item.locator(".event-title").boundingBox())!;
        return title.y >= view.y - 0.5 && title.y + title.height <= view.y + view.height;
      })
      .toBe(true);
    expect(await item.locator(".event-title").textContent()).toContain("Long planning block");
  });

  it("of a crowded cluster keep a readable width, cascade, and read in full on hover and focus", async () => {
    const titles = ["Crowd one", "Crowd two", "Crowd three", "Crowd four — budget review"];
    const ids: string[] = [];
    const { page } = await signedIn({
      preferences: { "tasks-open": "1" },
      before: async (token) => {
        await setGutters(token, ["America/New_York", "Asia/Tokyo"]);
        // Late in the evening, clear of the demo's own events.
        for (const title of titles) ids.push(await addEvent(token, title, "21:00", "22:00"));
      },
    });
    await page.locator(".grid-scroll").evaluate((el) => (el.scrollTop = 19 * 44));
    const boxes = [];
    for (const id of ids) {
      const item = page.locator(`.timed-event[data-event-id="${id}"]`);
      await item.waitFor();
      boxes.push((await item.boundingBox())!);
    }
    for (const b of boxes) expect(b.width).toBeGreaterThanOrEqual(56);
    const lefts = boxes.map((b) => Math.round(b.x));
    expect(new Set(lefts).size).toBe(boxes.length);

    // Hovering the sliver of a covered item shows its whole title and time.
    const first = boxes.reduce((a, b) => (b.x < a.x ? b : a));
    const firstIndex = boxes.indexOf(first);
    await page.mouse.move(first.x + 2, first.y + first.height / 2);
    const flag = page.locator(".event-hover-flag");
    await expect.poll(() => flag.textContent()).toContain(titles[firstIndex]);
    expect(await flag.textContent()).toMatch(/9(:00)?\s*(PM)?\s*–\s*10(:00)?\s*PM/);
    await page.mouse.move(5, 5);
    await flag.waitFor({ state: "detached" });

    // So does keyboard focus.
    const longest = titles.length - 1;
    await page.locator(`.timed-event[data-event-id="${ids[longest]}"]`).focus();
    await expect.poll(() => flag.textContent()).toContain(titles[longest]);
    const f = (await flag.boundingBox())!;
    const grid = (await page.locator(".day-columns").boundingBox())!;
    expect(f.x).toBeGreaterThanOrEqual(grid.x - 0.5);
    expect(f.x + f.width).toBeLessThanOrEqual(grid.x + grid.width + 0.5);
  });
});
