// The week grid against a real ferrowin-cloud with the demo data: moving an
// event by dragging (with the toast's Undo), pointer moves and a release that
// arrive within one frame, the drag's ghost and Escape, an all-day draft by
// dragging across the all-day row, an event in another zone keeping its zone,
// resizing by the bottom handle, a read-only event refusing, the first scroll
// position, the month view's "+n more", Control+wheel zoom, switching views
// by key (but not from a button of the popover or the form), the day
// columns tiling the hours, items that clip their lines rather than scroll,
// and items dropping their text when their columns grow too narrow.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { requestsSoFar, seedLocalStorage, setupBrowser, steadyNow } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

interface StoredEvent {
  id: string;
  title: string;
  startWall: string;
  endWall: string;
  startTz?: string;
}

async function signedInWeek(): Promise<{ page: Page; token: string; patches: string[] }> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context } = await suite.open({ timezoneId: "UTC" });
  await seedLocalStorage(context, { "desktop-token": token, view: "week", "capture-hint": "1" });
  const patches: string[] = [];
  page.on("request", (r) => {
    if (r.method() === "PATCH") patches.push(r.url());
  });
  await page.goto(cloud.url);
  await page.waitForSelector(".time-grid .timed-event");
  // The demo's completed tasks sit at times relative to now, so their log chips
  // would, at some hours, lie over the very edge a gesture here presses.
  await page.addStyleTag({ content: ".log-chip { display: none; }" });
  // 07:00 at the top: the day's working hours are all on screen.
  await page.evaluate(() => {
    document.querySelector(".grid-scroll")!.scrollTop = 7 * 44;
  });
  return { page, token, patches };
}

/**
 * The event as the service stores it, looked up over three weeks around today;
 * for a repeating event, `onDate` picks the occurrence that starts that day.
 */
async function stored(token: string, title: string, onDate?: string): Promise<StoredEvent> {
  const start = new Date(steadyNow().getTime() - 7 * 86_400_000).toISOString().slice(0, 10);
  const reply = await fetch(`${cloud.url}/api/events?start=${start}&days=21&tz=UTC`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  const { events } = (await reply.json()) as { events: StoredEvent[] };
  const found = events.find(
    (e) => e.title === title && (onDate === undefined || e.startWall.startsWith(onDate)),
  );
  if (!found) throw new Error(`no stored event titled ${title}`);
  return found;
}

/** Viewport point of minute `minutes` (plus a few pixels) in the column of `date`. */
async function pointAt(page: Page, date: string, minutes: number) {
  const box = (await page.locator(`.day-column[data-date="${date}"]`).boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + (minutes / 1440) * box.height + 3 };
}

const card = (page: Page, title: string) =>
  page.locator(".timed-event", { hasText: title }).first();

async function dateOf(page: Page, title: string): Promise<string> {
  return (await card(page, title).evaluate((el) =>
    el.closest<HTMLElement>(".day-column")!.getAttribute("data-date"),
  ))!;
}

const nextDay = (date: string, n = 1) =>
  new Date(Date.parse(`${date}T00:00:00Z`) + n * 86_400_000).toISOString().slice(0, 10);

/**
 * The wall clock in `zone` at `date` `hhmm` UTC (the page's zone), as stored:
 * a London event dropped at 10:00 on the page reads 11:00 in summer.
 */
function wallIn(zone: string, date: string, hhmm: string): string {
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat("en-CA", {
      timeZone: zone,
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      second: "2-digit",
      hourCycle: "h23",
    })
      .formatToParts(new Date(`${date}T${hhmm}:00Z`))
      .map((p) => [p.type, p.value]),
  );
  return `${parts.year}-${parts.month}-${parts.day}T${parts.hour}:${parts.minute}:${parts.second}`;
}
const london = (date: string, hhmm: string) => wallIn("Europe/London", date, hhmm);

async function dragCard(page: Page, title: string, to: { x: number; y: number }) {
  const box = (await card(page, title).boundingBox())!;
  // Press near the top edge, inside the first 15 minutes, below the 6 px handle.
  await page.mouse.move(box.x + box.width / 2, box.y + 8);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + 20, { steps: 3 });
  await page.mouse.move(to.x, to.y + 5, { steps: 8 });
  await page.mouse.up();
}

