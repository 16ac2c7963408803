// Moving an occurrence of a repeating event in the built client against a real
// ferrowin-cloud: the question of how much of the series to change (its first
// answer focused, Escape dropping the whole gesture), the rule in words, "This and following
// events" splitting the series across a clock change, and "All events" moving
// every occurrence, each checked in what the service stores.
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
  calendarId: string;
  seriesId?: string | null;
}

const TITLE = "Weekly planning sync";

const addDays = (date: string, n: number) =>
  new Date(Date.parse(`${date}T00:00:00Z`) + n * 86_400_000).toISOString().slice(0, 10);

function mondayOf(day: Date): string {
  const d = new Date(Date.UTC(day.getUTCFullYear(), day.getUTCMonth(), day.getUTCDate()));
  d.setUTCDate(d.getUTCDate() - ((d.getUTCDay() + 6) % 7));
  return d.toISOString().slice(0, 10);
}

/** London's next clock change (the last Sunday of March or October) at least five weeks on. */
function nextClockChange(from: Date): string {
  const lastSunday = (year: number, month: number) => {
    const d = new Date(Date.UTC(year, month + 1, 0));
    d.setUTCDate(d.getUTCDate() - d.getUTCDay());
    return d;
  };
  const year = from.getUTCFullYear();
  const changes = [year, year + 1].flatMap((y) => [lastSunday(y, 2), lastSunday(y, 9)]);
  return changes
    .find((d) => d.getTime() - from.getTime() > 35 * 86_400_000)!
    .toISOString()
    .slice(0, 10);
}

async function api<T>(token: string, path: string, init: RequestInit = {}): Promise<T> {
  const reply = await fetch(cloud.url + path, {
    ...init,
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
  });
  const text = await reply.text();
  if (!reply.ok) throw new Error(`${path} answered ${reply.status}: ${text}`);
  return (text ? JSON.parse(text) : {}) as T;
}

/**
 * A weekly series of ten on Mondays 10:00–11:00 London whose fourth occurrence
 * is the Monday before a clock change, so the last six fall after it.
 */
async function weeklySeries(token: string): Promise<{ first: string; fourth: string }> {
  const fourth = addDays(nextClockChange(steadyNow()), -6);
  const first = addDays(fourth, -21);
  const { events } = await api<{ events: StoredEvent[] }>(
    token,
    `/api/events?start=${mondayOf(steadyNow())}&days=7&tz=Europe%2FLondon`,
  );
  const calendarId = events.find((e) => e.title === "Read the brief")!.calendarId;
  await api(token, "/api/events", {
    method: "POST",
    body: JSON.stringify({
      calendarId,
      title: TITLE,
      allDay: false,
      start: `${first}T10:00`,
      end: `${first}T11:00`,
      tz: "Europe/London",
      recurrence: ["RRULE:FREQ=WEEKLY;COUNT=10"],
    }),
  });
  return { first, fourth };
}

async function occurrences(token: string, first: string): Promise<StoredEvent[]> {
  // Ten weeks in two windows: a listing spans at most 62 days.
  const windows = await Promise.all(
    [first, addDays(first, 42)].map((start) =>
      api<{ events: StoredEvent[] }>(
        token,
        `/api/events?start=${start}&days=42&tz=Europe%2FLondon`,
      ),
    ),
  );
  return windows
    .flatMap((w) => w.events)
    .filter((e) => e.title === TITLE)
    .sort((a, b) => a.startWall.localeCompare(b.startWall));
}

/** Signed in, in the week view of `monday`, reached with the arrow key. */
async function weekOf(token: string, monday: string): Promise<Page> {
  const { page, context } = await suite.open({ timezoneId: "Europe/London" });
  await seedLocalStorage(context, { "desktop-token": token, view: "week", "capture-hint": "1" });
  await page.goto(cloud.url);
  await page.waitForSelector(".time-grid .timed-event");
  await page.addStyleTag({ content: ".log-chip { display: none; }" });
  const weeks = Math.round(
    (Date.parse(monday) - Date.parse(mondayOf(steadyNow()))) / (7 * 86_400_000),
  );
  for (let i = 0; i < weeks; i++) await page.keyboard.press("ArrowRight");
  await page.waitForSelector(`.day-column[data-date="${monday}"]`);
  await page.waitForSelector(`.timed-event:has-text("${TITLE}")`);
  await page.evaluate(() => {
    document.querySelector(".grid-scroll")!.scrollTop = 7 * 44;
  });
  return page;
}

