// Answering, auto-decline, copying, deleting and creating events in the built
// client against a real ferrowin-cloud with the demo data, checked through the
// service's own API.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { queuedTasksRun, seedLocalStorage, setupBrowser, steadyNow } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

interface ApiEvent {
  id: string;
  title: string;
  startWall: string;
  endWall: string;
  startTz?: string | null;
  responseStatus?: string | null;
  autoDeclineMode?: string | null;
  calendarId: string;
  accessRole: string;
  eventType?: string | null;
  busy: boolean;
  attendees?: { email?: string | null }[] | null;
}

async function signedIn(
  language: "en" | "ja" = "en",
): Promise<{ page: Page; token: string; errors: string[] }> {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context, errors } = await suite.open({ timezoneId: "Europe/London" });
  await seedLocalStorage(context, { "desktop-token": token, lang: language, view: "week" });
  await page.goto(cloud.url);
  await page.waitForSelector("[data-event-id]");
  return { page, token, errors };
}

async function api<T>(
  token: string,
  path: string,
  init: RequestInit = {},
): Promise<{ status: number; body: T }> {
  const reply = await fetch(cloud.url + path, {
    ...init,
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
  });
  const text = await reply.text();
  return { status: reply.status, body: (text ? JSON.parse(text) : {}) as T };
}

/** The events of the week the page shows (the current one), in London. */
async function weekEvents(token: string, start = mondayOf(steadyNow())): Promise<ApiEvent[]> {
  const { body } = await api<{ events: ApiEvent[] }>(
    token,
    `/api/events?start=${start}&days=7&tz=Europe%2FLondon`,
  );
  return body.events;
}

function mondayOf(day: Date): string {
  const d = new Date(Date.UTC(day.getUTCFullYear(), day.getUTCMonth(), day.getUTCDate()));
  d.setUTCDate(d.getUTCDate() - ((d.getUTCDay() + 6) % 7));
  return d.toISOString().slice(0, 10);
}

/** The date of London's next clock change (the last Sunday of March or October) after `from`. */
function nextClockChange(from: Date): string {
  const lastSunday = (year: number, month: number) => {
    const d = new Date(Date.UTC(year, month + 1, 0));
    d.setUTCDate(d.getUTCDate() - d.getUTCDay());
    return d;
  };
  const year = from.getUTCFullYear();
  const changes = [year, year + 1].flatMap((y) => [lastSunday(y, 2), lastSunday(y, 9)]);
  // Three weeks of room, so the first repeated week is still ahead of today.
  const found = changes.find((d) => d.getTime() - from.getTime() > 21 * 86_400_000)!;
  return found.toISOString().slice(0, 10);
}

const addDays = (date: string, days: number) =>
  new Date(Date.parse(`${date}T00:00:00Z`) + days * 86_400_000).toISOString().slice(0, 10);

async function byTitle(token: string, title: string): Promise<ApiEvent> {
  const found = (await weekEvents(token)).find((e) => e.title === title);
  if (!found) throw new Error(`no event titled ${title}`);
  return found;
}

async function openPopover(page: Page, id: string): Promise<void> {
  // Near the top-left corner: overlapping items cover the rest of a long one.
  await page
    .locator(`[data-event-id="${id}"]`)
    .first()
    .click({ position: { x: 6, y: 12 } });
  await page.waitForSelector(".event-popover");
}

