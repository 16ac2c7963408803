// A travel block written for a meeting follows it: it moves with the meeting
// (same gap, same length), goes when the meeting is deleted or declined, and
// is left alone once the user has edited it by hand.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDemo } from "./helpers.mjs";

let svc;
let ids;
let alex;
before(async () => {
  ({ svc, ids, alex } = await startDemo());
});
after(() => svc.stop());

const TOKYO = "Asia/Tokyo";
const SHIBUYA = { label: "Home", lat: 35.658, lng: 139.7016 };
const TOKYO_STATION = {
  placeId: "poi:tokyo-station",
  name: "Tokyo Station",
  lat: 35.6812,
  lng: 139.7671,
};
const call = (method, path, body) =>
  svc.call(method, path, { token: alex, body });

// A meeting at Tokyo Station from 12:00 to 13:00 on `date`, with a train
// block that arrives 10 minutes early: {meeting, block}.
async function meetingWithBlock(date) {
  const made = await call("POST", "/api/events", {
    calendarId: ids.calendars.primary,
    title: "Lunch",
    allDay: false,
    start: `${date}T12:00:00`,
    end: `${date}T13:00:00`,
    tz: TOKYO,
    location: "Tokyo Station",
    // With a guest, the user's own account is on the list and may answer.
    attendees: ["priya.natarajan@example.com"],
    place: TOKYO_STATION,
  });
  assert.equal(made.status, 201, made.text);
  const trip = await call("POST", "/api/travel", {
    toEventId: made.json.id,
    fromPlace: SHIBUYA,
    mode: "train",
    bufferMinutes: 10,
  });
  assert.equal(trip.status, 201, trip.text);
  return { meeting: made.json.id, block: trip.json.id };
}

// The events of `days` days from `date` in Tokyo, by id.
async function listed(date, days = 1) {
  const r = await call(
    "GET",
    `/api/events?start=${date}&days=${days}&tz=${encodeURIComponent(TOKYO)}`,
  );
  assert.equal(r.status, 200, r.text);
  return new Map(r.json.events.map((e) => [e.id, e]));
}
const minutes = (a, b) => (Date.parse(b) - Date.parse(a)) / 60_000;

test("a block moves with its meeting, keeping its gap and its length", async () => {
  const moves = [
    [
      "later the same day",
      "2026-03-12",
      "2026-03-12T15:30:00",
      "2026-03-12T16:30:00",
      TOKYO,
    ],
    [
      "to the next morning",
      "2026-03-13",
      "2026-03-14T09:00:00",
      "2026-03-14T10:00:00",
      TOKYO,
    ],
    [
      "earlier, in another zone",
      "2026-03-16",
      "2026-03-16T01:00:00",
      "2026-03-16T01:30:00",
      "Europe/London",
    ],
  ];
  for (const [name, date, start, end, tz] of moves) {
    const { meeting, block } = await meetingWithBlock(date);
    const before = await listed(date);
    const was = before.get(block);
    const gap = minutes(was.endUtc, before.get(meeting).startUtc);
    const length = minutes(was.startUtc, was.endUtc);
    assert.equal(gap, 10, name);

    const moved = await call("PATCH", `/api/events/${meeting}`, {
      start,
      end,
      tz,
      allDay: false,
    });
    assert.equal(moved.status, 200, `${name}: ${moved.text}`);
    const after = await listed("2026-03-11", 7);
    const now = after.get(block);
    assert.ok(now, `${name}: the block is still there`);
    assert.equal(minutes(now.endUtc, after.get(meeting).startUtc), gap, name);
    assert.equal(minutes(now.startUtc, now.endUtc), length, name);
    assert.equal(now.title, was.title, name);
    assert.equal(now.startTz, was.startTz, name);
  }
});

