// Undo and redo in the built client against a real ferrowin-cloud with the
// demo data, checked in what the service stores: a move taken back with
// Ctrl+Z and made again with Ctrl+Shift+Z and Ctrl+Y, the palette naming the
// step, a delete brought back with its guests, a duplicate in the same slot
// and its undo, a step skipped because the event changed elsewhere, and a
// month-view drag that moves the date and keeps the time.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser, steadyNow } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

interface StoredEvent {
  id: string;
  title: string;
  startWall: string;
  endWall: string;
  startTz?: string;
  calendarId: string;
  attendees?: { email?: string | null; status: string }[] | null;
  allDay: boolean;
  accessRole: string;
  seriesId?: string | null;
}

async function signedIn(view: "week" | "month" = "week"): Promise<{ page: Page; token: string }> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context } = await suite.open({ timezoneId: "Europe/London" });
  await seedLocalStorage(context, { "desktop-token": token, view, "capture-hint": "1" });
  await page.goto(cloud.url);
  await page.waitForSelector("[data-event-id]");
  await page.addStyleTag({ content: ".log-chip { display: none; }" });
  if (view === "week") {
    await page.evaluate(() => {
      document.querySelector(".grid-scroll")!.scrollTop = 7 * 44;
    });
  }
  return { page, token };
}

const addDays = (date: string, n: number) =>
  new Date(Date.parse(`${date}T00:00:00Z`) + n * 86_400_000).toISOString().slice(0, 10);

async function api<T>(token: string, path: string, init: RequestInit = {}): Promise<T> {
  const reply = await fetch(cloud.url + path, {
    ...init,
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
  });
  const text = await reply.text();
  if (!reply.ok) throw new Error(`${path} answered ${reply.status}: ${text}`);
  return (text ? JSON.parse(text) : {}) as T;
}

/** Every stored event over six weeks around today, in London. */
async function storedEvents(token: string): Promise<StoredEvent[]> {
  const start = addDays(steadyNow().toISOString().slice(0, 10), -21);
  const { events } = await api<{ events: StoredEvent[] }>(
    token,
    `/api/events?start=${start}&days=42&tz=Europe%2FLondon`,
  );
  return events;
}

async function stored(token: string, title: string): Promise<StoredEvent | undefined> {
  return (await storedEvents(token)).find((e) => e.title === title);
}

const card = (page: Page, title: string) =>
  page.locator(".timed-event", { hasText: title }).first();

async function dateOf(page: Page, title: string): Promise<string> {
  return (await card(page, title).evaluate((el) =>
    el.closest<HTMLElement>(".day-column")!.getAttribute("data-date"),
  ))!;
}

/** Drags a card by its top to `date` at `minutes` past midnight on the page. */
async function dragCard(page: Page, title: string, date: string, minutes: number) {
  const box = (await card(page, title).boundingBox())!;
  const column = (await page.locator(`.day-column[data-date="${date}"]`).boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + 8);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + 20, { steps: 3 });
  const y = column.y + (minutes / 1440) * column.height + 8;
  await page.mouse.move(column.x + column.width / 2, y, { steps: 8 });
  await page.mouse.up();
}

/** The date the page's week starts and the date a drag one day on lands. */
async function nextDayOf(page: Page, title: string): Promise<{ from: string; to: string }> {
  const from = await dateOf(page, title);
  // Stay inside the shown week: a card on its last day goes one day back.
  const last = await page.locator(".day-column").last().getAttribute("data-date");
  return { from, to: from === last ? addDays(from, -1) : addDays(from, 1) };
}

