// Place search in the event form and travel blocks from the popover, in the
// built client against a real ferrowin-cloud with its offline gazetteer.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { requestsSoFar, seedLocalStorage, setupBrowser, steadyNow } from "./support/browser";
import { DEMO_EMAIL, demoCloudForFile } from "./support/cloud";

const suite = setupBrowser();
const cloud = demoCloudForFile();

interface ApiEvent {
  id: string;
  title: string;
  startWall: string;
  endWall: string;
  startUtc?: string | null;
  endUtc?: string | null;
  location?: string | null;
  placeId?: string | null;
  placeName?: string | null;
  description?: string | null;
}

const TOKYO_STATION = {
  placeId: "poi:tokyo-station",
  name: "Tokyo Station",
  address: "Japan, 〒100-0005 Tokyo, Chiyoda City, Marunouchi, 1 Chome−9−1",
  lat: 35.6812,
  lng: 139.7671,
};

async function api<T>(token: string, path: string, init: RequestInit = {}) {
  const reply = await fetch(cloud.url + path, {
    ...init,
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
  });
  const text = await reply.text();
  return { status: reply.status, body: (text ? JSON.parse(text) : {}) as T };
}

const today = () => steadyNow().toISOString().slice(0, 10);

async function dayEvents(token: string, date = today()): Promise<ApiEvent[]> {
  const { body } = await api<{ events: ApiEvent[] }>(
    token,
    `/api/events?start=${date}&days=1&tz=Europe%2FLondon`,
  );
  return body.events;
}

async function signedIn(language: "en" | "ja" = "en") {
  const { token } = await cloud.hook<{ token: string }>("session", { email: DEMO_EMAIL });
  const { page, context, errors } = await suite.open({ timezoneId: "Europe/London" });
  await seedLocalStorage(context, { "desktop-token": token, lang: language, view: "day" });
  return { page, token, errors };
}

async function show(page: Page) {
  await page.goto(cloud.url);
  await page.waitForSelector(".week-header, [data-event-id]");
}

/** A timed event today at 15:00–16:00 London time at the given place. */
async function placeEvent(token: string, title: string, place: typeof TOKYO_STATION) {
  const me = await api<{ accounts: { calendars: { id: string; accessRole: string }[] }[] }>(
    token,
    "/api/me",
  );
  const calendarId = me.body.accounts[0].calendars.find((c) => c.accessRole === "owner")!.id;
  const { status, body } = await api<{ id: string }>(token, "/api/events", {
    method: "POST",
    body: JSON.stringify({
      calendarId,
      title,
      allDay: false,
      start: `${today()}T15:00:00`,
      end: `${today()}T16:00:00`,
      tz: "Europe/London",
      location: `${place.name}, ${place.address}`,
      place: { placeId: place.placeId, name: place.name, lat: place.lat, lng: place.lng },
    }),
  });
  expect(status).toBe(201);
  return body.id;
}

async function saveHome(token: string, home: object) {
  const { status } = await api(token, "/api/settings", {
    method: "PUT",
    body: JSON.stringify({ savedPlaces: { home } }),
  });
  expect(status).toBeLessThan(300);
}

async function openTravel(page: Page, id: string) {
  await page
    .locator(`[data-event-id="${id}"]`)
    .first()
    .click({ position: { x: 6, y: 12 } });
  await page.waitForSelector(".event-popover");
  await page.locator(".popover-travel").click();
  await page.waitForSelector(".travel-confirm");
}

describe("place search in the event form", () => {
  it("a typed place becomes a suggestion, a pick and a map link on the event", async () => {
    const { page, token, errors } = await signedIn();
    await show(page);
    await page.keyboard.press("c");
    const form = page.locator(".event-modal");
    await form.waitFor();
    await form.getByRole("textbox", { name: "Event title" }).fill("Lunch near the station");
    const location = form.getByRole("textbox", { name: "Add location" });
    await location.pressSequentially("Marun");
    await form.getByRole("option", { name: /^Marunouchi Building Japan/ }).click();
    await expect
      .poll(() => form.locator(".place-pill").textContent())
      .toContain("Marunouchi Building");
    await form.getByRole("button", { name: "Create" }).click();
    await expect.poll(() => form.count()).toBe(0);

    const created = await expect
      .poll(async () => {
        const { body } = await api<{ events: ApiEvent[] }>(
          token,
          `/api/events?start=${today()}&days=7&tz=Europe%2FLondon`,
        );
        return body.events.find((e) => e.title === "Lunch near the station");
      })
      .toBeTruthy();
    void created;
    const { body } = await api<{ events: ApiEvent[] }>(
      token,
      `/api/events?start=${today()}&days=7&tz=Europe%2FLondon`,
    );
    const event = body.events.find((e) => e.title === "Lunch near the station")!;
    expect(event.placeId).toBe("poi:marunouchi-building");
    expect(event.location).toBe(
      "Marunouchi Building, Japan, 〒100-6390 Tokyo, Chiyoda City, Marunouchi, 2 Chome−4−1",
    );

    await page
      .locator(`[data-event-id="${event.id}"]`)
      .first()
      .click({ position: { x: 6, y: 12 } });
    const place = page.locator(".popover-place a");
    await expect.poll(() => place.textContent()).toBe("📍 Marunouchi Building");
    expect(await place.getAttribute("href")).toContain("google.com/maps/search/?api=1&query=");
    expect(errors).toEqual([]);
  });
});

