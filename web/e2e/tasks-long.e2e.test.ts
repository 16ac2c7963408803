// A rail holding hundreds of open tasks in the real client against the real
// service: it builds only the rows near the view, so these check what a user of
// a long list meets: rows far down show when scrolled to and can be ticked off,
// folding a section above brings the next rows in, and Tab and Shift-Tab walk
// every row in order.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { setupBrowser, steadyNow } from "./support/browser";
import { demoCloudForFile } from "./support/cloud";
import { demoToken, openTasksRail, taskSnapshot } from "./support/tasks";

const suite = setupBrowser();
const cloud = demoCloudForFile();

const LONG = 200;
const UPCOMING = 60;
const name = (i: number) => `Long list ${String(i).padStart(3, "0")}`;

const snapshot = (token: string) => taskSnapshot(cloud, token);

/**
 * Adds LONG tasks without a due date (sorted by their orders, after the demo's
 * "2") and UPCOMING tasks due ten days ahead to the TickTick inbox, then opens
 * the rail with every section unfolded.
 */
async function openLongRail(): Promise<{ page: Page; token: string }> {
  const token = await demoToken(cloud);
  const inbox = (await snapshot(token)).lists.find((l) => l.title === "Inbox")?.id;
  const ahead = new Date(steadyNow().getTime() + 10 * 86_400_000).toISOString().slice(0, 10);
  const made = [
    ...Array.from({ length: LONG }, (_, i) => ({
      title: name(i + 1),
      sortOrder: String(1000 + i + 1),
      notes: i % 3 === 0 ? "Some notes that make this row taller than the others" : null,
    })),
    ...Array.from({ length: UPCOMING }, (_, i) => ({
      title: `Later ${String(i + 1).padStart(2, "0")}`,
      due: ahead,
    })),
  ];
  for (let at = 0; at < made.length; at += 20) {
    await Promise.all(
      made
        .slice(at, at + 20)
        .map((task) =>
          cloud.hook("tasks/external", { kind: "task", op: "create", listId: inbox, task }),
        ),
    );
  }
  const page = await openTasksRail(suite, cloud, token, { "tasks-folded": "[]" });
  await page.waitForSelector(".tasks-section--nodue .task-row");
  return { page, token };
}

/** What fills the rail's visible height: titles of built rows, and any blank gap. */
function inView(page: Page): Promise<{ titles: string[]; gaps: number }> {
  return page.evaluate(() => {
    const body = document.querySelector(".tasks-rail-body") as HTMLElement;
    const view = body.getBoundingClientRect();
    const shown = (el: Element) => {
      const r = el.getBoundingClientRect();
      return r.bottom > view.top && r.top < view.bottom && r.height > 0;
    };
    return {
      titles: [...body.querySelectorAll(".task-row .task-title")]
        .filter(shown)
        .map((el) => el.textContent ?? ""),
      gaps: [...body.querySelectorAll(".task-gap")].filter(shown).length,
    };
  });
}

/** Scrolls the rail with the wheel, as a user would, until `title` is a visible row. */
async function wheelTo(page: Page, title: string): Promise<void> {
  const box = await page.locator(".tasks-rail-body").boundingBox();
  if (!box) throw new Error("the rail is not shown");
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  for (let step = 0; step < 200; step++) {
    if ((await inView(page)).titles.includes(title)) return;
    // Each step waits for its scroll to end, so steps never pile up: a step is
    // shorter than the view, and no row can pass by between two looks.
    await page.evaluate(() => {
      const w = window as unknown as { e2eScrollEnded?: boolean };
      w.e2eScrollEnded = false;
      const ended = () => (w.e2eScrollEnded = true);
      document.addEventListener("scrollend", ended, { capture: true, once: true });
    });
    await page.mouse.wheel(0, 600);
    await page.waitForFunction(() => {
      const body = document.querySelector(".tasks-rail-body") as HTMLElement;
      const atEnd = body.scrollTop + body.clientHeight >= body.scrollHeight - 1;
      return atEnd || (window as unknown as { e2eScrollEnded?: boolean }).e2eScrollEnded;
    });
  }
  throw new Error(`${title} never came into view`);
}

