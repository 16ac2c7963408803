// The event form's fields in the built client against a real ferrowin-cloud:
// a meeting link typed without its scheme, an HTML description shown as text
// and left alone unless edited, and the time popover (the start time against
// the end, and the repeat field staying visible beside it).
import { describe, expect, it } from "vitest";
import type { Page, Request } from "playwright-core";
import { seedLocalStorage, setupBrowser, steadyNow } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

interface ApiEvent {
  id: string;
  title: string;
  startWall: string;
  endWall: string;
  calendarId: string;
  accessRole: string;
  meetingUrl?: string | null;
  description?: string | null;
}

async function signedIn(
  options: { language?: "en" | "ja"; theme?: "light" | "dark"; width?: number } = {},
): Promise<{ page: Page; token: string; errors: string[]; writes: Request[] }> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context, errors } = await suite.open({
    timezoneId: "UTC",
    viewport: { width: options.width ?? 1280, height: 840 },
    colorScheme: options.theme ?? "light",
  });
  await seedLocalStorage(context, {
    "desktop-token": token,
    lang: options.language ?? "en",
    view: "week",
    "capture-hint": "1",
  });
  const writes: Request[] = [];
  page.on("request", (r) => {
    if (r.method() === "POST" || r.method() === "PATCH") {
      if (new URL(r.url()).pathname.startsWith("/api/events")) writes.push(r);
    }
  });
  await page.goto(cloud.url);
  await page.waitForSelector("[data-event-id]");
  return { page, token, errors, writes };
}

async function api<T>(token: string, path: string, init: RequestInit = {}): Promise<T> {
  const reply = await fetch(cloud.url + path, {
    ...init,
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
  });
  if (!reply.ok) throw new Error(`${path} answered ${reply.status}: ${await reply.text()}`);
  return (await reply.json()) as T;
}

function mondayOf(day: Date): string {
  const d = new Date(Date.UTC(day.getUTCFullYear(), day.getUTCMonth(), day.getUTCDate()));
  d.setUTCDate(d.getUTCDate() - ((d.getUTCDay() + 6) % 7));
  return d.toISOString().slice(0, 10);
}

async function weekEvents(token: string): Promise<ApiEvent[]> {
  const start = mondayOf(steadyNow());
  return (await api<{ events: ApiEvent[] }>(token, `/api/events?start=${start}&days=7&tz=UTC`))
    .events;
}

async function created(token: string, title: string): Promise<ApiEvent> {
  let found: ApiEvent | undefined;
  await expect
    .poll(async () => (found = (await weekEvents(token)).find((e) => e.title === title)))
    .toBeTruthy();
  return found!;
}

describe("meeting link", () => {
  it.each([
    [
      "a Google Meet link is attached with https",
      "meet.google.com/abc-defg-hij",
      { meetingUrl: "https://meet.google.com/abc-defg-hij" },
    ],
    [
      "another link goes into the description with https",
      "zoom.us/j/123456",
      { description: "Join: https://zoom.us/j/123456" },
    ],
  ])("%s when typed without its scheme", async (_name, typed, expected) => {
    const { page, token, errors } = await signedIn();
    await page.keyboard.press("c");
    const form = page.locator(".event-modal");
    await form.getByRole("textbox", { name: "Event title" }).fill(`Call ${typed}`);
    await form.getByRole("combobox", { name: "Conferencing" }).selectOption("link");
    await form.getByRole("textbox", { name: "Meeting link" }).fill(typed);
    await form.getByRole("button", { name: "Create" }).click();
    await expect.poll(() => form.count()).toBe(0);
    expect(await created(token, `Call ${typed}`)).toMatchObject(expected);
    expect(errors).toEqual([]);
  });
});

