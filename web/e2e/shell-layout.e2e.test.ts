// The main layout's own mechanics in the real client: resizing the sidebar,
// the rail's width limit, the floating sidebar and the calendar list order.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { installClock, queuedTasksRun, seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

async function openLayout(
  preferences: Record<string, string> = {},
  viewport = { width: 1280, height: 840 },
  beforeLoad: (page: Page) => Promise<void> = async () => undefined,
): Promise<Page> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context } = await suite.open({ viewport });
  await seedLocalStorage(context, { "desktop-token": token, ...preferences });
  await beforeLoad(page);
  await page.goto(cloud.url);
  await page.waitForSelector(".app .main .topbar");
  return page;
}

const width = (page: Page, selector: string) =>
  page.locator(selector).evaluate((el) => Math.round(el.getBoundingClientRect().width));

async function dragHandle(page: Page, selector: string, toX: number) {
  const box = await page.locator(selector).boundingBox();
  if (!box) throw new Error(`${selector} is not on screen`);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(toX, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
}

type Box = { x: number; width: number };
const box = (page: Page, selector: string): Promise<Box> =>
  page.locator(selector).evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { x: Math.round(r.x), width: Math.round(r.width) };
  });

describe.each([820, 1280])("columns at %i px", (viewportWidth) => {
  const viewport = { width: viewportWidth, height: 760 };

  it("keeps the main column's width with the sidebar hidden, shown and beside the rail", async () => {
    const page = await openLayout({}, viewport);
    const sidebar = await box(page, ".sidebar");
    expect(sidebar).toEqual({ x: 0, width: 240 });
    expect(await box(page, ".main")).toEqual({ x: 240, width: viewportWidth - 240 });

    await page.keyboard.press("[");
    await page.waitForSelector(".sidebar", { state: "detached" });
    expect(await box(page, ".main")).toEqual({ x: 0, width: viewportWidth });
    // The closed sidebar is remembered, and the next start lays out the same.
    await page.reload();
    await page.waitForSelector(".app.sidebar-hidden .main .topbar");
    expect(await box(page, ".main")).toEqual({ x: 0, width: viewportWidth });

    await page.keyboard.press("l");
    await page.waitForSelector(".tasks-rail");
    const railAlone = await box(page, ".tasks-rail");
    expect(railAlone.width).toBe(Math.min(320, viewportWidth - 360));
    expect(await box(page, ".main")).toEqual({ x: 0, width: viewportWidth - railAlone.width });
    expect(railAlone.x).toBe(viewportWidth - railAlone.width);

    await page.keyboard.press("[");
    await page.waitForSelector(".sidebar");
    const rail = await box(page, ".tasks-rail");
    expect(rail.width).toBe(Math.min(320, viewportWidth - 240 - 360));
    const main = await box(page, ".main");
    expect(main).toEqual({ x: 240, width: viewportWidth - 240 - rail.width });
    expect(main.width).toBeGreaterThanOrEqual(360);
    expect(rail.x).toBe(main.x + main.width);
  });
});

describe("keys while the palette is open", () => {
  it("are the palette's until it closes, then the view keys and Escape work again", async () => {
    const page = await openLayout({ "tasks-open": "1", view: "week" });
    await page.waitForSelector(".tasks-rail");
    await page.keyboard.press("/");
    await page.waitForSelector(".quickadd-panel");
    await page.keyboard.press("d");
    expect(await page.locator(".calendar-view.view-day").count()).toBe(0);
    await page.keyboard.press("Escape");
    await page.waitForSelector(".quickadd-panel", { state: "detached" });
    await page.keyboard.press("d");
    await page.waitForSelector(".calendar-view.view-day");
    await page.keyboard.press("Control+k");
    await page.waitForSelector(".quickadd-panel");
    await page.keyboard.press("Control+k");
    await page.waitForSelector(".quickadd-panel", { state: "detached" });
    await page.keyboard.press("m");
    await page.waitForSelector(".calendar-view.view-month");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".tasks-rail", { state: "detached" });

    await page.keyboard.press("?");
    const help = page.getByRole("dialog", { name: "Keyboard shortcuts" });
    await help.waitFor();
    const listed = await help.locator(".shortcut-list li").allTextContents();
    expect(listed.some((text) => text.includes("Quick actions"))).toBe(true);
    expect(listed.some((text) => text.includes("Day · Week · Month · Year"))).toBe(true);
    await page.keyboard.press("Escape");
    await help.waitFor({ state: "detached" });
  });
});

