// Any time zone from the event form: the zone menu's "Other time zone…" opens
// the zone search, the zone picked there becomes the draft's, and the event is
// stored, shown and edited in it.
import { describe, expect, it } from "vitest";
import { seedLocalStorage, setupBrowser, steadyNow } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

interface ApiEvent {
  id: string;
  title: string;
  startTz?: string | null;
  endTz?: string | null;
  startUtc?: string | null;
}

async function signedIn() {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context, errors } = await suite.open();
  await seedLocalStorage(context, {
    "desktop-token": token,
    lang: "en",
    view: "week",
    "capture-hint": "1",
  });
  await page.goto(cloud.url);
  await page.waitForSelector("[data-event-id]");
  return { page, token, errors };
}

function wednesday(): string {
  const d = steadyNow();
  const monday = d.getUTCDate() - ((d.getUTCDay() + 6) % 7);
  return new Date(Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), monday + 2))
    .toISOString()
    .slice(0, 10);
}

async function storedNamed(token: string, title: string): Promise<ApiEvent | undefined> {
  const d = steadyNow();
  const start = new Date(Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate() - 7));
  const reply = await fetch(
    `${cloud.url}/api/events?start=${start.toISOString().slice(0, 10)}&days=21&tz=UTC`,
    { headers: { authorization: `Bearer ${token}` } },
  );
  const { events } = (await reply.json()) as { events: ApiEvent[] };
  return events.find((e) => e.title === title);
}

describe("the form's zone menu", () => {
  it("offers any zone through the zone search and the event keeps it", async () => {
    const { page, token, errors } = await signedIn();
    await page.keyboard.press("c");
    const form = page.locator(".event-modal");
    await form.getByRole("textbox", { name: "Event title" }).fill("Call with the islands");
    await form.getByRole("button", { name: "Edit date and time" }).click();
    // Midweek, so the event stays in this week's view whichever way the zone moves it.
    await form.getByLabel("Start date").fill(wednesday());
    const menu = form.getByRole("combobox", { name: "Timezone" });
    const offered = await menu.locator("option").allTextContents();
    expect(offered.at(-1)).toBe("Other time zone…");
    expect(offered.some((o) => o.includes("Pacific/Chatham"))).toBe(false);

    // Escape leaves the search alone closed: the form and its time popover stay.
    await menu.selectOption({ label: "Other time zone…" });
    const search = page.getByRole("dialog", { name: "Timezone" });
    await search.getByRole("combobox").waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => search.count()).toBe(0);
    expect(await form.count()).toBe(1);
    expect(await menu.inputValue()).not.toBe("");

    await menu.selectOption({ label: "Other time zone…" });
    await search.getByRole("combobox").fill("Pacific/Chat");
    await search.getByRole("option").filter({ hasText: "Pacific/Chatham" }).first().click();
    await expect.poll(() => search.count()).toBe(0);
    await expect.poll(() => menu.inputValue()).toBe("Pacific/Chatham");
    await form.getByRole("button", { name: "Create" }).click();
    await expect.poll(() => form.count()).toBe(0);

    let stored: ApiEvent | undefined;
    await expect
      .poll(async () => (stored = await storedNamed(token, "Call with the islands")))
      .toBeTruthy();
    expect(stored).toMatchObject({ startTz: "Pacific/Chatham", endTz: "Pacific/Chatham" });

    // Opened again, the form shows the zone it was saved in.
    await page.reload();
    await page.locator(`[data-event-id="${stored!.id}"]`).first().click();
    await page.locator(".event-popover").getByRole("button", { name: "Edit" }).click();
    const edit = page.locator(".event-modal");
    await edit.getByRole("button", { name: "Edit date and time" }).click();
    expect(await edit.getByRole("combobox", { name: "Timezone" }).inputValue()).toBe(
      "Pacific/Chatham",
    );
    expect(errors).toEqual([]);
  });
});