/** Drags the series' card an hour later on the same day and lets go. */
async function dragAnHourLater(page: Page, date: string) {
  const item = page.locator(".timed-event", { hasText: TITLE }).first();
  const box = (await item.boundingBox())!;
  const column = (await page.locator(`.day-column[data-date="${date}"]`).boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + 8);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + 20, { steps: 3 });
  await page.mouse.move(
    column.x + column.width / 2,
    column.y + ((11 * 60) / 1440) * column.height + 8,
    { steps: 8 },
  );
  await page.mouse.up();
  await page.waitForSelector(".scope-prompt");
}

const times = (list: StoredEvent[]) => list.map((e) => e.startWall.slice(11, 16));

describe("moving an occurrence of a repeating event", () => {
  it("asks with the first answer focused, and Escape drops the whole move", async () => {
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const { first, fourth } = await weeklySeries(token);
    const page = await weekOf(token, fourth);
    const patches: string[] = [];
    page.on("request", (r) => {
      if (r.method() === "PATCH") patches.push(r.url());
    });
    await dragAnHourLater(page, fourth);
    const prompt = page.locator(".scope-prompt");
    expect(await prompt.getByRole("button").allTextContents()).toEqual([
      "This event",
      "This and following events",
      "All events",
    ]);
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.textContent))
      .toBe("This event");
    await page.keyboard.press("Escape");
    await expect.poll(() => prompt.count()).toBe(0);
    await requestsSoFar(page);
    expect(patches).toEqual([]);
    expect(times(await occurrences(token, first))).toEqual(Array(10).fill("10:00"));

    // The popover says the rule in words.
    await page
      .locator(".timed-event", { hasText: TITLE })
      .first()
      .click({ position: { x: 6, y: 12 } });
    await expect.poll(() => page.locator(".popover-repeat").textContent()).toBe("Weekly, 10 times");
  });

  it("splits the series with “This and following events”: three stay, seven move, across the clock change", async () => {
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const { first, fourth } = await weeklySeries(token);
    const page = await weekOf(token, fourth);
    await dragAnHourLater(page, fourth);
    await page.getByRole("button", { name: "This and following events" }).click();

    await expect
      .poll(async () => times(await occurrences(token, first)))
      .toEqual([...Array(3).fill("10:00"), ...Array(7).fill("11:00")]);
    const list = await occurrences(token, first);
    const series = (part: StoredEvent[]) => [...new Set(part.map((e) => e.seriesId))];
    expect(series(list.slice(0, 3))).toHaveLength(1);
    expect(series(list.slice(3))).toHaveLength(1);
    expect(series(list.slice(0, 3))[0]).not.toBe(series(list.slice(3))[0]);
    // Weekly on the same weekday throughout, in London's walls on both sides of the change.
    expect(list.map((e) => e.startWall.slice(0, 10))).toEqual(
      Array.from({ length: 10 }, (_, i) => addDays(first, 7 * i)),
    );
    expect(list.slice(3).map((e) => e.endWall.slice(11, 16))).toEqual(Array(7).fill("12:00"));
  });

  it("asks the same from the keyboard: Escape drops the step, “All events” moves them all", async () => {
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const { first, fourth } = await weeklySeries(token);
    const page = await weekOf(token, fourth);
    const card = page.locator(".timed-event", { hasText: TITLE }).first();
    await card.focus();
    await page.keyboard.press("Alt+ArrowDown");
    await page.waitForSelector(".scope-prompt");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".scope-prompt").count()).toBe(0);
    expect(times(await occurrences(token, first))).toEqual(Array(10).fill("10:00"));

    await card.focus();
    await page.keyboard.press("Alt+ArrowDown");
    await page.getByRole("button", { name: "All events" }).click();
    await expect
      .poll(async () => times(await occurrences(token, first)))
      .toEqual(Array(10).fill("10:15"));
  });

  it("moves every occurrence with “All events”", async () => {
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const { first, fourth } = await weeklySeries(token);
    const page = await weekOf(token, fourth);
    await dragAnHourLater(page, fourth);
    await page.getByRole("button", { name: "All events" }).click();
    await expect
      .poll(async () => times(await occurrences(token, first)))
      .toEqual(Array(10).fill("11:00"));
    const list = await occurrences(token, first);
    expect(new Set(list.map((e) => e.seriesId)).size).toBe(1);
  });
});
