// Leave nudges in the real host: the page, signed in to a real ferrowin-cloud,
// sees a travel block starting within the nudge lead and posts exactly one
// notification through the host to a notification server on a private session
// bus; moving the block afterwards posts nothing more.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { startCloud } from "./cloud_service.mjs";
import {
  cleanupAfterEach,
  privateHome,
  startDriver,
  waitFor,
} from "./harness.mjs";
import {
  installedCopy,
  notificationServer,
  pageSession,
  privateBus,
} from "./services_support.mjs";

const defer = cleanupAfterEach();

async function cloudService(root, env) {
  const base = await startCloud({ root, env }, defer, ["--test-hooks"]);
  const call = async (method, path, { token, body } = {}) => {
    const headers = {};
    if (token) headers.authorization = `Bearer ${token}`;
    if (body !== undefined) headers["content-type"] = "application/json";
    const r = await fetch(base + path, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await r.text();
    assert.ok(r.ok, `${method} ${path}: ${r.status} ${text}`);
    return text ? JSON.parse(text) : null;
  };
  return { base, call };
}

// A zone where it is now between 06:00 and 18:00, so the events of the test
// share the day and week the page has loaded.
function daytimeZone(nowMs) {
  for (const zone of ["Asia/Tokyo", "Europe/London", "America/New_York"]) {
    const hour = Number(
      new Intl.DateTimeFormat("en", {
        hour: "2-digit",
        hourCycle: "h23",
        timeZone: zone,
      }).format(nowMs),
    );
    if (hour >= 6 && hour < 18) return zone;
  }
  throw new Error("no zone in daytime");
}

// "YYYY-MM-DDTHH:MM:00" of an instant in `zone`.
function wallIn(ms, zone) {
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat("en", {
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
      timeZone: zone,
    })
      .formatToParts(ms)
      .map((p) => [p.type, p.value]),
  );
  return `${parts.year}-${parts.month}-${parts.day}T${parts.hour}:${parts.minute}:00`;
}

const clock24 = (ms, zone) =>
  new Intl.DateTimeFormat("en", {
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
    timeZone: zone,
  }).format(ms);

describe("leave nudges", () => {
  it("posts one notification for a travel block within the lead, and none after it moves", async () => {
    const home = privateHome();
    defer(() => home.cleanup());
    const bus = await privateBus();
    defer(() => bus.stop());
    const nowMs = Date.now();
    const zone = daytimeZone(nowMs);
    const env = {
      ...home.env,
      DBUS_SESSION_BUS_ADDRESS: bus.address,
      TZ: zone,
    };
    const server = await notificationServer(env);
    defer(() => server.stop());
    const cloud = await cloudService(home.root, env);
    env.FERROWIN_CLOUD_URL = cloud.base;

    const { token } = await cloud.call("POST", "/_local/session", {
      body: { email: "nudge.tester@example.com" },
    });
    const me = await cloud.call("GET", "/api/me", { token });
    const calendarId = me.accounts[0].calendars.find(
      (c) => c.accessRole === "owner",
    ).id;
    await cloud.call("PUT", "/api/settings", {
      token,
      body: { nudgeEnabled: true, nudgeMinutes: 10, timeFormat: "24h" },
    });

    // Lunch at Tokyo Station 45 minutes from now; by train from Shibuya (30
    // minutes) with a 10-minute buffer, the block starts 5 minutes from now:
    // within the 10-minute lead, while the lunch itself is not.
    const minute = 60_000;
    const lunchMs = Math.ceil((nowMs + 45 * minute) / minute) * minute;
    const lunch = await cloud.call("POST", "/api/events", {
      token,
      body: {
        calendarId,
        title: "Lunch",
        allDay: false,
        start: wallIn(lunchMs, zone),
        end: wallIn(lunchMs + 60 * minute, zone),
        tz: zone,
        location: "Tokyo Station",
        place: {
          placeId: "poi:tokyo-station",
          name: "Tokyo Station",
          lat: 35.6812,
          lng: 139.7671,
        },
      },
    });
    const block = await cloud.call("POST", "/api/travel", {
      token,
      body: {
        toEventId: lunch.id,
        fromPlace: { label: "Home", lat: 35.658, lng: 139.7016 },
        mode: "train",
        bufferMinutes: 10,
      },
    });
    assert.equal(block.minutes, 30);
    const blockStartMs = lunchMs - 40 * minute;

    const wd = await startDriver(env);
    defer(() => wd.stop());
    const session = await pageSession(wd, installedCopy(home.root));
    // Signs the page in with the session and reloads it.
    await wd.call("POST", `/session/${session}/execute/sync`, {
      script:
        "localStorage.setItem('desktop-token', arguments[0]); setTimeout(() => location.reload(), 0); return true;",
      args: [token],
    });

    // The Notify calls so far, once there are at least `count`.
    const nudges = (count, what) =>
      waitFor(
        what,
        () => {
          const calls = server.notifyCalls();
          return calls.length >= count ? calls : null;
        },
        30_000,
      );
    const first = await nudges(1, "the nudge");
    assert.equal(first.length, 1, first.join("\n"));
    assert.match(
      first[0],
      new RegExp(
        `<'Train → Tokyo Station'>, <'${clock24(blockStartMs, zone)}'>`,
      ),
    );

    // The block moves a minute later, still within the lead: no second nudge.
    // A dentist appointment added after it proves the page has seen the move.
    await cloud.call("PATCH", `/api/events/${block.id}`, {
      token,
      body: {
        start: wallIn(blockStartMs + minute, zone),
        end: wallIn(lunchMs - 9 * minute, zone),
        tz: zone,
      },
    });
    // A timed event `minutes` long from `startMs`, in the user's zone.
    const addEvent = (title, startMs, minutes, extra = {}) =>
      cloud.call("POST", "/api/events", {
        token,
        body: {
          calendarId,
          title,
          allDay: false,
          start: wallIn(startMs, zone),
          end: wallIn(startMs + minutes * minute, zone),
          tz: zone,
          ...extra,
        },
      });
    const dentistMs = Math.ceil((nowMs + 8 * minute) / minute) * minute;
    await addEvent("Dentist", dentistMs, 30, {
      location: "Marunouchi Building",
    });
    const second = await nudges(2, "the second nudge");
    assert.match(
      second[1],
      new RegExp(
        `<'Dentist'>, <'${clock24(dentistMs, zone)} · Marunouchi Building'>`,
      ),
    );
    // A second nudge for the moved block would come from the same look at
    // the events as the dentist's, in either order. A coffee added now is
    // nudged from a later look, so its nudge comes after any such stray one.
    const coffeeMs = Math.ceil((nowMs + 9 * minute) / minute) * minute;
    await addEvent("Coffee", coffeeMs, 15);
    const calls = await nudges(3, "the coffee's nudge");
    assert.equal(calls.length, 3, calls.join("\n"));
    assert.match(
      calls[2],
      new RegExp(`<'Coffee'>, <'${clock24(coffeeMs, zone)}'>`),
    );
  });
});
