// One user's heavy work must not hold up another user: a long listing runs on
// its own thread while other requests are answered beside it. Asserted by the
// order of answers, not by how long anything takes.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "./helpers.mjs";

let svc;
let heavyToken;
let otherToken;
before(async () => {
  svc = await startService({ demo: false });
  await svc.hook("clock", { now: "2026-03-04T12:00:00Z" });
  const seeded = await svc.hook("seed");
  heavyToken = await svc.session(seeded.email);
  otherToken = await svc.session("sam.rivera@example.net");
  // As dense as a rule may be (eight a day, under the 500-in-62-days bound),
  // many times over: a 62-day listing of these is thousands of records.
  const rule = "RRULE:FREQ=DAILY;BYHOUR=0,1,2,3,4,5,6,7";
  const writes = [];
  for (let i = 0; i < 12; i++) {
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
          recurrence: [rule],
          attendees: ["priya.natarajan@example.com", "tom.becker@example.com"],
        },
      }),
    );
  }
  for (const r of await Promise.all(writes)) assert.equal(r.status, 201, r.text);
});
after(() => svc.stop());

test("another user's requests are answered while a heavy listing runs", async () => {
  let heavyDone = false;
  // Each window is new, so no kept answer shortens it.
  const heavy = svc
    .call("GET", "/api/events?start=2026-03-01&days=62&tz=UTC", { token: heavyToken })
    .then((r) => {
      heavyDone = true;
      return r;
    });
  // Give the heavy request a head start so it is being worked on, then ask as the
  // other user until the heavy one is answered.
  await new Promise((r) => setTimeout(r, 50));
  const before = [];
  while (!heavyDone) {
    const me = await svc.call("GET", "/api/me", { token: otherToken });
    assert.equal(me.status, 200);
    if (!heavyDone) before.push(me);
    if (before.length >= 3) break;
  }
  const listed = await heavy;
  assert.equal(listed.status, 200);
  assert.ok(listed.json.events.length > 5000, `${listed.json.events.length} events listed`);
  assert.ok(before.length >= 1, "no answer for the other user arrived before the heavy listing");
});

test("writes of one user go on while another user's heavy listing runs", async () => {
  let heavyDone = false;
  const heavy = svc
    .call("GET", "/api/events?start=2026-03-02&days=62&tz=Europe/London", { token: heavyToken })
    .then((r) => {
      heavyDone = true;
      return r;
    });
  await new Promise((r) => setTimeout(r, 50));
  const before = [];
  while (!heavyDone && before.length < 2) {
    const put = await svc.call("PUT", "/api/settings", {
      token: otherToken,
      body: { defaultEventMinutes: 30 + before.length * 15 },
    });
    assert.equal(put.status, 200, put.text);
    if (!heavyDone) before.push(put);
  }
  assert.equal((await heavy).status, 200);
  assert.ok(before.length >= 1, "the other user's write waited for the heavy listing");
});