describe("undo and redo", () => {
  it("takes a move back with Ctrl+Z and makes it again with Ctrl+Shift+Z and Ctrl+Y", async () => {
    const { page, token } = await signedIn();
    const before = (await stored(token, "Read the brief"))!;
    const { from, to } = await nextDayOf(page, "Read the brief");
    await dragCard(page, "Read the brief", to, 10 * 60);
    await expect
      .poll(async () => (await stored(token, "Read the brief"))?.startWall.slice(0, 10))
      .toBe(to);
    const moved = (await stored(token, "Read the brief"))!.startWall;

    // The palette names the step it would take back.
    await page.keyboard.press("Control+k");
    await expect
      .poll(() => page.locator(".quickadd-panel [role=option]").allTextContents())
      .toContainEqual(expect.stringContaining("Undo move of “Read the brief”"));
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".quickadd-panel").count()).toBe(0);

    await page.keyboard.press("Control+z");
    await expect
      .poll(async () => (await stored(token, "Read the brief"))?.startWall)
      .toBe(before.startWall);
    await expect.poll(() => dateOf(page, "Read the brief")).toBe(from);
    await expect.poll(() => page.locator(".toast").textContent()).toContain("Undid the move");

    await page.keyboard.press("Control+Shift+z");
    await expect.poll(async () => (await stored(token, "Read the brief"))?.startWall).toBe(moved);
    await expect.poll(() => dateOf(page, "Read the brief")).toBe(to);

    await page.keyboard.press("Control+z");
    await expect
      .poll(async () => (await stored(token, "Read the brief"))?.startWall)
      .toBe(before.startWall);
    await page.keyboard.press("Control+y");
    await expect.poll(async () => (await stored(token, "Read the brief"))?.startWall).toBe(moved);
    // The zone of the event is kept through it all.
    expect((await stored(token, "Read the brief"))!.startTz).toBe(before.startTz);
  });

  it("skips a step whose event was changed elsewhere since, and leaves that change", async () => {
    const { page, token } = await signedIn();
    const { to } = await nextDayOf(page, "Read the brief");
    await dragCard(page, "Read the brief", to, 10 * 60);
    await expect
      .poll(async () => (await stored(token, "Read the brief"))?.startWall.slice(0, 10))
      .toBe(to);
    const ev = (await stored(token, "Read the brief"))!;
    // Another client renames it; live sync brings the change to this window.
    await api(token, `/api/events/${ev.id}`, {
      method: "PATCH",
      body: JSON.stringify({ title: "Read the brief (edited)" }),
    });
    await expect.poll(() => card(page, "Read the brief (edited)").count()).toBe(1);

    await page.keyboard.press("Control+z");
    await expect
      .poll(() => page.locator(".toast").textContent())
      .toContain("it was changed elsewhere since");
    const after = (await stored(token, "Read the brief (edited)"))!;
    expect(after.startWall).toBe(ev.startWall);
  });

  it("brings a deleted event back with Ctrl+Z: the same event, with the same guests", async () => {
    const { page, token } = await signedIn();
    const before = (await stored(token, "Quarterly business review"))!;
    expect(before.attendees!.length).toBeGreaterThan(2);
    await page
      .locator(`[data-event-id="${before.id}"]`)
      .first()
      .click({ position: { x: 6, y: 12 } });
    await page.waitForSelector(".event-popover");
    await page.locator(".event-popover").getByRole("button", { name: "Delete event" }).click();
    await expect.poll(() => page.locator(".toast").textContent()).toContain("Deleted");
    await expect.poll(() => stored(token, "Quarterly business review")).toBeUndefined();

    await page.keyboard.press("Control+z");
    await expect
      .poll(async () => (await stored(token, "Quarterly business review"))?.id)
      .toBe(before.id);
    const back = (await stored(token, "Quarterly business review"))!;
    expect(back.startWall).toBe(before.startWall);
    expect(back.attendees).toEqual(before.attendees);
    await expect.poll(() => page.locator(`[data-event-id="${before.id}"]`).count()).toBe(1);
  });

  it("duplicates into the same calendar and slot at once, and Ctrl+Z takes the copy away", async () => {
    const { page, token } = await signedIn();
    const original = (await stored(token, "Read the brief"))!;
    await card(page, "Read the brief").click({ position: { x: 6, y: 12 } });
    await page.waitForSelector(".event-popover");
    await page.locator(".event-popover").getByRole("button", { name: "Duplicate" }).click();
    const copies = async () =>
      (await storedEvents(token)).filter((e) => e.title === "Read the brief");
    await expect.poll(async () => (await copies()).length).toBe(2);
    const copy = (await copies()).find((e) => e.id !== original.id)!;
    expect([copy.calendarId, copy.startWall, copy.endWall, copy.startTz]).toEqual([
      original.calendarId,
      original.startWall,
      original.endWall,
      original.startTz,
    ]);
    await expect.poll(() => page.locator(`[data-event-id="${copy.id}"]`).count()).toBe(1);

    await page.keyboard.press("Control+z");
    await expect.poll(async () => (await copies()).map((e) => e.id)).toEqual([original.id]);
  });

  it("leaves Ctrl+Z to a text field that has the focus", async () => {
    const { page, token } = await signedIn();
    const { to } = await nextDayOf(page, "Read the brief");
    await dragCard(page, "Read the brief", to, 10 * 60);
    await expect
      .poll(async () => (await stored(token, "Read the brief"))?.startWall.slice(0, 10))
      .toBe(to);
    await page.keyboard.press("Control+k");
    const input = page.locator(".palette-input");
    await input.fill("abc");
    await input.press("Control+z");
    // Nothing went to the service: the event stays where it was moved.
    await page.keyboard.press("Escape");
    expect((await stored(token, "Read the brief"))!.startWall.slice(0, 10)).toBe(to);
  });
});