describe("moving events in the week grid", () => {
  it("moves by drag, says where, and Undo puts it back", async () => {
    const { page, token } = await signedInWeek();
    const before = await stored(token, "Read the brief");
    const from = await dateOf(page, "Read the brief");
    const to = nextDay(from);
    await dragCard(page, "Read the brief", await pointAt(page, to, 10 * 60));

    const toast = page.locator(".toast");
    await expect.poll(() => toast.textContent()).toMatch(/^Moved to \w{3} 10–10:30AM/);
    // The click that ends the drag does not open the popover.
    expect(await page.locator(".event-popover").count()).toBe(0);
    await expect
      .poll(async () => (await stored(token, "Read the brief")).startWall)
      .toBe(london(to, "10:00"));
    expect((await stored(token, "Read the brief")).startTz).toBe(before.startTz);
    expect(await dateOf(page, "Read the brief")).toBe(to);

    await toast.getByRole("button", { name: "Undo" }).click();
    await expect
      .poll(async () => (await stored(token, "Read the brief")).startWall)
      .toBe(before.startWall);
    await expect.poll(() => dateOf(page, "Read the brief")).toBe(from);
  });

  it("sends an event of another zone back in its own zone", async () => {
    const { page, token } = await signedInWeek();
    // A weekly series: the occurrence on screen is the one this test moves, so
    // the stored one is looked up by its day (last week's may also be listed).
    const from = await dateOf(page, "Weekly planning");
    const before = await stored(token, "Weekly planning", from);
    expect(before.startTz).toBe("America/New_York");
    const to = nextDay(from);
    // Dropped at 17:00 UTC (the page's zone), stored as that instant's wall
    // clock in New York: 12:00 in winter, 13:00 in summer.
    await dragCard(page, "Weekly planning", await pointAt(page, to, 17 * 60));
    // An occurrence of a series: only this one moves.
    await page.locator(".scope-prompt").getByRole("button", { name: "This event" }).click();
    await expect
      .poll(async () => {
        const e = await stored(token, "Weekly planning", to);
        return [e.startWall, e.startTz];
      })
      .toEqual([wallIn("America/New_York", to, "17:00"), "America/New_York"]);
  });

  it("resizes by the bottom handle", async () => {
    const { page, token } = await signedInWeek();
    const date = await dateOf(page, "Vendor demo");
    const before = await stored(token, "Vendor demo");
    // The bottom handle is the card's lowest 6 pixels.
    const box = (await card(page, "Vendor demo").boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height - 3);
    await page.mouse.down();
    const target = await pointAt(page, date, 15 * 60 + 45);
    await page.mouse.move(target.x, target.y, { steps: 8 });
    await page.mouse.up();
    await expect.poll(() => page.locator(".toast").textContent()).toMatch(/^Moved to/);
    // The end lands on 16:00 of the page's clock; the start stays.
    const after = await stored(token, "Vendor demo");
    expect([after.startWall, after.endWall]).toEqual([before.startWall, london(date, "16:00")]);
  });

  it("asks before moving an invitation with other guests, warning the invitee", async () => {
    const { page, token, patches } = await signedInWeek();
    const title = "Quarterly business review";
    const before = await stored(token, title);
    const to = nextDay(await dateOf(page, title));
    await dragCard(page, title, await pointAt(page, to, 10 * 60));
    const panel = page.locator(".move-confirm");
    await expect
      .poll(() => panel.locator(".move-confirm-text").textContent())
      .toMatch(/^Move to \w{3} 10/);
    expect(await panel.textContent()).toContain(
      "You're an invitee on this event; the organizer's version may not follow.",
    );
    expect(patches).toEqual([]);

    // Escape closes the panel and nothing moves.
    await page.keyboard.press("Escape");
    await expect.poll(() => panel.count()).toBe(0);
    expect(patches).toEqual([]);

    await dragCard(page, title, await pointAt(page, to, 10 * 60));
    await panel.getByRole("button", { name: "Move" }).click();
    await expect.poll(async () => (await stored(token, title)).startWall).toBe(london(to, "10:00"));
    expect(before.startWall).not.toBe(london(to, "10:00"));
  });

  it("lands moves and a release that come within one frame on the last point, in 15-minute steps", async () => {
    const { page, token } = await signedInWeek();
    const from = await dateOf(page, "Read the brief");
    const to = nextDay(from);
    const box = (await card(page, "Read the brief").boundingBox())!;
    // 13:10 on the target day, then nudged a few pixels: every point lies inside
    // the 13:00 step, and the press sits inside the event's first step.
    const target = await pointAt(page, to, 13 * 60 + 10);
    await page.evaluate(
      async ({ x0, y0, x1, y1 }) => {
        const el = [...document.querySelectorAll<HTMLElement>(".timed-event")].find((e) =>
          e.textContent?.includes("Read the brief"),
        )!;
        const at = (x: number, y: number) => ({
          bubbles: true,
          clientX: x,
          clientY: y,
          button: 0,
          isPrimary: true,
          pointerId: 1,
        });
        // Between input events the browser runs microtasks, and nothing more:
        // no frame passes, so the grid draws none of the moves, and the release
        // must still land on the last one.
        const tick = () => new Promise<void>((ok) => queueMicrotask(ok));
        el.dispatchEvent(new PointerEvent("pointerdown", at(x0, y0)));
        await tick();
        for (let i = 1; i <= 6; i++) {
          const f = i / 6;
          window.dispatchEvent(
            new PointerEvent("pointermove", at(x0 + (x1 - x0) * f, y0 + (y1 - y0) * f)),
          );
          await tick();
        }
        window.dispatchEvent(new PointerEvent("pointerup", at(x1, y1)));
      },
      { x0: box.x + box.width / 2, y0: box.y + 8, x1: target.x, y1: target.y },
    );
    await expect
      .poll(async () => {
        const e = await stored(token, "Read the brief");
        return [e.startWall, e.endWall];
      })
      .toEqual([london(to, "13:00"), london(to, "13:30")]);
    expect(await page.locator(".toast").textContent()).toMatch(/^Moved to \w{3} 1–1:30PM/);
  });

  it("shows the proposed slot over the target day while dragging, and Escape drops it", async () => {
    const { page, patches } = await signedInWeek();
    const from = await dateOf(page, "Read the brief");
    const to = nextDay(from);
    const box = (await card(page, "Read the brief").boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + 8);
    await page.mouse.down();
    const target = await pointAt(page, to, 11 * 60 + 5);
    await page.mouse.move(target.x, target.y, { steps: 6 });
    const ghost = page.locator(".grid-ghost");
    await expect.poll(() => ghost.textContent()).toBe("11–11:30AM");
    const column = (await page.locator(`.day-column[data-date="${to}"]`).boundingBox())!;
    const drawn = (await ghost.boundingBox())!;
    expect(drawn.x).toBeGreaterThanOrEqual(column.x);
    expect(drawn.x + drawn.width).toBeLessThanOrEqual(column.x + column.width);
    // 11:00 to 11:30 of the column, to the pixel.
    expect(Math.abs(drawn.y - (column.y + (11 / 24) * column.height))).toBeLessThan(1.5);
    expect(Math.abs(drawn.height - column.height / 48)).toBeLessThan(1.5);
    expect(await card(page, "Read the brief").getAttribute("class")).toContain(" moving");

    await page.keyboard.press("Escape");
    await page.mouse.up();
    await expect.poll(() => ghost.count()).toBe(0);
    expect(await card(page, "Read the brief").getAttribute("class")).not.toContain(" moving");
    expect(patches).toEqual([]);
    expect(await dateOf(page, "Read the brief")).toBe(from);
  });

  it("drafts an all-day event over the days dragged across in the all-day row", async () => {
    const { page } = await signedInWeek();
    const heads = page.locator(".day-head");
    const first = (await heads.nth(1).getAttribute("data-date"))!;
    const last = (await heads.nth(3).getAttribute("data-date"))!;
    const row = (await page.locator(".allday-days").boundingBox())!;
    const dayWidth = row.width / 7;
    // Below any bar: the row's last few pixels are empty space.
    const y = row.y + row.height - 4;
    await page.mouse.move(row.x + dayWidth * 1.5, y);
    await page.mouse.down();
    await page.mouse.move(row.x + dayWidth * 2.2, y, { steps: 5 });
    await page.mouse.move(row.x + dayWidth * 3.6, y, { steps: 5 });
    const ghost = (await page.locator(".allday-days > .allday-ghost").boundingBox())!;
    expect(Math.round(ghost.width / dayWidth)).toBe(3);
    await page.mouse.up();
    const form = page.locator(".event-modal");
    await form.waitFor();
    await form.getByRole("button", { name: "Edit date and time" }).click();
    expect(await form.getByLabel("Start date").inputValue()).toBe(first);
    expect(await form.getByLabel("End date").inputValue()).toBe(last);
    expect(await form.getByLabel("All day").isChecked()).toBe(true);
  });

  it("refuses to move a read-only event and sends nothing", async () => {
    const { page, patches } = await signedInWeek();
    const readOnly = card(page, "Colleague: budget review");
    expect(await readOnly.getAttribute("data-resizable")).toBeNull();
    const box = (await readOnly.boundingBox())!;
    await page.mouse.move(box.x + 20, box.y + 10);
    await page.mouse.down();
    await page.mouse.move(box.x + 20, box.y + 40, { steps: 4 });
    await page.mouse.up();
    await expect
      .poll(() => page.locator(".toast").textContent())
      .toBe("This calendar is read-only; its events can't be moved×");
    expect(patches).toEqual([]);
    expect(await page.locator(".grid-ghost").count()).toBe(0);
  });
});

