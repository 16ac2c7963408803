// The tasks rail in the real client against the real service: sections, completing
// and reopening, adding through the composer, habits, folding and first sync.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { requestsSoFar, setupBrowser } from "./support/browser";
import { demoCloudForFile } from "./support/cloud";
import { demoToken, openTasksRail, taskSnapshot } from "./support/tasks";

const suite = setupBrowser();
const cloud = demoCloudForFile();

async function openRail(
  preferences: Record<string, string> = {},
): Promise<{ page: Page; token: string }> {
  const token = await demoToken(cloud);
  return { page: await openTasksRail(suite, cloud, token, preferences), token };
}

const snapshot = (token: string) => taskSnapshot(cloud, token);

const rowTitles = (page: Page, section: string) =>
  page.locator(`.tasks-section--${section} .task-row .task-title`).allTextContents();

describe("the tasks rail", () => {
  it("shows the demo tasks in their sections, completes one and reopens it", async () => {
    const { page, token } = await openRail();
    await page.waitForSelector(".tasks-section--today");
    const headers = await page.locator(".tasks-section-toggle").allTextContents();
    expect(headers.map((h) => h.replace(/[▸▾]/g, "").split(" · ")[0])).toEqual([
      "Completed",
      "Overdue",
      "Today",
      "Habits",
      "Upcoming",
      "No due date",
      "Earlier",
    ]);
    const today = await rowTitles(page, "today");
    // "9" sorts before "10"; the sub-task sits right under its parent.
    expect(today.indexOf("Water the plants")).toBeLessThan(today.indexOf("Plan the weekend hike"));
    expect(today[today.indexOf("Plan the weekend hike") + 1]).toBe("Pack the first-aid kit");
    expect(
      await page.locator(".tasks-section--overdue .task-due--overdue").count(),
    ).toBeGreaterThan(0);

    await page.getByRole("button", { name: "Complete Book train tickets" }).click();
    await page.waitForSelector('.tasks-section--completed .task-title:text("Book train tickets")');
    expect(await rowTitles(page, "today")).not.toContain("Book train tickets");
    await expect
      .poll(
        async () =>
          (await snapshot(token)).tasks.find((t) => t.title === "Book train tickets")?.status,
      )
      .toBe("completed");

    await page.getByRole("button", { name: "Reopen Book train tickets" }).click();
    await page.waitForSelector('.tasks-section--today .task-title:text("Book train tickets")');
    await expect
      .poll(
        async () =>
          (await snapshot(token)).tasks.find((t) => t.title === "Book train tickets")?.status,
      )
      .toBe("needsAction");
  });

  it("adds a task with Enter, shows it pending, then as a task; a refused one goes with a toast", async () => {
    const { page } = await openRail();
    // "No due date" starts folded.
    await page.locator(".tasks-section--nodue .tasks-section-toggle").click();
    const input = page.getByPlaceholder("Add a task");
    await input.fill("Call the plumber");
    await input.press("Enter");
    await page.waitForSelector('.task-pending .task-title:text("Call the plumber")');
    await page.waitForSelector('.tasks-section--nodue .task-title:text("Call the plumber")', {
      state: "attached",
    });
    await expect.poll(() => page.locator(".task-pending").count()).toBe(0);

    await cloud.hook("tasks/knobs", { taskCreateMode: "async-fail" });
    await input.fill("Never stored");
    await input.press("Enter");
    await page.waitForSelector('.toast:has-text("Couldn\'t add the task; it was not saved")');
    await expect.poll(() => page.locator(".task-pending").count()).toBe(0);
  });

  it("checks a habit in, skips it and clears it, stored through the service", async () => {
    const { page, token } = await openRail();
    const row = page.locator(".tasks-section--habits .task-row", { hasText: "Stretch" });
    await expect.poll(() => row.locator(".task-tally").textContent()).toBe("4 check-ins");
    await row.getByRole("button", { name: "Check in Stretch" }).click();
    await expect.poll(() => row.locator(".task-tally").textContent()).toBe("5 check-ins");
    await expect
      .poll(
        async () => (await snapshot(token)).habits.find((h) => h.name === "Stretch")?.totalCheckIns,
      )
      .toBe(5);
    await row.getByRole("button", { name: "Clear check-in for Stretch" }).click();
    await expect.poll(() => row.locator(".task-tally").textContent()).toBe("4 check-ins");
    await row.getByRole("button", { name: "Skip Stretch today" }).click();
    await page.waitForSelector(".task-row--skipped");
    await row.getByRole("button", { name: "Clear the skip for Stretch" }).click();
    await expect.poll(() => page.locator(".task-row--skipped").count()).toBe(0);
    // The numeric habit is read-only and shows its goal.
    const water = page.locator(".tasks-section--habits .task-row", { hasText: "Drink water" });
    expect(await water.locator(".task-tally").textContent()).toBe("5/8 glasses");
    expect(await water.locator(".habit-skip-toggle").count()).toBe(0);
  });

  it("locks a read-only connection's tasks behind one banner", async () => {
    const { page } = await openRail();
    const locked = page
      .getByRole("button", { name: "Completing needs Google Tasks reconnected" })
      .first();
    await locked.click();
    await page.waitForSelector('.task-lock-banner:has-text("Can\'t complete Google Tasks tasks.")');
    expect(await page.locator(".task-lock-banner").count()).toBe(1);
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".task-lock-banner").count()).toBe(0);
  });

  it("keeps a folded section folded across a reload", async () => {
    const { page } = await openRail();
    await page.locator(".tasks-section--today .tasks-section-toggle").click();
    expect(await page.locator(".tasks-section--today .tasks-list").count()).toBe(0);
    await page.reload();
    await page.waitForSelector(".tasks-section--today");
    expect(
      await page
        .locator(".tasks-section--today .tasks-section-toggle")
        .getAttribute("aria-expanded"),
    ).toBe("false");
  });

  it("shows the first sync as pending, then the tasks", async () => {
    // The first sync is due on the service's clock, which the test moves on
    // once the rail has shown the wait: nothing here races the real clock.
    const delay = 10 * 60_000;
    await cloud.hook("tasks/knobs", { firstSyncDelayMs: delay });
    const token = await demoToken(cloud);
    const me = (await (
      await fetch(`${cloud.url}/api/me`, { headers: { authorization: `Bearer ${token}` } })
    ).json()) as { connections: { id: string }[] };
    for (const c of me.connections)
      await cloud.hook("tasks/connection", { id: c.id, unsynced: true });
    const { page } = await openRail();
    await page.waitForSelector('.tasks-empty:has-text("Syncing your tasks…")');
    await cloud.hook("clock/advance", { ms: delay });
    // The rail asks again every 5 s.
    await page.waitForSelector(".tasks-section--today", { timeout: 30_000 });
  });

  it("speaks Japanese", async () => {
    const { page } = await openRail({ lang: "ja" });
    await page.waitForSelector('.tasks-section-toggle:has-text("期限切れ")');
    await page.waitForSelector('.tasks-section-toggle:has-text("今日")');
    expect(await page.getByPlaceholder("タスクを追加").count()).toBe(1);
  });

  it("reveals a task just added in its folded section", async () => {
    const { page } = await openRail();
    const nodue = page.locator(".tasks-section--nodue");
    // "No due date" starts folded.
    expect(await nodue.locator(".tasks-section-toggle").getAttribute("aria-expanded")).toBe(
      "false",
    );
    // Whether the row was ever drawn highlighted, however briefly.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { highlighted: string[] }).highlighted = seen;
      new MutationObserver(() => {
        for (const row of document.querySelectorAll(".task-row--new .task-title")) {
          if (!seen.includes(row.textContent ?? "")) seen.push(row.textContent ?? "");
        }
      }).observe(document.body, { subtree: true, childList: true, attributes: true });
    });
    const input = page.getByPlaceholder("Add a task");
    await input.fill("Call the plumber");
    await input.press("Enter");
    const row = nodue.locator(".task-row", { hasText: "Call the plumber" });
    await row.waitFor();
    expect(await nodue.locator(".tasks-section-toggle").getAttribute("aria-expanded")).toBe("true");
    // Scrolled into the rail's view.
    await expect
      .poll(async () => {
        const body = (await page.locator(".tasks-rail-body").boundingBox())!;
        const box = (await row.boundingBox())!;
        return box.y >= body.y && box.y + box.height <= body.y + body.height;
      })
      .toBe(true);
    expect(
      await page.evaluate(() => (window as unknown as { highlighted: string[] }).highlighted),
    ).toContain("Call the plumber");
    // The section stays open after a reload: the user now sees what is in it.
    await page.reload();
    await page.waitForSelector(".tasks-section--nodue");
    expect(await nodue.locator(".tasks-section-toggle").getAttribute("aria-expanded")).toBe("true");
  });

  it("draws a counted habit's mark as read-only, logged in its provider", async () => {
    const { page } = await openRail();
    const water = page.locator(".tasks-section--habits .task-row", { hasText: "Drink water" });
    await water.waitFor();
    expect(await water.getByRole("button").count()).toBe(0);
    const mark = water.getByRole("img");
    expect(await mark.getAttribute("title")).toMatch(/^Logged in \S.*; read-only here$/);
    expect(await mark.getAttribute("aria-label")).toMatch(/^Drink water: Logged in /);
    const asked: string[] = [];
    page.on("request", (r) => {
      if (new URL(r.url()).pathname.startsWith("/api/habits")) asked.push(r.url());
    });
    await mark.click();
    await requestsSoFar(page);
    expect(asked).toEqual([]);
    expect(await page.locator(".toast").count()).toBe(0);
    expect(await mark.evaluate((el) => getComputedStyle(el).cursor)).toBe("default");
  });
});