describe("travel blocks from the popover", () => {
  it("adds a train block from Home that ends the buffer before the event", async () => {
    const { page, token, errors } = await signedIn();
    await saveHome(token, {
      placeId: "poi:shibuya-station",
      name: "Shibuya Station",
      address: "Japan, 〒150-0043 Tokyo, Shibuya City, Dogenzaka, 1 Chome−1−1",
      lat: 35.658,
      lng: 139.7016,
    });
    const id = await placeEvent(token, "Meet at the station", TOKYO_STATION);
    await show(page);
    await openTravel(page, id);
    const origin = page.locator(".travel-origin-field select");
    await origin.selectOption("home");
    await page.locator(".travel-mode-field select").selectOption("train");
    await page.locator(".travel-buffer-field select").selectOption("10");
    expect(await page.locator(".travel-preview").getAttribute("href")).toContain("!3e3");
    await page.locator(".travel-confirm-go").click();

    await expect
      .poll(async () => (await dayEvents(token)).find((e) => e.title === "Train → Tokyo Station"))
      .toBeTruthy();
    const block = (await dayEvents(token)).find((e) => e.title === "Train → Tokyo Station")!;
    expect(block.endWall.slice(11)).toBe("14:50:00");
    expect(block.description).toContain("Added by Ferrowin");
    await expect
      .poll(() => page.locator(`[data-event-id="${block.id}"]`).count())
      .toBeGreaterThan(0);
    expect(errors).toEqual([]);
  });

  it("offers no train for a trip in Japan while transit there is unavailable", async () => {
    await cloud.hook("knobs", { jpTransit: false });
    const { page, token } = await signedIn();
    await saveHome(token, {
      placeId: "poi:tokyo-tower",
      name: "Tokyo Tower",
      address: "Japan, Tokyo",
      lat: 35.6586,
      lng: 139.7454,
    });
    const id = await placeEvent(token, "Japan trip", TOKYO_STATION);
    await show(page);
    await openTravel(page, id);
    const modes = await page.locator(".travel-mode-field option").allTextContents();
    expect(modes).toEqual(["Drive", "Walk"]);
    expect(await page.locator(".travel-note").allTextContents()).toContain(
      "Transit routing is not available in Japan via Google. Use Drive or Walk.",
    );
  });

  it("a trip with no route shows its message and reloads nothing", async () => {
    // Held change notices: the set-up's own would reload the page's events at
    // a moment of their own, so every load here is one the page chose.
    await cloud.hook("notices/hold", {});
    const { page, token } = await signedIn();
    await saveHome(token, {
      placeId: "poi:eiffel-tower",
      name: "Eiffel Tower",
      address: "Paris, France",
      lat: 48.8584,
      lng: 2.2945,
    });
    const id = await placeEvent(token, "Far away", TOKYO_STATION);
    let eventLoads = 0;
    page.on("request", (r) => {
      if (r.url().includes("/api/events?")) eventLoads += 1;
    });
    await show(page);
    await openTravel(page, id);
    await page.locator(".travel-origin-field select").selectOption("home");
    await page.locator(".travel-mode-field select").selectOption("walk");
    // Count event loads from the press on.
    await requestsSoFar(page);
    const loadsBefore = eventLoads;
    await page.locator(".travel-confirm-go").click();
    await expect
      .poll(() => page.locator(".toast").textContent())
      .toContain("No route found for that trip.");
    // A reload would go out as the refusal is handled, before the toast shows.
    await requestsSoFar(page);
    expect(eventLoads).toBe(loadsBefore);
    expect((await dayEvents(token)).some((e) => /^Walk → /.test(e.title))).toBe(false);
  });

  it("works in Japanese", async () => {
    const { page, token } = await signedIn("ja");
    await saveHome(token, {
      placeId: "poi:shibuya-station",
      name: "Shibuya Station",
      address: "Japan, Tokyo",
      lat: 35.658,
      lng: 139.7016,
    });
    const id = await placeEvent(token, "会議", TOKYO_STATION);
    await show(page);
    await page
      .locator(`[data-event-id="${id}"]`)
      .first()
      .click({ position: { x: 6, y: 12 } });
    await expect
      .poll(() => page.locator(".popover-travel").textContent())
      .toBe("🧭 移動時間を追加");
    await page.locator(".popover-travel").click();
    expect(await page.locator(".travel-origin-field option").first().textContent()).toBe("自宅");
    await page.locator(".travel-mode-field select").selectOption("drive");
    await page.getByRole("button", { name: "追加", exact: true }).click();
    await expect
      .poll(async () => (await dayEvents(token)).find((e) => e.title === "Drive → Tokyo Station"))
      .toBeTruthy();
  });
});