describe("main layout", () => {
  it("clamps the sidebar while dragging and stores what it shows", async () => {
    const page = await openLayout();
    await dragHandle(page, ".sidebar-resizer", 50);
    expect(await width(page, ".sidebar")).toBe(200);
    expect(await page.evaluate(() => localStorage.getItem("sidebar-width"))).toBe("200");
    await dragHandle(page, ".sidebar-resizer", 600);
    expect(await width(page, ".sidebar")).toBe(400);
    expect(await page.evaluate(() => localStorage.getItem("sidebar-width"))).toBe("400");
    await page.locator(".sidebar-resizer").dblclick();
    expect(await width(page, ".sidebar")).toBe(240);
    expect(await page.evaluate(() => localStorage.getItem("sidebar-width"))).toBe("240");
  });

  it("never lets the tasks rail squeeze the main column below 360 px", async () => {
    const page = await openLayout(
      { "sidebar-width": "400", "tasks-width": "400", "tasks-open": "1" },
      { width: 900, height: 700 },
    );
    await page.waitForSelector(".tasks-rail");
    expect(await width(page, ".tasks-rail")).toBe(140);
    await page.keyboard.press("l");
    await page.waitForSelector(".tasks-rail", { state: "detached" });
    expect(await page.evaluate(() => localStorage.getItem("tasks-open"))).toBe("0");
  });

  it("peeks the sidebar from the left edge, but not over an open overlay", async () => {
    // The peek waits out a short hover on a timer, which the test runs on.
    const page = await openLayout({}, undefined, installClock);
    await page.keyboard.press("[");
    await page.waitForSelector(".sidebar", { state: "detached" });
    expect(await page.evaluate(() => localStorage.getItem("sidebar"))).toBe("closed");

    // At the height of the grid's now chip, which once covered the strip.
    const chip = await page.locator(".now-chip").boundingBox();
    const y = chip ? chip.y + chip.height / 2 : 400;
    await page.mouse.move(700, y);
    await page.mouse.move(3, y, { steps: 4 });
    await page.waitForSelector(".sidebar-peek");
    await page.mouse.move(700, 400);
    await page.waitForSelector(".sidebar-peek", { state: "detached" });

    await page.keyboard.press("?");
    await page.waitForSelector(".shortcuts-help");
    await page.mouse.move(3, 300);
    // Well past the hover's wait: its timer has run and found the overlay, and
    // any render it asked for is done.
    await page.clock.runFor(1_000);
    await queuedTasksRun(page);
    expect(await page.locator(".sidebar-peek").count()).toBe(0);
    await page.keyboard.press("Escape");
    await page.waitForSelector(".shortcuts-help", { state: "detached" });
    // The pointer never left the strip: moving along it asks again.
    await page.mouse.move(4, 320);
    await page.waitForSelector(".sidebar-peek");
  });

  it("moves a hidden calendar below the visible ones and drops its informational switch", async () => {
    const page = await openLayout();
    const group = page
      .locator(".calendar-group")
      .filter({ has: page.locator(".calendar-info") })
      .first();
    const first = group.locator(".calendar-item").first();
    const id = await first.getAttribute("data-calendar-id");
    await first.locator(".calendar-toggle").click();
    const moved = group.locator(`.calendar-item[data-calendar-id="${id}"]`);
    await expect.poll(() => moved.getAttribute("class")).toContain("hidden");
    expect(await moved.locator(".calendar-info").count()).toBe(0);
    const ids = await group
      .locator(".calendar-item")
      .evaluateAll((els) =>
        els.map((el) => [el.getAttribute("data-calendar-id"), el.classList.contains("hidden")]),
      );
    const firstHidden = ids.findIndex(([, hidden]) => hidden);
    expect(ids.slice(firstHidden).every(([, hidden]) => hidden)).toBe(true);
    expect(ids.map(([calendar]) => calendar)).toContain(id);
  });
});