describe("dragging in the month view", () => {
  it("moves an event to another day keeping its time, and Ctrl+Z takes it back", async () => {
    const { page, token } = await signedIn("month");
    // A timed event of the user's own, without guests, shown as a chip.
    const shown = new Set(
      await page
        .locator(".month-chip[data-event-id]")
        .evaluateAll((els) => els.map((el) => (el as HTMLElement).dataset.eventId)),
    );
    const before = (await storedEvents(token)).find(
      (e) =>
        shown.has(e.id) &&
        !e.allDay &&
        e.accessRole === "owner" &&
        (e.attendees ?? []).length === 0 &&
        !e.seriesId &&
        e.startWall.slice(0, 10) === e.endWall.slice(0, 10),
    )!;
    expect(before).toBeDefined();
    const title = before.title;
    const chip = page.locator(`.month-chip[data-event-id="${before.id}"]`);
    const fromDate = await chip.evaluate(
      (el) => el.closest<HTMLElement>("[data-date]")!.dataset.date!,
    );
    // A week on: the same weekday of the next row, a quiet day in the demo.
    const toDate = addDays(fromDate, 7);
    const target = page.locator(`.month-view [data-date="${toDate}"]`).first();
    const a = (await chip.boundingBox())!;
    const b = (await target.boundingBox())!;
    await page.mouse.move(a.x + 10, a.y + a.height / 2);
    await page.mouse.down();
    await page.mouse.move(a.x + 30, a.y + a.height / 2, { steps: 3 });
    await page.mouse.move(b.x + b.width / 2, b.y + b.height - 6, { steps: 8 });
    await page.mouse.up();

    await expect
      .poll(async () => (await stored(token, title))?.startWall)
      .toBe(`${toDate}${before.startWall.slice(10)}`);
    const after = (await stored(token, title))!;
    expect(after.endWall).toBe(
      `${addDays(before.endWall.slice(0, 10), 7)}${before.endWall.slice(10)}`,
    );
    // The drag's click opened nothing.
    expect(await page.locator(".event-popover").count()).toBe(0);
    await expect
      .poll(() =>
        page
          .locator(`.month-chip[data-event-id="${before.id}"]`)
          .evaluate((el) => el.closest<HTMLElement>("[data-date]")!.dataset.date),
      )
      .toBe(toDate);

    // Taken back once the history holds the step, which the palette names.
    await page.keyboard.press("Control+k");
    await expect
      .poll(() => page.locator(".quickadd-panel [role=option]").allTextContents())
      .toContainEqual(expect.stringContaining(`Undo move of “${title}”`));
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".quickadd-panel").count()).toBe(0);
    await page.keyboard.press("Control+z");
    await expect.poll(async () => (await stored(token, title))?.startWall).toBe(before.startWall);
  });
});
