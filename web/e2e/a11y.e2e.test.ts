// axe-core over every screen of the client, against a real ferrowin-cloud with
// the demo data, in light and dark and in English and Japanese: sign-in, the
// week, day, month and year views, the popover, the form with its repeat and
// time menus open, the palette, every settings tab, the tasks rail, the day log
// and the weekly review. A failure lists each serious or critical violation by
// rule, with the screen and the first elements it names.
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();
const AXE_SOURCE = readFileSync(
  createRequire(import.meta.url).resolve("axe-core/axe.min.js"),
  "utf8",
);

interface Violation {
  id: string;
  impact: string | null;
  help: string;
  nodes: { target: string[]; failureSummary?: string }[];
}

/** The serious and critical violations axe finds on the page as it stands. */
async function violations(page: Page): Promise<Violation[]> {
  if (!(await page.evaluate(() => "axe" in window)))
    await page.addScriptTag({ content: AXE_SOURCE });
  const found = await page.evaluate(async () => {
    const axe = (
      window as unknown as { axe: { run(o: object): Promise<{ violations: Violation[] }> } }
    ).axe;
    const result = await axe.run({ resultTypes: ["violations"] });
    return result.violations;
  });
  return found.filter((v) => v.impact === "serious" || v.impact === "critical");
}

function report(found: Map<string, Violation[]>): string {
  // By rule, then by element, with the screens it was found on.
  const byRule = new Map<string, Map<string, string[]>>();
  for (const [screen, list] of found)
    for (const v of list) {
      const rule = `${v.id} (${v.impact}): ${v.help}`;
      const nodes = byRule.get(rule) ?? new Map<string, string[]>();
      for (const node of v.nodes) {
        const why = node.failureSummary?.split("\n")[1]?.trim() ?? "";
        const where = `${node.target.join(" ")}${why ? ` (${why})` : ""}`;
        nodes.set(where, [...(nodes.get(where) ?? []), screen]);
      }
      byRule.set(rule, nodes);
    }
  return [...byRule]
    .map(
      ([rule, nodes]) =>
        `${rule}\n${[...nodes]
          .slice(0, 12)
          .map(
            ([where, screens]) =>
              `  ${where} on ${screens.slice(0, 3).join(", ")}${screens.length > 3 ? ", …" : ""}`,
          )
          .join("\n")}`,
    )
    .join("\n");
}

type Step = (page: Page) => Promise<void>;

const key =
  (k: string, selector: string): Step =>
  async (page) => {
    await page.keyboard.press(k);
    await page.waitForSelector(selector);
  };
const escape =
  (selector: string): Step =>
  async (page) => {
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(selector).count()).toBe(0);
  };

/** Each screen: how to reach it from the week view, and how to leave it again. */
const SCREENS: { name: string; open: Step; close: Step }[] = [
  { name: "week", open: async () => {}, close: async () => {} },
  { name: "day", open: key("d", ".time-grid.days-1"), close: key("w", ".time-grid.days-7") },
  { name: "month", open: key("m", ".month-view"), close: key("w", ".time-grid.days-7") },
  { name: "year", open: key("y", ".year-view"), close: key("w", ".time-grid.days-7") },
  {
    name: "popover",
    open: async (page) => {
      await page.locator(".time-grid .timed-event").first().focus();
      await page.keyboard.press("Enter");
      await page.waitForSelector(".event-popover");
    },
    close: escape(".event-popover"),
  },
  {
    name: "form, repeat and time menus open",
    open: async (page) => {
      await page.keyboard.press("c");
      await page.waitForSelector(".event-modal");
      await page.locator(".form-repeat select").first().selectOption("custom");
      await page.locator(".form-time-summary").click();
      await page.waitForSelector(".form-time-popover");
    },
    close: async (page) => {
      await page.keyboard.press("Escape");
      if (await page.locator(".event-modal").count()) await page.keyboard.press("Escape");
      await expect.poll(() => page.locator(".event-modal").count()).toBe(0);
    },
  },
  { name: "palette", open: key("Control+k", ".quickadd-panel"), close: escape(".quickadd-panel") },
  ...["accounts", "connections", "timezones", "premium", "shortcuts", "about"].map((tab) => ({
    name: `settings: ${tab}`,
    open: async (page: Page) => {
      await page.keyboard.press("s");
      await page.locator(`.settings-tab[data-tab="${tab}"]`).click();
      await page.waitForSelector(`.settings-tab.active[data-tab="${tab}"]`);
    },
    close: escape(".settings-modal"),
  })),
  {
    name: "tasks rail",
    open: async (page) => {
      if (!(await page.locator(".tasks-rail-body").count())) await page.keyboard.press("l");
      await page.waitForSelector(".tasks-rail-body");
    },
    close: async () => {},
  },
  { name: "day log", open: key("j", ".day-log-popover"), close: escape(".day-log-popover") },
  { name: "weekly review", open: key("Shift+J", ".review-modal"), close: escape(".review-modal") },
];