describe("the event popover", () => {
  it("answers an invitation and shows every guest on request", async () => {
    const { page, token, errors } = await signedIn();
    const invite = (await weekEvents(token)).find((e) => e.responseStatus === "needsAction");
    expect(invite).toBeDefined();
    await openPopover(page, invite!.id);
    const popover = page.locator(".event-popover");
    const guests = invite!.attendees?.length ?? 0;
    expect(guests).toBeGreaterThan(8);
    expect(await popover.locator(".popover-guests li .attendee-name").count()).toBe(8);
    await popover.getByRole("button", { name: `+${guests - 8} more` }).click();
    expect(await popover.locator(".popover-guests li .attendee-name").count()).toBe(guests);
    expect(await popover.locator(".attendee-name").first().textContent()).toBe("You");

    await popover.getByRole("button", { name: "Maybe" }).click();
    await expect
      .poll(async () => (await byTitle(token, invite!.title)).responseStatus)
      .toBe("tentative");
    await expect
      .poll(() => popover.getByRole("button", { name: "Maybe" }).getAttribute("aria-pressed"))
      .toBe("true");
    expect(errors).toEqual([]);
  });

  it("switches auto-decline on an out-of-office block, and not on a read-only one", async () => {
    const { page, token } = await signedIn();
    const ooo = (await weekEvents(token)).filter((e) => e.eventType === "outOfOffice");
    const own = ooo.find((e) => e.accessRole === "owner");
    const theirs = ooo.find((e) => e.accessRole === "reader");
    expect(own && theirs).toBeTruthy();

    await openPopover(page, theirs!.id);
    expect(
      await page.getByRole("checkbox", { name: "Auto-decline invitations" }).isDisabled(),
    ).toBe(true);
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".event-popover").count()).toBe(0);

    await openPopover(page, own!.id);
    const box = page.getByRole("checkbox", { name: "Auto-decline invitations" });
    const before = await box.isChecked();
    await box.click();
    await expect
      .poll(async () => (await byTitle(token, own!.title)).autoDeclineMode)
      .toBe(before ? "declineNone" : "declineOnlyNewConflictingInvitations");
    expect(await box.isChecked()).toBe(!before);
  });

  it("copies an event into a new one on another calendar", async () => {
    const { page, token } = await signedIn();
    const source = await byTitle(token, "Design review");
    await openPopover(page, source.id);
    await page.getByRole("button", { name: "Copy to another calendar" }).click();
    const form = page.locator(".event-modal");
    await form.waitFor();
    expect(await form.getByRole("textbox", { name: "Event title" }).inputValue()).toBe(
      "Design review",
    );
    await form.getByRole("button", { name: "Create" }).click();
    await expect.poll(() => form.count()).toBe(0);
    const copies = (await weekEvents(token)).filter((e) => e.title === "Design review");
    expect(copies).toHaveLength(2);
    const copy = copies.find((e) => e.id !== source.id)!;
    expect(copy.calendarId).not.toBe(source.calendarId);
    expect([copy.startWall, copy.endWall, copy.busy]).toEqual([
      source.startWall,
      source.endWall,
      true,
    ]);
    // Copies of one meeting in two calendars show as one entry with the duplicate
    // mark; which id that entry carries depends on the ids' order.
    const either = page.locator(`[data-event-id="${copy.id}"], [data-event-id="${source.id}"]`);
    await expect.poll(() => either.locator(".event-dup-mark").count()).toBeGreaterThan(0);
  });

  it("deletes without asking, and takes an event already gone as deleted", async () => {
    // Held change notices: a delete made elsewhere reloads nothing by itself, so
    // the events load after a delete is the one its answer brings.
    await cloud.hook("notices/hold", {});
    const { page, token } = await signedIn();
    const sent: string[] = [];
    page.on("request", (r) => sent.push(`${r.method()} ${new URL(r.url()).pathname}`));
    // The page reloads once the answer is handled (a message would come first).
    const answerHandled = (id: string) =>
      expect
        .poll(() => {
          const at = sent.lastIndexOf(`DELETE /api/events/${id}`);
          return at >= 0 && sent.slice(at + 1).includes("GET /api/events");
        })
        .toBe(true);

    const target = await byTitle(token, "Quick check-in");
    await openPopover(page, target.id);
    await page.getByRole("button", { name: "Delete event" }).click();
    await expect.poll(() => page.locator(`[data-event-id="${target.id}"]`).count()).toBe(0);
    // The card leaves before the request goes out.
    await answerHandled(target.id);
    expect((await weekEvents(token)).some((e) => e.id === target.id)).toBe(false);
    // A delete of the user's own says so, with Undo; dismissed here so the next
    // part can see that a delete made elsewhere adds no message.
    const toast = page.locator(".toast");
    await expect.poll(() => toast.textContent()).toContain("Deleted “Quick check-in”");
    await toast.getByRole("button", { name: "Dismiss" }).click();
    await expect.poll(() => toast.count()).toBe(0);

    // Deleted on another device while the popover is open: a 404, no message.
    const other = await byTitle(token, "Read the brief");
    await openPopover(page, other.id);
    expect((await api(token, `/api/events/${other.id}`, { method: "DELETE" })).status).toBeLessThan(
      300,
    );
    await page.getByRole("button", { name: "Delete event" }).click();
    await expect.poll(() => page.locator(`[data-event-id="${other.id}"]`).count()).toBe(0);
    await answerHandled(other.id);
    await queuedTasksRun(page);
    expect(await page.locator(".toast").count()).toBe(0);
  });
});

