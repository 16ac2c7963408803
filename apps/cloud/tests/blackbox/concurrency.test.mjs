// One user's heavy work must not hold up another user: a long listing keeps its
// reading thread while other requests are answered beside it. The test surface
// holds the listing on that thread until the test lets it go, so what is
// asserted is the order of answers, never how long anything takes.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "./helpers.mjs";

let svc;
let heavyToken;
let otherToken;
let otherUser;
// As dense as a rule may be (eight a day, under the 500-in-62-days bound),
// many times over: a 62-day listing of these is thousands of records.
const SERIES = 12;
const HOURS = [0, 1, 2, 3, 4, 5, 6, 7];
before(async () => {
  // Two reading threads, whatever the machine: the held listing keeps one.
  svc = await startService({ demo: false, args: ["--read-threads", "2"] });
  await svc.hook("clock", { now: "2026-03-04T12:00:00Z" });
  const seeded = await svc.hook("seed");
  heavyToken = await svc.session(seeded.email);
  otherToken = await svc.session("sam.rivera@example.net");
  otherUser = (await svc.call("GET", "/api/me", { token: otherToken })).json.userId;
  const writes = [];
  for (let i = 0; i < SERIES; i++) {
    writes.push(
      svc.call("POST", "/api/events", {
        token: heavyToken,
        body: {
          calendarId: seeded.calendars.primary,
          title: `Dense ${i}`,
          allDay: false,
          start: "2026-01-01T00:10",
          end: "2026-01-01T00:20",
          tz: "UTC",
          recurrence: [`RRULE:FREQ=DAILY;BYHOUR=${HOURS.join(",")}`],
          attendees: ["priya.natarajan@example.com", "tom.becker@example.com"],
        },
      }),
    );
  }
  for (const r of await Promise.all(writes)) assert.equal(r.status, 201, r.text);
});
after(() => svc.stop());

// A request held for ever, or one waiting behind it, would hang these: the
// guard turns that into a failure.
const hangGuard = { timeout: 60_000 };

// The heavy user's listing of `days` days from `start`, held on its reading
// thread; resolves once it is held.
function heldListing(start, days, tz) {
  const path = `/api/events?start=${start}&days=${days}&tz=${encodeURIComponent(tz)}`;
  return svc.sendHeld({ method: "GET", path: "/api/events" }, () =>
    svc.call("GET", path, { token: heavyToken }),
  );
}

// Every occurrence of every dense series in the window, once each, and in order.
function assertDenseListing(listed, firstDay, days) {
  assert.equal(listed.status, 200, listed.text);
  const dense = listed.json.events.filter((e) => e.title.startsWith("Dense "));
  const expected = [];
  for (let d = 0; d < days; d++) {
    const day = new Date(Date.parse(`${firstDay}T00:00:00Z`) + d * 86_400_000);
    for (const h of HOURS) {
      const at = new Date(day.getTime() + h * 3_600_000 + 10 * 60_000);
      expected.push(at.toISOString().replace(".000Z", "Z"));
    }
  }
  for (let i = 0; i < SERIES; i++) {
    const starts = dense.filter((e) => e.title === `Dense ${i}`).map((e) => e.startUtc);
    assert.deepEqual(starts, expected, `Dense ${i}`);
  }
  assert.equal(dense.length, SERIES * HOURS.length * days);
  assert.equal(new Set(dense.map((e) => e.id)).size, dense.length, "each occurrence once");
}

test("another user's requests are answered while a heavy listing holds its reading thread", hangGuard, async () => {
  const heavy = await heldListing("2026-03-01", 62, "UTC");
  for (let i = 0; i < 3; i++) {
    const me = await svc.call("GET", "/api/me", { token: otherToken });
    assert.equal(me.status, 200, me.text);
    assert.equal(me.json.userId, otherUser);
    const week = await svc.call("GET", "/api/events?start=2026-03-02&days=7&tz=UTC", {
      token: otherToken,
    });
    assert.equal(week.status, 200, week.text);
  }
  assert.equal(heavy.answered.done, false, "the listing is still held");
  assert.equal((await svc.call("GET", "/_local/holds")).json.held.length, 1);

  assert.equal(await svc.releaseHeld(), 1);
  assertDenseListing(await heavy.answer, "2026-03-01", 62);
});

test("writes of one user go on while another user's heavy listing holds its reading thread", hangGuard, async () => {
  // Days 2 March to 2 May in London time: in UTC the window starts at midnight
  // and ends an hour before it once summer time has begun, so the last day's
  // 00:10 UTC occurrences fall outside it and 62 whole days are listed.
  const heavy = await heldListing("2026-03-02", 62, "Europe/London");
  for (const minutes of [30, 45]) {
    const put = await svc.call("PUT", "/api/settings", {
      token: otherToken,
      body: { defaultEventMinutes: minutes },
    });
    assert.equal(put.status, 200, put.text);
    const got = await svc.call("GET", "/api/settings", { token: otherToken });
    assert.equal(got.json.defaultEventMinutes, minutes);
  }
  assert.equal(heavy.answered.done, false, "the listing is still held");

  assert.equal(await svc.releaseHeld(), 1);
  assertDenseListing(await heavy.answer, "2026-03-02", 62);
});

test("a held request is let go when the test surface is reset", hangGuard, async () => {
  const heavy = await heldListing("2026-03-03", 62, "UTC");
  const reset = await svc.call("POST", "/_local/reset");
  assert.equal(reset.status, 200, reset.text);
  // Let go before the reset took its turn: listed from the data as it was.
  assertDenseListing(await heavy.answer, "2026-03-03", 62);
  assert.deepEqual((await svc.call("GET", "/_local/holds")).json.held, []);
});

test("a held request does not keep the service from stopping", hangGuard, async () => {
  const own = await startService({ args: ["--read-threads", "2"] });
  try {
    const token = await own.session("alex.morgan@example.com");
    const held = await own.sendHeld({ method: "GET", path: "/api/me" }, () =>
      own.call("GET", "/api/me", { token }),
    );
    const exited = new Promise((r) => own.child.on("exit", (code) => r(code)));
    own.child.kill("SIGTERM");
    // A service that never stops is killed, which fails the test.
    const guard = setTimeout(() => own.child.kill("SIGKILL"), hangGuard.timeout / 2);
    assert.equal(await exited, 0, "the service stopped by itself");
    clearTimeout(guard);
    // Let go at the stop, its answer had no loop left to go out on.
    await held.answer.catch(() => {});
  } finally {
    await own.stop();
  }
});
