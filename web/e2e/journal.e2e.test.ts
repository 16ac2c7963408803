// The day log and the weekly review against a real ferrowin-cloud, as a new user
// meets them: a mood by key and a note, the mark after a reload, wrapping
// yesterday from the nudge, a refused save, and the review with consent, a
// narrative, staleness, the unavailable service and a week note.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser, watchSocketOpen } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

/** The service and the page agree on the time; the demo data is seeded around it. */
async function signedIn(
  now: string,
  prefs: Record<string, string> = {},
): Promise<{ page: Page; token: string; errors: string[] }> {
  await cloud.hook("clock", { now, frozen: false });
  await cloud.hook("seed", { fixture: "demo" });
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context, errors } = await suite.open({ timezoneId: "UTC" });
  await page.clock.setFixedTime(new Date(now));
  await seedLocalStorage(context, {
    "desktop-token": token,
    view: "week",
    "capture-hint": "1",
    ...prefs,
  });
  await page.goto(cloud.url);
  await page.waitForSelector(".time-grid .day-log-mark");
  return { page, token, errors };
}

async function api<T>(token: string, method: string, path: string, body?: unknown): Promise<T> {
  const reply = await fetch(cloud.url + path, {
    method,
    headers: { Authorization: `Bearer ${token}`, "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!reply.ok) throw new Error(`${method} ${path}: ${reply.status}`);
  return (await reply.json()) as T;
}

const mark = (page: Page, date: string) =>
  page.locator(`.time-grid .day-log-mark[data-date="${date}"]`);

async function dayOf(token: string, date: string) {
  const { annotations } = await api<{
    annotations: { mood: number | null; note: string | null }[];
  }>(token, "GET", `/api/annotations?start=${date}&days=1`);
  return annotations[0] ?? null;
}

describe("day log", () => {
  it("a mood by key and a note stay after a reload; yesterday is wrapped from the nudge", async () => {
    const { page, token, errors } = await signedIn("2026-03-04T10:00:00Z");
    // Yesterday starts unwrapped.
    await api(token, "PUT", "/api/annotations", { date: "2026-03-03", mood: null, note: null });
    await page.reload();
    await page.waitForSelector(".time-grid .day-log-mark");
    expect(await mark(page, "2026-03-04").textContent()).toBe("☺︎");
    expect(await mark(page, "2026-03-05").count()).toBe(0);

    await page.keyboard.press("j");
    const popover = page.locator(".day-log-popover");
    await popover.waitFor();
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.className))
      .toBe("day-log-note");
    await page.keyboard.press("4");
    expect(await popover.locator(".day-log-face.selected").getAttribute("aria-label")).toBe("Good");
    // With a mood chosen, digits type into the note.
    await page.keyboard.type("Shipped 2 fixes");
    await page.keyboard.press("Escape");
    await popover.waitFor({ state: "detached" });
    // The mark follows once the save is stored.
    await expect.poll(() => mark(page, "2026-03-04").textContent()).toBe("🙂");
    await expect.poll(() => mark(page, "2026-03-04").getAttribute("class")).toContain("has-entry");
    await expect
      .poll(() => dayOf(token, "2026-03-04"))
      .toEqual({
        date: "2026-03-04",
        mood: 4,
        note: "Shipped 2 fixes",
      });

    await page.reload();
    await page.waitForSelector(".time-grid .day-log-mark");
    await expect.poll(() => mark(page, "2026-03-04").textContent()).toBe("🙂");

    await page.keyboard.press("j");
    await popover.waitFor();
    await popover.getByText("Yesterday isn't wrapped; ← to switch").click();
    await expect
      .poll(() => page.locator(".day-log-popover").getAttribute("aria-label"))
      .toBe("Day log for 2026-03-03");
    await page.locator(".day-log-popover .day-log-face[aria-label='Fine']").click();
    await page.keyboard.press("Escape");
    await expect.poll(() => mark(page, "2026-03-03").textContent()).toBe("😐");
    await expect.poll(() => dayOf(token, "2026-03-03")).toMatchObject({ mood: 3, note: null });
    expect(errors).toEqual([]);
  });

  it("a refused save shows the toast and brings the day back", async () => {
    const { page, token } = await signedIn("2026-03-04T10:00:00Z");
    expect(await mark(page, "2026-03-03").textContent()).toBe("🙂");
    await cloud.hook("faults", { method: "PUT", path: "/api/annotations", status: 500, times: 1 });
    await mark(page, "2026-03-03").click();
    await page.locator(".day-log-popover .day-log-face[aria-label='Rough']").click();
    await page.locator(".toast-text", { hasText: "Couldn't save the day log; reverted" }).waitFor();
    await expect.poll(() => mark(page, "2026-03-03").textContent()).toBe("🙂");
    expect(await dayOf(token, "2026-03-03")).toMatchObject({ mood: 4 });
  });
});

describe("day log in two windows", () => {
  const NOW = "2026-03-04T10:00:00Z";
  const DAY = "2026-03-04";

  /** Another window of the same user, once its live-sync socket is open. */
  async function window(token: string): Promise<{ page: Page; errors: string[] }> {
    const { page, context, errors } = await suite.open({ timezoneId: "UTC" });
    await page.clock.setFixedTime(new Date(NOW));
    await seedLocalStorage(context, { "desktop-token": token, view: "week", "capture-hint": "1" });
    const socket = await watchSocketOpen(page);
    await page.goto(cloud.url);
    await page.waitForSelector(".time-grid .day-log-mark");
    await socket.opened;
    return { page, errors };
  }
  const popover = (page: Page) => page.locator(".day-log-popover");
  const selected = (page: Page) =>
    popover(page).locator(".day-log-face.selected").getAttribute("aria-label");

  it("a change made in one window reaches the other's open day log, and its save keeps it", async () => {
    await cloud.hook("clock", { now: NOW, frozen: false });
    await cloud.hook("seed", { fixture: "demo" });
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    await api(token, "PUT", "/api/annotations", { date: DAY, mood: 2, note: null });
    const a = await window(token);
    const b = await window(token);

    // Window A opens the day with its old mood; window B sets Great meanwhile.
    await mark(a.page, DAY).click();
    expect(await selected(a.page)).toBe("Off");
    await mark(b.page, DAY).click();
    await popover(b.page).locator(".day-log-face[aria-label='Great']").click();
    await b.page.keyboard.press("Escape");
    await expect.poll(() => dayOf(token, DAY)).toMatchObject({ mood: 5 });
    // A's open popover takes the stored mood; its note saves with it.
    await expect.poll(() => selected(a.page)).toBe("Great");
    await popover(a.page).locator(".day-log-note").fill("Quiet day");
    await a.page.keyboard.press("Escape");
    await expect.poll(() => dayOf(token, DAY)).toEqual({ date: DAY, mood: 5, note: "Quiet day" });

    // The other way round: A's untouched note takes B's, and A's mood saves with it.
    await mark(a.page, DAY).click();
    await expect
      .poll(() => popover(a.page).locator(".day-log-note").inputValue())
      .toBe("Quiet day");
    await expect.poll(() => mark(b.page, DAY).textContent()).toBe("😄");
    await mark(b.page, DAY).click();
    await popover(b.page).locator(".day-log-note").fill("Long day");
    await b.page.keyboard.press("Escape");
    await expect.poll(() => dayOf(token, DAY)).toMatchObject({ note: "Long day" });
    await expect.poll(() => popover(a.page).locator(".day-log-note").inputValue()).toBe("Long day");
    await popover(a.page).locator(".day-log-face[aria-label='Fine']").click();
    await expect.poll(() => dayOf(token, DAY)).toEqual({ date: DAY, mood: 3, note: "Long day" });
    await a.page.keyboard.press("Escape");
    await popover(a.page).waitFor({ state: "detached" });
    expect(await dayOf(token, DAY)).toEqual({ date: DAY, mood: 3, note: "Long day" });
    expect([...a.errors, ...b.errors]).toEqual([]);
  });
});

describe("palette badges", () => {
  const badged = (page: Page) =>
    page.evaluate(() =>
      [...document.querySelectorAll(".palette-option")]
        .filter((o) => o.querySelector(".palette-badge"))
        .map((o) => o.querySelector(".palette-title")?.firstChild?.textContent ?? ""),
    );
  const seen = (page: Page) =>
    page.evaluate(() => JSON.parse(localStorage.getItem("cmd-seen") ?? "[]") as string[]);

  it("opening the day log and the weekly review by their keys counts them as seen", async () => {
    const { page, errors } = await signedIn("2026-03-08T12:00:00Z");
    await page.keyboard.press("Control+k");
    await page.locator(".palette-input").waitFor();
    expect(await badged(page)).toEqual(expect.arrayContaining(["Wrap the day", "Wrap the week"]));
    await page.keyboard.press("Escape");
    await page.locator(".palette-input").waitFor({ state: "detached" });

    await page.keyboard.press("Shift+J");
    await page.locator(".review-modal").waitFor();
    await expect.poll(() => seen(page)).toEqual(["weekly-review"]);
    await page.keyboard.press("Escape");
    await page.locator(".review-modal").waitFor({ state: "detached" });
    await page.keyboard.press("j");
    await page.locator(".day-log-popover").waitFor();
    await expect.poll(() => seen(page)).toEqual(["weekly-review", "day-log"]);
    await page.keyboard.press("Escape");
    await page.locator(".day-log-popover").waitFor({ state: "detached" });

    // The badges stay gone in this page and after a reload.
    for (const reload of [false, true]) {
      if (reload) {
        await page.reload();
        await page.waitForSelector(".time-grid .day-log-mark");
      }
      await page.keyboard.press("Control+k");
      await page.locator(".palette-input").waitFor();
      const left = await badged(page);
      expect(left).not.toContain("Wrap the day");
      expect(left).not.toContain("Wrap the week");
      await page.keyboard.press("Escape");
      await page.locator(".palette-input").waitFor({ state: "detached" });
    }
    expect(errors).toEqual([]);
  });
});

describe("log chips", () => {
  it("a chip over an event leaves the event's title free to click", async () => {
    // Tuesday noon: the demo's "Clean the fridge" (26 hours ago) lands at
    // Monday 10:00, on top of "Design review".
    const { page } = await signedIn("2026-03-03T12:00:00Z");
    const chip = page.locator(".time-grid .log-chip", { hasText: "Clean the fridge" });
    const event = page.locator(".time-grid .timed-event", { hasText: "Design review" }).first();
    await chip.waitFor();
    await chip.scrollIntoViewIfNeeded();
    const c = (await chip.boundingBox())!;
    const e = (await event.boundingBox())!;
    // The fixture really does stack the two.
    expect(c.y).toBeGreaterThanOrEqual(e.y);
    expect(c.y + c.height).toBeLessThanOrEqual(e.y + e.height);

    await page.mouse.click(e.x + 6, c.y + c.height / 2);
    await page.locator(".event-popover").waitFor();
    expect(await page.locator(".event-popover").textContent()).toContain("Design review");
  });

  it("a chip at the bottom right of the grid keeps its card inside the window", async () => {
    // Late on Sunday: the demo's last completion (two hours ago) sits low in the
    // rightmost column.
    const { page } = await signedIn("2026-03-08T23:30:00Z");
    const chip = page.locator(".time-grid .log-chip", { hasText: "Pay the electricity bill" });
    await chip.waitFor();
    await chip.evaluate((el) => el.scrollIntoView({ block: "end" }));
    const box = (await chip.boundingBox())!;
    const win = await page.evaluate(() => ({ width: innerWidth, height: innerHeight }));
    expect(box.x + box.width).toBeGreaterThan(win.width - 200);
    expect(box.y + box.height).toBeGreaterThan(win.height - 120);

    await chip.hover();
    const card = page.locator(".log-card");
    await card.waitFor();
    await expect.poll(() => card.evaluate((el) => getComputedStyle(el).visibility)).toBe("visible");
    const r = await card.evaluate((el) => el.getBoundingClientRect().toJSON() as DOMRect);
    expect(r.left).toBeGreaterThanOrEqual(8);
    expect(r.top).toBeGreaterThanOrEqual(8);
    expect(r.right).toBeLessThanOrEqual(win.width - 8);
    expect(r.bottom).toBeLessThanOrEqual(win.height - 8);
    // Above the chip, since below it would leave the window.
    expect(r.bottom).toBeLessThanOrEqual(box.y);
    expect(await card.textContent()).toContain("Google Tasks");

    // Scrolling hides it.
    await page.mouse.wheel(0, -200);
    await card.waitFor({ state: "detached" });
  });
});

describe("weekly review", () => {
  it("consent brings a narrative; a changed mood makes it stale; a week note wraps the week", async () => {
    // Sunday: the review offers this week.
    const { page, token } = await signedIn("2026-03-08T12:00:00Z");
    await page.keyboard.press("Shift+J");
    // Sunday with the week unreviewed: the chip shows a hollow "pending" ring.
    await page.locator(".week-chip .week-chip-dot.pending").waitFor();
    const modal = page.locator(".review-modal");
    await modal.waitFor();
    await modal.locator(".review-faces").waitFor();
    await modal
      .getByText("Your week's events and notes are sent to the AI service", { exact: false })
      .waitFor();
    await modal.getByRole("button", { name: "Turn on" }).click();
    const text = modal.locator(".review-narrative-text");
    await text.waitFor();
    expect(await text.textContent()).toMatch(/this week/);
    const settings = await api<{ aiReviewConsent?: boolean }>(token, "GET", "/api/settings");
    expect(settings.aiReviewConsent).toBe(true);

    // Another device changes a mood of the week: the narrative reads as stale.
    await page.keyboard.press("Escape");
    await modal.waitFor({ state: "detached" });
    await api(token, "PUT", "/api/annotations", { date: "2026-03-06", mood: 1, note: null });
    await page.keyboard.press("Shift+J");
    await modal.getByRole("button", { name: "Week changed · Regenerate" }).click();
    await modal
      .getByRole("button", { name: "Week changed · Regenerate" })
      .waitFor({ state: "detached" });
    await text.waitFor();

    // The week note fills the chain's last dot and the month's week mark.
    const last = modal.locator(".review-chain-dot").last();
    expect(await last.getAttribute("class")).not.toContain("is-filled");
    await modal.locator(".review-note").fill("A good week. Rested on Sunday.");
    await modal.locator(".review-note").press("Control+Enter");
    await modal.waitFor({ state: "detached" });
    await expect
      .poll(() =>
        api<{ annotations: unknown[] }>(
          token,
          "GET",
          "/api/annotations?start=2026-03-02&days=1&kind=week",
        ),
      )
      .toEqual({
        annotations: [
          { date: "2026-03-02", kind: "week", mood: null, note: "A good week. Rested on Sunday." },
        ],
      });
    await page.keyboard.press("Shift+J");
    await modal.locator(".review-chain-dot.is-current.is-filled").waitFor();
    await page.keyboard.press("Escape");
    await page.locator(".week-chip .week-chip-dot.done").waitFor();
    await page.keyboard.press("m");
    await page.locator(".week-mark.has-entry").first().waitFor();
  });

  it("with the AI service down the panel says so without a toast", async () => {
    const { page, token } = await signedIn("2026-03-08T12:00:00Z");
    await api(token, "PUT", "/api/settings", { aiReviewConsent: true });
    await cloud.hook("knobs", { aiAvailable: false });
    await page.reload();
    await page.waitForSelector(".time-grid .day-log-mark");
    await page.keyboard.press("Shift+J");
    const modal = page.locator(".review-modal");
    await modal.getByRole("button", { name: "Generate" }).click();
    await modal.getByText("AI narrative unavailable.").waitFor();
    expect(await page.locator(".toast").count()).toBe(0);
  });

  it("writes the narrative in Japanese", async () => {
    const { page, token } = await signedIn("2026-03-08T12:00:00Z", { lang: "ja" });
    await api(token, "PUT", "/api/settings", { aiReviewConsent: true });
    await page.reload();
    await page.waitForSelector(".time-grid .day-log-mark");
    await page.keyboard.press("Shift+J");
    const modal = page.locator(".review-modal");
    await modal.locator(".review-generate").click();
    const text = modal.locator(".review-narrative-text");
    await text.waitFor();
    expect(await text.textContent()).toMatch(/^今週/);
  });
});