describe("the event form", () => {
  it("creates an event from the keyboard and edits only its title", async () => {
    const { page, token, errors } = await signedIn();
    await page.keyboard.press("c");
    const form = page.locator(".event-modal");
    await form.waitFor();
    await page.keyboard.type("Write the plan");
    await page.keyboard.press("Enter");
    await expect.poll(() => form.count()).toBe(0);
    const created = await expect
      .poll(async () => (await weekEvents(token)).find((e) => e.title === "Write the plan")?.id)
      .toBeTruthy();
    void created;
    const event = (await weekEvents(token)).find((e) => e.title === "Write the plan")!;
    expect(event.startWall.slice(14, 19)).toMatch(/^(00|30):00$/);
    await expect
      .poll(() => page.locator(`[data-event-id="${event.id}"]`).count())
      .toBeGreaterThan(0);

    await openPopover(page, event.id);
    await page.getByRole("button", { name: "Edit event" }).click();
    await form.waitFor();
    await form.getByRole("textbox", { name: "Event title" }).fill("Write the final plan");
    await form.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => form.count()).toBe(0);
    const edited = (await weekEvents(token)).find((e) => e.id === event.id)!;
    expect([edited.title, edited.startWall, edited.endWall]).toEqual([
      "Write the final plan",
      event.startWall,
      event.endWall,
    ]);
    expect(errors).toEqual([]);
  });

  it("shows the service's refusal in the form and keeps it open", async () => {
    const { page } = await signedIn();
    await cloud.hook("faults", {
      method: "POST",
      path: "/api/events",
      status: 422,
      error: "end before start",
      times: 1,
    });
    await page.keyboard.press("c");
    const form = page.locator(".event-modal");
    await form.getByRole("textbox", { name: "Event title" }).fill("Refused");
    await form.getByRole("button", { name: "Create" }).click();
    await expect.poll(() => form.locator(".form-error").textContent()).toBe("end before start");
    expect(await form.count()).toBe(1);
  });

  it("repeats weekly across the clock change at the same wall time", async () => {
    const { page, token } = await signedIn();
    await page.keyboard.press("c");
    const form = page.locator(".event-modal");
    await form.getByRole("textbox", { name: "Event title" }).fill("Spring review");
    await form.getByRole("button", { name: "Edit date and time" }).click();
    const change = nextClockChange(steadyNow());
    const mondays = [-13, -6, 1, 8].map((days) => addDays(change, days));
    await form.getByLabel("Start date").fill(mondays[0]!);
    await form.getByLabel("Start time").fill("10:00");
    await form.getByLabel("End time").fill("11:00");
    await form.getByRole("button", { name: "Edit date and time" }).click();
    await form.getByRole("combobox", { name: "Repeats" }).selectOption("weekly");
    await form.getByRole("button", { name: "Create" }).click();
    await expect.poll(() => form.count()).toBe(0);

    // London's clock changes on the Sunday between the second and third week.
    for (const monday of mondays) {
      const events = (await weekEvents(token, monday)).filter((e) => e.title === "Spring review");
      expect(events.map((e) => e.startWall.slice(11))).toEqual(["10:00:00"]);
    }
    // The grid draws the weeks on either side of the change at the same height.
    const weeksAhead =
      (Date.parse(mondays[1]!) - Date.parse(mondayOf(steadyNow()))) / (7 * 86_400_000);
    const tops: string[] = [];
    for (let i = 0; i < weeksAhead; i += 1) await page.keyboard.press("ArrowRight");
    for (const monday of mondays.slice(1, 3)) {
      const [occurrence] = (await weekEvents(token, monday)).filter(
        (e) => e.title === "Spring review",
      );
      const item = page.locator(`[data-event-id="${occurrence!.id}"]`).first();
      await item.waitFor();
      tops.push(await item.evaluate((el) => (el as HTMLElement).style.top));
      await page.keyboard.press("ArrowRight");
    }
    expect(tops[0]).toBe(tops[1]);
    expect(parseFloat(tops[0]!)).toBeCloseTo((600 / 1440) * 100, 3);
  });

  it("opens from a drag over empty hours with that time and saves it onto the grid", async () => {
    const { page, token } = await signedIn();
    // Sunday's column: the demo week keeps its afternoon free.
    const sunday = page.locator(".day-column").last();
    const date = await sunday.getAttribute("data-date");
    // Bring 14:00 into the middle of the scrolling grid, then measure.
    const hourHeight = await sunday.evaluate((el) => {
      const hour = el.getBoundingClientRect().height / 24;
      let scroller = el.parentElement;
      while (scroller && !/auto|scroll/.test(getComputedStyle(scroller).overflowY)) {
        scroller = scroller.parentElement;
      }
      if (scroller) {
        const offset = el.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
        scroller.scrollTop += offset + 14 * hour - scroller.clientHeight / 2;
      }
      return hour;
    });
    const col = (await sunday.boundingBox())!;
    // Left of the middle: the chips of tasks done around now hug the column's
    // right edge (up to 60% of it), and a press on one starts no selection.
    const x = col.x + col.width * 0.2;
    const startY = col.y + 14 * hourHeight + 2;
    await page.mouse.move(x, startY);
    await page.mouse.down();
    await page.mouse.move(x, startY + hourHeight * 0.75, { steps: 6 });
    await page.mouse.move(x, startY + hourHeight * 1.6, { steps: 6 });
    await page.mouse.up();
    const form = page.locator(".event-modal");
    await form.waitFor();
    await form.getByRole("button", { name: "Edit date and time" }).click();
    expect(await form.getByLabel("Start date").inputValue()).toBe(date);
    expect(await form.getByLabel("Start time").inputValue()).toBe("14:00");
    expect(await form.getByLabel("End time").inputValue()).toBe("15:30");
    await form.getByRole("textbox", { name: "Event title" }).fill("Dragged in");
    await form.getByRole("button", { name: "Create" }).click();
    await expect.poll(() => form.count()).toBe(0);
    const created = (await weekEvents(token)).find((e) => e.title === "Dragged in");
    expect([created?.startWall, created?.endWall]).toEqual([
      `${date}T14:00:00`,
      `${date}T15:30:00`,
    ]);
    await page.reload();
    await page.waitForSelector(`[data-event-id="${created!.id}"]`);
  });
});

