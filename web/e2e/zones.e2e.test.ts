// The zone tools in the built client against a real ferrowin-cloud: the display-zone
// override from the grid's primary label, from the palette, and back with Escape;
// the zone settings (add, relabel, drag to reorder, set primary) and the grid's
// hour columns following them.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

interface StoredZones {
  primaryTz: string | null;
  gutters: { zone: string; label?: string }[];
}

const suite = setupBrowser();
const cloud = demoCloudForFile();

async function signedIn(
  language: "en" | "ja" = "en",
): Promise<{ page: Page; errors: string[]; token: string }> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context, errors } = await suite.open({ timezoneId: "Europe/London" });
  await seedLocalStorage(context, {
    "desktop-token": token,
    lang: language,
    view: "week",
    "capture-hint": "1",
  });
  await page.goto(cloud.url);
  await page.waitForSelector("[data-event-id]");
  return { page, errors, token };
}

/** The extra hour columns of the grid, left to right, without the primary label. */
const gridGutters = (page: Page) =>
  page.locator(".tz-label:not(.primary)").evaluateAll((els) => els.map((e) => e.textContent));

describe("zone override", () => {
  it("views the week on New York's clock and Escape brings it back", async () => {
    const { page, errors } = await signedIn();
    const primary = page.locator(".tz-label.primary");
    const before = await primary.textContent();
    await primary.click();
    const picker = page.locator(".tz-override-picker");
    await picker.waitFor();
    expect(await picker.getAttribute("class")).not.toContain("centered");
    await page.keyboard.type("New York");
    // The city table arrives lazily; once it is in, the city leads the zone.
    await expect
      .poll(() => picker.locator(".tz-result").first().textContent())
      .toContain("New York City");
    await picker.locator(".tz-result").first().click();
    await page.locator(".tz-override-strip").waitFor();
    expect(await page.locator(".tz-override-strip").textContent()).toContain("Viewing in New York");
    // The strip is a row of the main column, between the top bar and the stage.
    expect(await page.locator("main.main > .tz-override-strip").count()).toBe(1);
    const [bar, strip, stage] = await Promise.all(
      [".topbar", ".tz-override-strip", ".stage"].map((s) => page.locator(s).boundingBox()),
    );
    expect(strip!.y).toBeGreaterThanOrEqual(bar!.y + bar!.height);
    expect(strip!.y + strip!.height).toBeLessThanOrEqual(stage!.y);
    // The user's own zone stays visible as a temporary column.
    expect(await page.locator(".tz-label-temp").textContent()).toBe(before);
    expect(await primary.textContent()).not.toBe(before);
    expect(
      await page.evaluate(() => JSON.parse(localStorage.getItem("tz-override") ?? "null")),
    ).toEqual({ tz: "America/New_York", city: "New York City" });

    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".tz-override-strip").count()).toBe(0);
    expect(await page.locator(".tz-label-temp").count()).toBe(0);
    expect(await primary.textContent()).toBe(before);
    expect(errors).toEqual([]);
  });

  it("opens the picker centred from the palette and offers the way back", async () => {
    const { page } = await signedIn("ja");
    await page.keyboard.press("Control+k");
    await page.keyboard.type("タイムゾーン");
    await page.keyboard.press("Enter");
    const picker = page.locator(".tz-override-picker.centered");
    await picker.waitFor();
    await page.keyboard.type("Tokyo");
    await picker.locator(".tz-result").first().click();
    await page.locator(".tz-override-strip").waitFor();

    await page.keyboard.press("Control+k");
    await page.keyboard.type("戻る");
    expect(await page.locator("[role=option]").first().textContent()).toContain("自分の時刻に戻る");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".tz-override-strip").count()).toBe(0);
  });
});