const focusedLabel = (page: Page) =>
  page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? "");

describe("a long tasks rail", () => {
  it("lists every task, builds the rows in view wherever it is scrolled, and completes one far down", async () => {
    const { page, token } = await openLongRail();
    const nodue = page.locator(".tasks-section--nodue");
    expect(await nodue.locator(".task-count").textContent()).toBe(String(LONG + 3));
    // Rows away from the view are not built, but their text is in the page for find.
    const built = await nodue.locator(".task-row").count();
    expect(built).toBeLessThan(LONG);
    await expect
      .poll(async () => built + (await nodue.locator(".task-stand-in").count()))
      .toBe(LONG + 3);
    expect(await nodue.locator(".task-stand-in", { hasText: name(150) }).count()).toBe(1);

    await wheelTo(page, name(120));
    let view = await inView(page);
    expect(view.gaps).toBe(0);
    // The rows in view follow one another, none missing.
    const numbers = view.titles
      .filter((t) => t.startsWith("Long list"))
      .map((t) => Number(t.slice(-3)));
    expect(numbers.length).toBeGreaterThan(5);
    expect(numbers).toEqual(numbers.map((_, i) => numbers[0] + i));

    await wheelTo(page, name(190));
    await page.getByRole("button", { name: `Complete ${name(190)}` }).click();
    await page.waitForSelector(`.tasks-section--completed .task-title:text("${name(190)}")`);
    expect(await nodue.locator(".task-count").textContent()).toBe(String(LONG + 2));
    await expect
      .poll(async () => (await snapshot(token)).tasks.find((t) => t.title === name(190))?.status)
      .toBe("completed");
    view = await inView(page);
    expect(view.gaps).toBe(0);
    expect(view.titles).not.toContain(name(190));
  });

  it("builds the rows that folding a section above brings into view", async () => {
    const { page } = await openLongRail();
    const upcoming = page.locator(".tasks-section--upcoming .tasks-section-toggle");
    // Scrolled to Upcoming's header, No due date is its sixty rows away.
    await upcoming.evaluate((el) => el.scrollIntoView({ block: "start" }));
    await expect.poll(async () => (await inView(page)).titles.includes("Later 01")).toBe(true);
    expect((await inView(page)).titles.some((t) => t.startsWith("Long list"))).toBe(false);

    await upcoming.click();
    await expect
      .poll(async () => (await inView(page)).titles.filter((t) => t.startsWith("Long list")).length)
      .toBeGreaterThan(5);
    expect((await inView(page)).gaps).toBe(0);

    await upcoming.click();
    await expect.poll(async () => (await inView(page)).titles.includes("Later 01")).toBe(true);
    expect((await inView(page)).gaps).toBe(0);
  });

  it("walks every row with Tab and Shift-Tab, across the edge of what is built", async () => {
    const { page } = await openLongRail();
    const longs = (labels: string[]) =>
      labels.filter((l) => l.startsWith("Complete Long list")).map((l) => Number(l.slice(-3)));

    await page.locator(".tasks-section--nodue .tasks-section-toggle").focus();
    const forward: string[] = [];
    for (let i = 0; i < 70; i++) {
      await page.keyboard.press("Tab");
      forward.push(await focusedLabel(page));
    }
    expect(longs(forward)).toEqual(Array.from({ length: longs(forward).length }, (_, i) => i + 1));
    expect(longs(forward).length).toBeGreaterThanOrEqual(65);
    expect((await inView(page)).gaps).toBe(0);

    // From the section below, back up through the last rows.
    await page.locator(".tasks-section--earlier .tasks-section-toggle").focus();
    const backward: string[] = [];
    for (let i = 0; i < 60; i++) {
      await page.keyboard.press("Shift+Tab");
      backward.push(await focusedLabel(page));
    }
    const back = longs(backward);
    expect(back.length).toBeGreaterThanOrEqual(55);
    expect(back).toEqual(Array.from({ length: back.length }, (_, i) => LONG - i));
    expect((await inView(page)).gaps).toBe(0);
  });
});