test("a block goes when its meeting is deleted or declined", async () => {
  const ends = [
    [
      "deleted",
      "2026-03-18",
      (meeting) => call("DELETE", `/api/events/${meeting}`),
    ],
    [
      "declined",
      "2026-03-19",
      (meeting) =>
        call("POST", `/api/events/${meeting}/rsvp`, { response: "declined" }),
    ],
  ];
  for (const [name, date, end] of ends) {
    const { meeting, block } = await meetingWithBlock(date);
    assert.ok((await listed(date)).has(block));
    const r = await end(meeting);
    assert.ok(r.status < 300, `${name}: ${r.status} ${r.text}`);
    const left = await listed(date);
    assert.equal(left.has(block), false, `${name}: the block is gone`);
    assert.equal(
      svc.sql(`SELECT count(*) FROM events WHERE id = '${block}';`).trim(),
      "0",
      name,
    );
  }
  // Accepting keeps it.
  const { meeting, block } = await meetingWithBlock("2026-03-20");
  assert.equal(
    (
      await call("POST", `/api/events/${meeting}/rsvp`, {
        response: "tentative",
      })
    ).status,
    200,
  );
  assert.ok((await listed("2026-03-20")).has(block));
});

test("a block edited by hand no longer follows its meeting", async () => {
  const { meeting, block } = await meetingWithBlock("2026-03-23");
  const edited = await call("PATCH", `/api/events/${block}`, {
    title: "Train → lunch, the long way",
  });
  assert.equal(edited.status, 200, edited.text);
  const before = (await listed("2026-03-23")).get(block);

  assert.equal(
    (
      await call("PATCH", `/api/events/${meeting}`, {
        start: "2026-03-23T17:00:00",
        end: "2026-03-23T18:00:00",
        tz: TOKYO,
        allDay: false,
      })
    ).status,
    200,
  );
  assert.deepEqual(
    (await listed("2026-03-23")).get(block),
    before,
    "it stays where the user put it",
  );
  // A new trip for the meeting writes a block of its own beside it.
  const trip = await call("POST", "/api/travel", {
    toEventId: meeting,
    fromPlace: SHIBUYA,
    mode: "drive",
    bufferMinutes: 0,
  });
  assert.equal(trip.status, 201, trip.text);
  assert.ok((await listed("2026-03-23")).has(block));
  // Deleting the meeting takes only the block that still follows it.
  assert.equal((await call("DELETE", `/api/events/${meeting}`)).status, 200);
  const left = await listed("2026-03-23");
  assert.ok(left.has(block));
  assert.equal(left.has(trip.json.id), false);
});

test("a block for one occurrence of a repeating meeting follows that occurrence", async () => {
  const made = await call("POST", "/api/events", {
    calendarId: ids.calendars.primary,
    title: "Weekly lunch",
    allDay: false,
    start: "2026-04-06T12:00:00",
    end: "2026-04-06T13:00:00",
    tz: TOKYO,
    recurrence: ["RRULE:FREQ=WEEKLY;COUNT=4"],
    location: "Tokyo Station",
    place: TOKYO_STATION,
  });
  assert.equal(made.status, 201, made.text);
  const second = [...(await listed("2026-04-13")).values()].find(
    (e) => e.title === "Weekly lunch",
  );
  assert.ok(second, "the second occurrence is listed");
  const trip = await call("POST", "/api/travel", {
    toEventId: second.id,
    fromPlace: SHIBUYA,
    mode: "walk",
    bufferMinutes: 5,
  });
  assert.equal(trip.status, 201, trip.text);
  const was = (await listed("2026-04-13")).get(trip.json.id);

  const moved = await call("PATCH", `/api/events/${second.id}`, {
    start: "2026-04-14T18:00:00",
    end: "2026-04-14T19:00:00",
    tz: TOKYO,
    allDay: false,
  });
  assert.equal(moved.status, 200, moved.text);
  const week = await listed("2026-04-13", 7);
  const block = week.get(trip.json.id);
  assert.equal(minutes(block.endUtc, week.get(second.id).startUtc), 5);
  assert.equal(
    minutes(block.startUtc, block.endUtc),
    minutes(was.startUtc, was.endUtc),
  );

  // Deleting the whole series takes the occurrence's block with it.
  assert.equal(
    (await call("DELETE", `/api/events/${made.json.id}`)).status,
    200,
  );
  assert.equal((await listed("2026-04-13", 7)).has(trip.json.id), false);
});