describe("zone settings", () => {
  it("adds, relabels, reorders by dragging and sets a primary zone, and the grid follows", async () => {
    const { page, errors, token } = await signedIn();
    const stored = async () => {
      const reply = await fetch(`${cloud.url}/api/settings`, {
        headers: { authorization: `Bearer ${token}` },
      });
      return (await reply.json()) as StoredZones;
    };
    expect(await gridGutters(page)).toEqual([]);
    const primaryBefore = await page.locator(".tz-label.primary").textContent();

    await page.keyboard.press("s");
    await page.locator('.settings-tab[data-tab="timezones"]').click();
    const section = page.locator(".tz-settings");
    await section.waitFor();
    expect(await section.locator(".tz-primary-row").textContent()).toContain(
      "Follows your browser",
    );

    const search = section.locator(".tz-search");
    const add = async (query: string, city: string) => {
      await search.fill(query);
      const result = section.locator(".tz-result", { hasText: city }).first();
      await result.waitFor();
      await result.click();
      await expect.poll(() => search.inputValue()).toBe("");
    };
    await add("New York", "New York City");
    await add("Kolkata", "Kolkata");
    const rows = section.locator(".tz-extra-list .tz-row");
    await expect.poll(() => rows.count()).toBe(2);
    expect(await section.locator("h4").nth(1).textContent()).toContain("2/3");
    await expect
      .poll(async () => (await stored()).gutters.map((g) => g.zone))
      .toEqual(["America/New_York", "Asia/Kolkata"]);
    // The grid shows the first extra zone nearest the hours.
    const labels = () =>
      rows
        .locator(".tz-label-input")
        .evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value));
    await expect.poll(() => gridGutters(page)).toEqual([...(await labels())].reverse());

    // A label takes at most 8 characters and is saved as it is typed.
    const nyLabel = section.getByLabel("Label for America/New_York");
    await nyLabel.selectText();
    await page.keyboard.type("Big Apple office");
    expect(await nyLabel.inputValue()).toBe("Big Appl");
    await expect
      .poll(async () => (await stored()).gutters.find((g) => g.zone === "America/New_York")?.label)
      .toBe("Big Appl");
    await expect.poll(() => gridGutters(page)).toContain("Big Appl");

    // Drag New York's handle to the lower half of Kolkata's row.
    const handle = section.getByLabel("Reorder America/New_York");
    await rows.nth(1).scrollIntoViewIfNeeded();
    await handle.hover();
    // Measured after the hover, which may have scrolled the dialog.
    const target = (await rows.nth(1).boundingBox())!;
    await page.mouse.down();
    await page.mouse.move(target.x + target.width / 2, target.y + target.height * 0.6, {
      steps: 8,
    });
    await page.mouse.move(target.x + target.width / 2, target.y + target.height * 0.75, {
      steps: 4,
    });
    await page.mouse.up();
    await expect
      .poll(async () => (await stored()).gutters.map((g) => g.zone))
      .toEqual(["Asia/Kolkata", "America/New_York"]);
    expect(await labels()).toEqual([expect.any(String), "Big Appl"]);
    await expect.poll(() => gridGutters(page)).toEqual([...(await labels())].reverse());

    // Kolkata becomes primary: it leaves the extra zones and the former primary
    // (the browser's zone) takes the first place among them.
    await search.fill("Kolkata");
    await section
      .locator(".tz-result-row", { hasText: "Kolkata" })
      .first()
      .getByRole("button", { name: "Set primary" })
      .click();
    await expect
      .poll(async () => {
        const s = await stored();
        return [s.primaryTz, s.gutters.map((g) => g.zone)];
      })
      .toEqual(["Asia/Kolkata", ["Europe/London", "America/New_York"]]);
    expect(await section.locator(".tz-primary-row").textContent()).toContain("Asia/Kolkata");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".settings-modal").count()).toBe(0);
    await expect.poll(() => gridGutters(page)).toEqual(["Big Appl", primaryBefore]);
    expect(await page.locator(".tz-label.primary").textContent()).not.toBe(primaryBefore);
    expect(errors).toEqual([]);
  });
});

describe("zone panels", () => {
  it("picks from the picker's list by keyboard", async () => {
    const { page, errors } = await signedIn();
    await page.locator(".tz-label.primary").click();
    const picker = page.locator(".tz-override-picker");
    const search = picker.getByRole("combobox", { name: "Search city, abbreviation, or offset…" });
    await expect.poll(() => search.evaluate((el) => el === document.activeElement)).toBe(true);
    await page.keyboard.type("New York");
    const list = picker.getByRole("listbox");
    const options = list.getByRole("option");
    await expect.poll(() => options.first().textContent()).toContain("New York City");
    await expect.poll(() => options.count()).toBeGreaterThan(1);
    const activeText = () =>
      search.evaluate((el) => {
        const id = el.getAttribute("aria-activedescendant");
        const option = id ? document.getElementById(id) : null;
        return option?.getAttribute("aria-selected") === "true" ? option.textContent : null;
      });
    const first = (await options.nth(0).textContent())!;
    const second = (await options.nth(1).textContent())!;
    expect(await activeText()).toBe(first);
    await page.keyboard.press("ArrowDown");
    expect(await activeText()).toBe(second);
    await page.keyboard.press("ArrowUp");
    expect(await activeText()).toBe(first);
    // Up from the first wraps to the last.
    await page.keyboard.press("ArrowUp");
    expect(await activeText()).toBe(await options.last().textContent());
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await page.locator(".tz-override-strip").waitFor();
    expect(await picker.count()).toBe(0);
    expect(await page.locator(".tz-override-strip").textContent()).toContain("New York");

    // Escape in a reopened picker closes it and keeps the override.
    await page.locator(".tz-label.primary").click();
    await picker.waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => picker.count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it("closes the picker and the promote panel on a press on the grid", async () => {
    const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
    const put = await fetch(`${cloud.url}/api/settings`, {
      method: "PUT",
      headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
      body: JSON.stringify({ gutters: [{ zone: "Asia/Tokyo", label: "Tokyo" }] }),
    });
    expect(put.ok).toBe(true);
    const { page } = await signedIn();
    // A press that starts a new event's span: on free hours of a day column.
    const pressOnGrid = async () => {
      const { x, y } = await page.evaluate(() => {
        for (const column of document.querySelectorAll(".day-column")) {
          const box = column.getBoundingClientRect();
          const x = box.x + box.width / 2;
          const free = (y: number) => {
            const hit = document.elementFromPoint(x, y);
            return hit?.closest(".day-column") === column && !hit.closest("[data-event-id]");
          };
          const top = Math.max(
            box.y,
            document.querySelector(".grid-scroll")!.getBoundingClientRect().y,
          );
          for (let y = top + 10; y + 50 < Math.min(box.bottom, innerHeight); y += 10) {
            if (free(y) && free(y + 40)) return { x, y };
          }
        }
        throw new Error("no free hours on screen");
      });
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x, y + 40, { steps: 4 });
      await page.mouse.up();
    };

    await page.locator(".tz-label.primary").click();
    await page.locator(".tz-override-picker").waitFor();
    await pressOnGrid();
    await expect.poll(() => page.locator(".tz-override-picker").count()).toBe(0);
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".event-modal").count()).toBe(0);

    await page.locator(".tz-label:not(.primary)", { hasText: "Tokyo" }).click();
    await page.locator(".tz-override-confirm").waitFor();
    await pressOnGrid();
    await expect.poll(() => page.locator(".tz-override-confirm").count()).toBe(0);
    expect(await page.locator(".tz-override-strip").count()).toBe(0);
  });
});
