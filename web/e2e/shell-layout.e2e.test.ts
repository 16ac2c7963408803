// The main layout's own mechanics in the real client: resizing the sidebar,
// the rail's width limit, the floating sidebar and the calendar list order.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

async function openLayout(
  preferences: Record<string, string> = {},
  viewport = { width: 1280, height: 840 },
): Promise<Page> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context } = await suite.open({ viewport });
  await seedLocalStorage(context, { "desktop-token": token, ...preferences });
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
    const page = await openLayout();
    await page.keyboard.press("[");
    await page.waitForSelector(".sidebar", { state: "detached" });
    expect(await page.evaluate(() => localStorage.getItem("sidebar"))).toBe("closed");

    await page.mouse.move(3, 400);
    await page.waitForSelector(".sidebar-peek");
    await page.mouse.move(700, 400);
    await page.waitForSelector(".sidebar-peek", { state: "detached" });

    await page.keyboard.press("?");
    await page.waitForSelector(".shortcuts-help");
    await page.mouse.move(3, 300);
    await page.waitForTimeout(400);
    expect(await page.locator(".sidebar-peek").count()).toBe(0);
    await page.keyboard.press("Escape");
    await page.waitForSelector(".shortcuts-help", { state: "detached" });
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
