// The command palette and quick add in the built client against a real
// ferrowin-cloud: typed capture, commands, screenshots read by the service, the
// refusal toasts, and a Japanese capture.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedLocalStorage, setupBrowser, steadyNow } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

async function signedIn(
  language: "en" | "ja" = "en",
  extra: Record<string, string> = {},
): Promise<{ page: Page; token: string; errors: string[] }> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context, errors } = await suite.open({ timezoneId: "Europe/London" });
  await seedLocalStorage(context, {
    "desktop-token": token,
    lang: language,
    view: "week",
    "capture-hint": "1",
    ...extra,
  });
  await page.goto(cloud.url);
  await page.waitForSelector("[data-event-id]");
  return { page, token, errors };
}

async function openPalette(page: Page): Promise<void> {
  await page.keyboard.press("Control+k");
  await page.waitForSelector(".quickadd-panel");
}

const optionTexts = (page: Page) => page.locator(".quickadd-panel [role=option]").allTextContents();

function londonDate(offsetDays: number): string {
  const parts = new Intl.DateTimeFormat("en-CA", {
    timeZone: "Europe/London",
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
  }).format(new Date(steadyNow().getTime() + offsetDays * 86_400_000));
  return parts;
}

/** Draws an invitation into a PNG inside the page and pastes it into the palette. */
async function pasteInvitation(page: Page, lines: string[]): Promise<void> {
  await page.evaluate(async (text) => {
    const canvas = document.createElement("canvas");
    canvas.width = 1200;
    canvas.height = 120 + text.length * 90;
    const ctx = canvas.getContext("2d")!;
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = "#000";
    ctx.font = "56px sans-serif";
    text.forEach((line, i) => ctx.fillText(line, 60, 110 + i * 90));
    const blob = await new Promise<Blob>((resolve) =>
      canvas.toBlob((b) => resolve(b!), "image/png"),
    );
    const data = new DataTransfer();
    data.items.add(new File([blob], "invite.png", { type: "image/png" }));
    const event = new ClipboardEvent("paste", {
      clipboardData: data,
      bubbles: true,
      cancelable: true,
    });
    document.querySelector(".palette-input")!.dispatchEvent(event);
  }, lines);
}