describe("the popover from the grid", () => {
  it("deletes a writable event with the Delete key, but not a read-only one", async () => {
    const { page, token } = await signedInWeek();
    // Sent and answered: the card leaves before the service has the request.
    const sent: string[] = [];
    const deletes: string[] = [];
    page.on("request", (r) => {
      if (r.method() === "DELETE") sent.push(r.url());
    });
    page.on("response", (r) => {
      if (r.request().method() === "DELETE") deletes.push(r.url());
    });
    await card(page, "Colleague: budget review").click();
    await page.waitForSelector(".event-popover");
    await page.keyboard.press("Delete");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".event-popover").count()).toBe(0);
    await requestsSoFar(page);
    expect(sent).toEqual([]);

    await card(page, "Quick check-in").click();
    await page.waitForSelector(".event-popover");
    await page.keyboard.press("Delete");
    await expect.poll(() => page.locator(".event-popover").count()).toBe(0);
    await expect.poll(() => card(page, "Quick check-in").count()).toBe(0);
    await expect.poll(() => deletes.length).toBe(1);
    expect(sent).toEqual(deletes);
    await expect(stored(token, "Quick check-in")).rejects.toThrow(/no stored event/);
  });
});

describe("the day columns", () => {
  it("lays the day columns edge to edge, one equal share of the hours each", async () => {
    const { page } = await signedInWeek();
    const body = (await page.locator(".day-columns").boundingBox())!;
    const boxes = await page
      .locator(".day-column")
      .evaluateAll((els) => els.map((el) => el.getBoundingClientRect().toJSON() as DOMRect));
    expect(boxes).toHaveLength(7);
    boxes.forEach((b, i) => {
      expect(Math.abs(b.left - (body.x + (i * body.width) / 7))).toBeLessThan(0.5);
      expect(Math.abs(b.width - body.width / 7)).toBeLessThan(0.5);
      expect(b.top).toBe(body.y);
      expect(b.height).toBe(body.height);
    });
  });
});