describe("an HTML description", () => {
  const html =
    '<p>Agenda for <b>Friday</b></p><p>Read <a href="https://docs.example/plan">the plan</a>' +
    "<br>then reply</p><script>window.__descriptionRan = true</script>";

  async function withHtmlEvent(title: string) {
    const opened = await signedIn();
    const calendar = (await weekEvents(opened.token)).find((e) => e.accessRole === "owner")!;
    const day = mondayOf(steadyNow());
    await api(opened.token, "/api/events", {
      method: "POST",
      body: JSON.stringify({
        calendarId: calendar.calendarId,
        title,
        allDay: false,
        busy: true,
        start: `${day}T06:00`,
        end: `${day}T07:00`,
        tz: "UTC",
        description: html,
      }),
    });
    const event = await created(opened.token, title);
    await opened.page.reload();
    const item = opened.page.locator(`[data-event-id="${event.id}"]`).first();
    await item.click({ position: { x: 6, y: 12 } });
    await opened.page.getByRole("button", { name: "Edit event" }).click();
    const form = opened.page.locator(".event-modal");
    await form.waitFor();
    return { ...opened, event, form };
  }

  it("is shown as readable text and not sent when only the title changed", async () => {
    const { page, form, writes, token, event, errors } = await withHtmlEvent("Plan review");
    const text = form.getByRole("textbox", { name: "Add a description" });
    expect(await text.inputValue()).toBe(
      "Agenda for Friday\n\nRead the plan (https://docs.example/plan)\nthen reply",
    );
    expect(await page.evaluate(() => "__descriptionRan" in window)).toBe(false);

    await form.getByRole("textbox", { name: "Event title" }).fill("Plan review, moved");
    await form.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => form.count()).toBe(0);
    expect(writes.at(-1)!.postDataJSON()).toEqual({ title: "Plan review, moved" });
    const stored = (await weekEvents(token)).find((e) => e.id === event.id)!;
    expect(stored.description).toBe(html);
    expect(errors).toEqual([]);
  });

  it("is sent as the edited text once the user changes it", async () => {
    const { form, writes } = await withHtmlEvent("Plan notes");
    const text = form.getByRole("textbox", { name: "Add a description" });
    await text.press("Control+End");
    await text.pressSequentially(" soon");
    await form.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => form.count()).toBe(0);
    expect(writes.at(-1)!.postDataJSON()).toEqual({
      description:
        "Agenda for Friday\n\nRead the plan (https://docs.example/plan)\nthen reply soon",
    });
  });
});

describe("time field", () => {
  const openTime = async (page: Page) => {
    await page.keyboard.press("c");
    const form = page.locator(".event-modal");
    await form.getByRole("button", { name: "Edit date and time" }).click();
    return form;
  };

  it("keeps the length when the start moves onto or past the end", async () => {
    const { page, token } = await signedIn();
    const form = await openTime(page);
    await form.getByRole("textbox", { name: "Event title" }).fill("Moved start");
    const start = form.getByLabel("Start time");
    const end = form.getByLabel("End time");
    await start.fill("10:00");
    await end.fill("11:30");
    // Earlier than the end: the end stays.
    await start.fill("09:00");
    expect(await end.inputValue()).toBe("11:30");
    // Past the end: the end follows, 2 h 30 min later as before.
    await start.fill("13:00");
    expect(await end.inputValue()).toBe("15:30");
    await form.getByRole("button", { name: "Create" }).click();
    await expect.poll(() => form.count()).toBe(0);
    const event = await created(token, "Moved start");
    expect([event.startWall.slice(11, 16), event.endWall.slice(11, 16)]).toEqual([
      "13:00",
      "15:30",
    ]);
  });

  it.each([
    ["en", "light", 1280],
    ["ja", "dark", 820],
  ] as const)(
    "leaves the repeat field uncovered (%s, %s, %d px)",
    async (language, theme, width) => {
      const { page } = await signedIn({ language, theme, width });
      await page.keyboard.press("c");
      const form = page.locator(".event-modal");
      await form.locator(".form-time-summary").click();
      const popover = form.locator(".form-time-popover");
      await popover.waitFor();
      const repeat = form.locator(".form-repeat select").first();
      await repeat.scrollIntoViewIfNeeded();
      const [a, b] = [(await popover.boundingBox())!, (await repeat.boundingBox())!];
      const overlap =
        a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
      expect(overlap).toBe(false);
      // The repeat menu is what a press on it reaches.
      const hit = await repeat.evaluate((el) => {
        const r = el.getBoundingClientRect();
        return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === el;
      });
      expect(hit).toBe(true);
    },
  );
});