describe("quick add", () => {
  it("turns typed text into a filled form that saves", async () => {
    const { page, token, errors } = await signedIn();
    await page
      .getByRole("button", { name: /Capture anything/ })
      .first()
      .waitFor();
    await openPalette(page);
    await page.keyboard.type("Lunch with Hana tomorrow 12:30 at Marunouchi");
    expect((await optionTexts(page))[0]).toContain("Create event: “Lunch with Hana");
    await page.keyboard.press("Enter");
    const form = page.getByRole("dialog", { name: "Create event" });
    await form.waitFor();
    expect(await page.locator(".quickadd-panel").count()).toBe(0);
    expect(await form.getByLabel("Event title").inputValue()).toBe("Lunch");
    expect(await form.getByLabel("Add location").inputValue()).toBe("Marunouchi");
    await form.getByRole("button", { name: "Create" }).click();
    await expect.poll(() => page.locator(".event-modal").count()).toBe(0);

    const tomorrow = londonDate(1);
    const reply = await fetch(
      `${cloud.url}/api/events?start=${tomorrow}&days=1&tz=Europe%2FLondon`,
      { headers: { authorization: `Bearer ${token}` } },
    );
    const { events } = (await reply.json()) as {
      events: {
        title: string;
        startWall: string;
        location?: string;
        attendees?: { email?: string }[];
      }[];
    };
    const lunch = events.find((e) => e.title === "Lunch");
    expect(lunch?.startWall.slice(0, 16)).toBe(`${tomorrow}T12:30`);
    expect(lunch?.location).toBe("Marunouchi");
    expect(lunch?.attendees?.map((a) => a.email)).toContain("hana@partner.example");
    expect(errors).toEqual([]);
  });

  it("opens the form with the repeat the text named and creates the event with it", async () => {
    const { page, errors } = await signedIn();
    await openPalette(page);
    await page.keyboard.type("Gym every Monday 7am");
    await page.keyboard.press("Enter");
    const form = page.getByRole("dialog", { name: "Create event" });
    await form.waitFor();
    expect(await form.getByLabel("Event title").inputValue()).toBe("Gym");
    expect(await form.getByLabel("Repeats", { exact: true }).inputValue()).toBe("weekly");
    const sent = page.waitForRequest(
      (r) => r.method() === "POST" && new URL(r.url()).pathname === "/api/events",
    );
    await form.getByRole("button", { name: "Create" }).click();
    const body = (await sent).postDataJSON() as { recurrence?: string[]; start: string };
    expect(body.recurrence).toEqual(["RRULE:FREQ=WEEKLY;BYDAY=MO"]);
    await expect.poll(() => page.locator(".event-modal").count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it("lists commands for 'week', capture last, and runs one", async () => {
    const { page } = await signedIn();
    await openPalette(page);
    // Key caps read as this desktop's keyboard: Ctrl, never the Command glyph.
    const panel = (await page.locator(".quickadd-panel").textContent()) ?? "";
    expect(panel).toContain("Ctrl+V");
    expect(panel).not.toContain("⌘");
    await page.keyboard.type("week");
    const texts = await optionTexts(page);
    expect(texts.at(-1)).toContain("Create event: “week”");
    expect(texts.some((x) => x.startsWith("Week view"))).toBe(true);
    // Down arrows wrap: Up from the first row lands on the capture row.
    await page.keyboard.press("ArrowUp");
    expect(await page.locator("[role=option].active").textContent()).toContain("Create event");
    const index = texts.findIndex((x) => x.startsWith("Week view"));
    await page.keyboard.press("ArrowDown");
    for (let i = 0; i < index; i += 1) await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    expect(await page.locator(".quickadd-panel").count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("view"))).toBe("week");

    await openPalette(page);
    // The query was cleared by running the command.
    expect(await page.locator(".palette-input").inputValue()).toBe("");
    await page.keyboard.type("month");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.evaluate(() => localStorage.getItem("view"))).toBe("month");
    await openPalette(page);
    await page.keyboard.type("Jump to");
    await page.keyboard.press("Enter");
    expect(
      await page.evaluate(() => JSON.parse(localStorage.getItem("cmd-seen") ?? "[]") as string[]),
    ).toEqual(expect.arrayContaining(["view-month", "today"]));
  });

  it("keeps the keyboard's row readable in the dark theme", async () => {
    const { page } = await signedIn("en", { theme: "dark" });
    await openPalette(page);
    const active = page.locator("[role=option].active").first();
    await active.waitFor();
    // Relative luminance of a computed colour, whichever syntax Chromium prints.
    const luminance = (css: string) => {
      const n = (css.match(/[\d.]+/g) ?? []).map(Number);
      const scale = css.startsWith("color(") ? 1 : 255;
      const [r, g, b] = n.slice(0, 3).map((v) => v / scale);
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const { background, text } = await active.evaluate((el) => ({
      background: getComputedStyle(el).backgroundColor,
      text: getComputedStyle(el.querySelector(".palette-title") ?? el).color,
    }));
    expect(luminance(background)).toBeLessThan(0.3);
    expect(luminance(text) - luminance(background)).toBeGreaterThan(0.4);
  });

  it("opens on Control+K with Caps Lock on, not on the host's Control+Shift+K", async () => {
    const { page } = await signedIn();
    // Caps Lock turns the key into "K" without Shift.
    await page.keyboard.press("Control+K");
    await page.waitForSelector(".quickadd-panel");
    await page.keyboard.press("Control+K");
    await expect.poll(() => page.locator(".quickadd-panel").count()).toBe(0);
    await page.keyboard.press("Control+Shift+K");
    await page.keyboard.press("Control+Shift+k");
    // A key the palette would have taken proves the window kept the keyboard.
    await page.keyboard.press("m");
    await expect.poll(() => page.evaluate(() => localStorage.getItem("view"))).toBe("month");
    expect(await page.locator(".quickadd-panel").count()).toBe(0);
  });

  it("reads a pasted screenshot of an invitation", async () => {
    await cloud.hook("knobs", { vision: "ocr" });
    const { page } = await signedIn();
    await openPalette(page);
    await pasteInvitation(page, ["Team offsite planning", "tomorrow 3:30pm"]);
    await page.waitForSelector(".palette-thumb img");
    expect(await optionTexts(page)).toEqual(["Create event from image"]);
    expect(await page.locator(".palette-input").getAttribute("placeholder")).toBe(
      "Image attached; Enter to create",
    );
    await page.keyboard.press("Enter");
    const form = page.getByRole("dialog", { name: "Create event" });
    await form.waitFor();
    await form.getByLabel("Edit date and time").click();
    expect(await form.getByLabel("Start date").inputValue()).toBe(londonDate(1));
    expect(await form.getByLabel("Start time").inputValue()).toBe("15:30");
    expect(await form.getByLabel("Event title").inputValue()).toMatch(/offsite planning/i);
  });

  it("shows the refusals and keeps the query", async () => {
    await cloud.hook("knobs", { quickaddQuotaPerDay: 0 });
    const { page } = await signedIn();
    await openPalette(page);
    await page.keyboard.type("Dinner friday 7pm");
    await page.keyboard.press("Enter");
    await page.getByText("You've hit today's capture limit").waitFor();
    expect(await page.locator(".quickadd-panel").count()).toBe(0);
    await openPalette(page);
    expect(await page.locator(".palette-input").inputValue()).toBe("Dinner friday 7pm");
    await page.keyboard.press("Escape");

    await cloud.hook("knobs", { quickaddQuotaPerDay: 50, vision: "off" });
    await openPalette(page);
    await pasteInvitation(page, ["Standup tomorrow 9am"]);
    await page.waitForSelector(".palette-thumb img");
    await page.keyboard.press("Enter");
    await page.getByText("Image parsing is unavailable right now").waitFor();
    await openPalette(page);
    // The image went with the closed panel; the typed text stayed.
    expect(await page.locator(".palette-thumb").count()).toBe(0);
    expect(await page.locator(".palette-input").inputValue()).toBe("Dinner friday 7pm");
  });

  it("a screenshot sent while two of the user's are being read gets the limit toast", async () => {
    await cloud.hook("knobs", { vision: "canned", quickaddQuotaPerDay: 50 });
    await cloud.hook("faults", { method: "POST", path: "/api/quickadd", hold: true, times: 2 });
    const { page, token } = await signedIn();
    // Two images of the same user, held on the service's OCR threads.
    const blank =
      "iVBORw0KGgoAAAANSUhEUgAAAEAAAAAgCAAAAACH9iFYAAAAH0lEQVR4nGP4TyFgGDVg1IBRA0YNGDVg1IBRA4abAQBtz/hqJ7dAOwAAAABJRU5ErkJggg==";
    const reading = [1, 2].map(() =>
      fetch(`${cloud.url}/api/quickadd`, {
        method: "POST",
        headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
        body: JSON.stringify({ image: { mediaType: "image/png", data: blank }, tz: "UTC" }),
      }),
    );
    const held = async () =>
      ((await (await fetch(`${cloud.url}/_local/holds`)).json()) as { held: unknown[] }).held
        .length;
    await expect.poll(held).toBe(2);

    await openPalette(page);
    await pasteInvitation(page, ["Standup tomorrow 9am"]);
    await page.waitForSelector(".palette-thumb img");
    await page.keyboard.press("Enter");
    await page.getByText("You've hit today's capture limit").waitFor();

    await cloud.hook("holds/release", {});
    for (const reply of await Promise.all(reading)) expect(reply.status).toBe(200);
  });

  it("gets a readable 413 for a body over the route's limit", async () => {
    const { page, token } = await signedIn();
    const status = await page.evaluate(
      async ({ url, token: bearer }) => {
        const data = "A".repeat(14 * 1024 * 1024);
        try {
          const reply = await fetch(`${url}/api/quickadd`, {
            method: "POST",
            headers: { authorization: `Bearer ${bearer}`, "content-type": "application/json" },
            body: JSON.stringify({ image: { mediaType: "image/jpeg", data }, tz: "UTC" }),
          });
          return reply.status;
        } catch {
          return "network failure";
        }
      },
      { url: cloud.url, token },
    );
    expect(status).toBe(413);
  });

  it("captures in Japanese", async () => {
    const { page } = await signedIn("ja");
    await openPalette(page);
    await page.keyboard.type("明日12時にランチ");
    await page.keyboard.press("Enter");
    const form = page.locator(".event-modal");
    await form.waitFor();
    expect(await form.locator("input").first().inputValue()).toBe("ランチ");
  });
});