describe("the items", () => {
  it("keep their lines in place when asked to scroll, cutting a long title inside the item", async () => {
    const { page } = await signedInWeek();
    // Narrow columns, so that some titles are wider than their items.
    await page.setViewportSize({ width: 900, height: 800 });
    const found = await page.locator(".time-grid .timed-event").evaluateAll((items) => {
      const lines = items.flatMap((el) => [el, ...Array.from(el.children)]) as HTMLElement[];
      // A scroll container would move its lines (as focusing a link inside it
      // does); a clipped item stays as drawn.
      for (const el of lines) {
        el.scrollTop = 20;
        el.scrollLeft = 20;
      }
      const cut = lines.filter(
        (el) => el.classList.contains("event-title") && el.scrollWidth > el.clientWidth + 1,
      );
      const inside = cut.every((title) => {
        const item = title.closest(".timed-event")!.getBoundingClientRect();
        const r = title.getBoundingClientRect();
        return r.left >= item.left - 0.5 && r.right <= item.right + 0.5;
      });
      return {
        lines: lines.length,
        moved: lines.filter((el) => el.scrollTop !== 0 || el.scrollLeft !== 0).length,
        cut: cut.length,
        inside,
      };
    });
    expect(found.lines).toBeGreaterThan(10);
    expect(found.moved).toBe(0);
    expect(found.cut).toBeGreaterThan(0);
    expect(found.inside).toBe(true);
  });

  it("drop their text when the window narrows their columns too far, and get it back", async () => {
    const { page } = await signedInWeek();
    const bare = () =>
      page
        .locator(".time-grid .timed-event")
        // No drawn line: only the name read to assistive technology is left.
        .evaluateAll(
          (items) => items.filter((el) => !el.querySelector(":scope > :not(.sr-only)")).length,
        );
    const wide = await bare();
    // Crowded items keep a readable width while they can, so it takes columns
    // about 25 px wide before text goes.
    await page.setViewportSize({ width: 480, height: 800 });
    await expect.poll(bare).toBeGreaterThan(wide);
    await page.setViewportSize({ width: 1600, height: 900 });
    await expect.poll(bare).toBeLessThanOrEqual(wide);
  });
});