describe("in Japanese", () => {
  it("creates, edits and deletes an event", async () => {
    const { page, token, errors } = await signedIn("ja");
    await page.keyboard.press("c");
    const form = page.locator(".event-modal");
    await form.waitFor();
    expect(await form.getByRole("heading").textContent()).toBe("予定を作成");
    await form.getByRole("textbox", { name: "予定のタイトル" }).fill("週次の打ち合わせ");
    // Daily, not on weekdays: on a weekend the first weekday falls in next week.
    await form.getByRole("combobox", { name: "繰り返し" }).selectOption("daily");
    await form.getByRole("button", { name: "作成" }).click();
    await expect.poll(() => form.count()).toBe(0);
    const made = await expect
      .poll(
        async () => (await weekEvents(token)).filter((e) => e.title === "週次の打ち合わせ").length,
      )
      .toBeGreaterThan(0);
    void made;
    const first = (await weekEvents(token)).find((e) => e.title === "週次の打ち合わせ")!;
    await openPopover(page, first.id);
    await page.getByRole("button", { name: "予定を編集" }).click();
    await form.waitFor();
    await form.getByRole("textbox", { name: "予定のタイトル" }).fill("定例");
    await form.getByRole("button", { name: "保存" }).click();
    await expect.poll(() => form.count()).toBe(0);
    await expect
      .poll(async () => (await weekEvents(token)).find((e) => e.id === first.id)?.title)
      .toBe("定例");
    await openPopover(page, first.id);
    await page.getByRole("button", { name: "予定を削除" }).click();
    await expect
      .poll(async () => (await weekEvents(token)).some((e) => e.id === first.id))
      .toBe(false);
    expect(errors).toEqual([]);
  });
});