const CASES = (["en", "ja"] as const).flatMap((lang) =>
  (["light", "dark"] as const).map((theme) => ({ lang, theme })),
);

describe("accessibility checks by axe-core", () => {
  it.each(CASES)("finds no serious violation in $lang, $theme", async ({ lang, theme }) => {
    const found = new Map<string, Violation[]>();
    const note = (screen: string, list: Violation[]) => {
      if (list.length) found.set(screen, list);
    };

    // Signed out: the sign-in screen.
    {
      const { page, context } = await suite.open({ timezoneId: "UTC" });
      await seedLocalStorage(context, { lang, theme });
      await page.goto(cloud.url);
      await page.waitForSelector(".signin, .session-screen, button");
      note("sign-in", await violations(page));
      await context.close();
    }

    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const { page, context } = await suite.open({ timezoneId: "UTC" });
    await seedLocalStorage(context, {
      "desktop-token": token,
      lang,
      theme,
      view: "week",
      "capture-hint": "1",
    });
    await page.goto(cloud.url);
    await page.waitForSelector(".time-grid .timed-event");
    for (const screen of SCREENS) {
      await screen.open(page);
      note(screen.name, await violations(page));
      await screen.close(page);
    }
    expect(found.size, `serious or critical violations:\n${report(found)}`).toBe(0);
  });

  // 640 px wide is also what 200% zoom leaves of a 1280 px window.
  it("keeps every control within reach at 640 px wide", async () => {
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const { page, context } = await suite.open({
      timezoneId: "UTC",
      viewport: { width: 640, height: 720 },
    });
    await seedLocalStorage(context, { "desktop-token": token, view: "week", "capture-hint": "1" });
    await page.goto(cloud.url);
    await page.waitForSelector(".time-grid .timed-event");
    const outOfReach = () =>
      page.evaluate(() => {
        const width = document.documentElement.clientWidth;
        const controls = document.querySelectorAll<HTMLElement>(
          "button, a[href], input, select, textarea, [tabindex='0']",
        );
        return [...controls]
          .filter((el) => el.getClientRects().length > 0 && !el.closest("[aria-hidden='true']"))
          .filter((el) => {
            const r = el.getBoundingClientRect();
            return r.width > 0 && (r.left < -1 || r.right > width + 1);
          })
          .map((el) => el.getAttribute("aria-label") ?? el.textContent?.trim().slice(0, 30) ?? "");
      });
    const sideways = () =>
      page.evaluate(
        () => document.documentElement.scrollWidth > document.documentElement.clientWidth,
      );
    expect(await outOfReach()).toEqual([]);
    expect(await sideways()).toBe(false);
    for (const [open, selector] of [
      ["s", ".settings-modal"],
      ["Control+k", ".quickadd-panel"],
      ["c", ".event-modal"],
    ] as const) {
      await page.keyboard.press(open);
      await page.waitForSelector(selector);
      expect(await outOfReach(), selector).toEqual([]);
      await page.keyboard.press("Escape");
      await expect.poll(() => page.locator(selector).count()).toBe(0);
    }
  });
});