describe("views", () => {
  it("shows +n more on a busy month day and switches views by key", async () => {
    const { page } = await signedInWeek();
    await page.keyboard.press("m");
    await page.waitForSelector(".calendar-view.view-month .month-cell");
    const busy = page.locator(".month-cell", { has: page.locator(".month-more") }).first();
    const more = (await busy.locator(".month-more").textContent())!;
    expect(more).toMatch(/^\+\d+ more$/);
    expect(await busy.locator(".month-chip").count()).toBe(3);

    await page.keyboard.press("y");
    await page.waitForSelector(".calendar-view.view-year .year-month");
    expect(await page.locator(".year-month").count()).toBe(12);
    expect(await page.locator(".year-day.today").count()).toBe(1);

    await page.keyboard.press("d");
    await page.waitForSelector(".calendar-view.view-day .day-column");
    expect(await page.locator(".day-column").count()).toBe(1);
    await page.keyboard.press("3");
    await expect.poll(() => page.locator(".day-column").count()).toBe(3);
    await page.keyboard.press("w");
    await expect.poll(() => page.locator(".day-column").count()).toBe(7);
  });

  it("leaves view keys alone while a button of the popover or the form has focus", async () => {
    const { page } = await signedInWeek();
    await page.locator(".timed-event").first().click();
    const popover = page.locator(".event-popover");
    await popover.waitFor();
    await popover.locator("button").first().focus();
    for (const key of ["m", "d", "y"]) await page.keyboard.press(key);
    expect(await page.locator(".calendar-view.view-week").count()).toBe(1);

    await page.keyboard.press("Escape");
    await popover.waitFor({ state: "detached" });
    await page.keyboard.press("c");
    const form = page.locator("form.event-modal");
    await form.waitFor();
    await form.locator(".modal-close").focus();
    for (const key of ["m", "d", "y"]) await page.keyboard.press(key);
    expect(await page.locator(".calendar-view.view-week").count()).toBe(1);

    await form.locator(".modal-close").click();
    await form.waitFor({ state: "detached" });
    await page.keyboard.press("m");
    await page.waitForSelector(".calendar-view.view-month");
  });

  it("opens with the current time in the middle of the hours", async () => {
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const { page, context } = await suite.open({ timezoneId: "UTC" });
    await seedLocalStorage(context, { "desktop-token": token, view: "week", "capture-hint": "1" });
    await page.goto(cloud.url);
    await page.waitForSelector(".time-grid .timed-event");
    const placed = await page.evaluate(() => {
      const scroll = document.querySelector<HTMLElement>(".grid-scroll")!;
      const body = document.querySelector<HTMLElement>(".grid-body")!.getBoundingClientRect();
      const line = document.querySelector<HTMLElement>(".now-line-faint")!.getBoundingClientRect();
      const now = line.top - body.top;
      const wanted = Math.min(
        Math.max(0, now - scroll.clientHeight / 2),
        scroll.scrollHeight - scroll.clientHeight,
      );
      return { scrollTop: scroll.scrollTop, wanted };
    });
    // The minute clock may tick in between: less than a pixel at 44 px an hour.
    expect(Math.abs(placed.scrollTop - placed.wanted)).toBeLessThan(2);
  });

  it("zooms with Control and the wheel, keeping the hour under the pointer", async () => {
    const { page } = await signedInWeek();
    const scroll = page.locator(".grid-scroll");
    const box = (await scroll.boundingBox())!;
    const pointerY = box.y + 300;
    const minuteUnderPointer = () =>
      page.evaluate((y) => {
        const cols = document.querySelector(".day-columns")!.getBoundingClientRect();
        return ((y - cols.top) / cols.height) * 1440;
      }, pointerY);
    const before = await minuteUnderPointer();
    await page.mouse.move(box.x + box.width / 2, pointerY);
    await page.keyboard.down("Control");
    for (const expected of ["56", "72", "96", "96"]) {
      await page.mouse.wheel(0, -40);
      await expect
        .poll(() => page.evaluate(() => localStorage.getItem("hour-height")))
        .toBe(expected);
    }
    await page.keyboard.up("Control");
    const height = await page
      .locator(".grid-body")
      .evaluate((el) => el.getBoundingClientRect().height);
    expect(height).toBe(24 * 96);
    expect(Math.abs((await minuteUnderPointer()) - before)).toBeLessThan(15);
  });
});
