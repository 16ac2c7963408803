// Imported series with dates of their own (RDATE) beside or instead of a rule,
// what an import tells open windows, and UIDs another calendar already holds.
// Checked through the listing, the alerts and the export the user meets.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService, openSocket, waitFor } from "./helpers.mjs";

let svc;
let ids;
let alex;
before(async () => {
  svc = await startService({ demo: false });
  await svc.hook("clock", { now: "2026-03-01T12:00:00Z" });
  ids = await svc.hook("seed", { fixture: "demo" });
  alex = await svc.session("alex.morgan@example.com");
});
after(() => svc.stop());

const calendar = (...lines) =>
  [
    "BEGIN:VCALENDAR",
    "VERSION:2.0",
    "PRODID:-//Test//EN",
    ...lines,
    "END:VCALENDAR",
    "",
  ].join("\r\n");
const vevent = (...lines) => ["BEGIN:VEVENT", ...lines, "END:VEVENT"];

async function importInto(calendarId, body, { query = "", token = alex } = {}) {
  const res = await fetch(
    `${svc.base}/api/calendars/${calendarId}/import${query}`,
    {
      method: "POST",
      headers: {
        authorization: `Bearer ${token}`,
        "content-type": "text/calendar",
      },
      body,
    },
  );
  const text = await res.text();
  return { status: res.status, text, json: JSON.parse(text) };
}

async function emptyCalendar(name) {
  const accountId = svc
    .sql(
      `SELECT account_id FROM calendars WHERE id = '${ids.calendars.primary}';`,
    )
    .trim();
  const id = `cal_${name}`;
  svc.sql(
    `INSERT INTO calendars (id, account_id, summary, color, access_role) ` +
      `VALUES ('${id}', '${accountId}', '${name}', '#336699', 'owner');`,
  );
  return id;
}

const call = async (method, path, body, status = 200) => {
  const r = await svc.call(method, path, { token: alex, body });
  assert.equal(r.status, status, `${method} ${path}: ${r.text}`);
  return r.json;
};
const inCalendar = async (calendarId, start, days, tz = "UTC") =>
  (
    await call(
      "GET",
      `/api/events?start=${start}&days=${days}&tz=${encodeURIComponent(tz)}`,
    )
  ).events.filter((e) => e.calendarId === calendarId);

// A weekly rule of four, one of its weeks excluded; added dates in the series'
// zone (one after the change to summer time), in UTC, as a bare date and as a
// period; one added date excluded again and one moved by an override.
const berlinSeries = calendar(
  ...vevent(
    "UID:mixed@test",
    "DTSTART;TZID=Europe/Berlin:20260302T090000",
    "DTEND;TZID=Europe/Berlin:20260302T100000",
    "SUMMARY:Review",
    "RRULE:FREQ=WEEKLY;COUNT=4",
    "RDATE;TZID=Europe/Berlin:20260305T140000,20260331T090000",
    "RDATE:20260311T120000Z",
    "RDATE;VALUE=DATE:20260313",
    "RDATE;VALUE=PERIOD:20260320T070000Z/PT2H",
    "EXDATE;TZID=Europe/Berlin:20260309T090000",
    "EXDATE:20260311T120000Z",
  ),
  ...vevent(
    "UID:mixed@test",
    "RECURRENCE-ID;TZID=Europe/Berlin:20260305T140000",
    "DTSTART;TZID=Europe/Berlin:20260306T160000",
    "DTEND;TZID=Europe/Berlin:20260306T170000",
    "SUMMARY:Review (moved)",
  ),
  // No rule at all: the first date and the added ones.
  ...vevent(
    "UID:dates@test",
    "DTSTART;VALUE=DATE:20260303",
    "DTEND;VALUE=DATE:20260304",
    "SUMMARY:Inventory",
    "RDATE;VALUE=DATE:20260310,20260324",
    "EXDATE;VALUE=DATE:20260310",
  ),
);

const expectedReview = [
  ["Review", "2026-03-02T09:00:00", "2026-03-02T08:00:00Z"],
  ["Review (moved)", "2026-03-06T16:00:00", "2026-03-06T15:00:00Z"],
  // A date on a timed series starts at the series' time of day.
  ["Review", "2026-03-13T09:00:00", "2026-03-13T08:00:00Z"],
  ["Review", "2026-03-16T09:00:00", "2026-03-16T08:00:00Z"],
  ["Review", "2026-03-20T08:00:00", "2026-03-20T07:00:00Z"],
  ["Review", "2026-03-23T09:00:00", "2026-03-23T08:00:00Z"],
  // Summer time: the wall given, an hour less from UTC.
  ["Review", "2026-03-31T09:00:00", "2026-03-31T07:00:00Z"],
];

test("added dates are drawn with the rule, less the excluded ones, with their overrides", async () => {
  const cal = await emptyCalendar("mixed");
  const r = await importInto(cal, berlinSeries);
  assert.equal(r.status, 201, r.text);
  assert.deepEqual([r.json.imported, r.json.skipped], [2, []]);

  const events = await inCalendar(cal, "2026-03-01", 35);
  assert.deepEqual(
    events
      .filter((e) => !e.allDay)
      .map((e) => [e.title, e.startWall, e.startUtc]),
    expectedReview,
  );
  assert.ok(events.every((e) => e.allDay || e.startTz === "Europe/Berlin"));
  assert.deepEqual(
    events
      .filter((e) => e.allDay)
      .map((e) => [e.title, e.startWall, e.endWall]),
    [
      ["Inventory", "2026-03-03", "2026-03-04"],
      ["Inventory", "2026-03-24", "2026-03-25"],
    ],
  );
  // A window holding only an added date finds it: the series' span covers it.
  assert.deepEqual(
    (await inCalendar(cal, "2026-03-30", 3)).map((e) => e.startUtc),
    ["2026-03-31T07:00:00Z"],
  );

  // An added occurrence is an occurrence like any other: it can be changed and
  // cancelled on its own.
  const added = events.find((e) => e.startUtc === "2026-03-20T07:00:00Z");
  await call("PATCH", `/api/events/${added.id}`, { title: "Review (Friday)" });
  const [renamed] = await inCalendar(cal, "2026-03-20", 1);
  assert.deepEqual(
    [renamed.title, renamed.startUtc],
    ["Review (Friday)", "2026-03-20T07:00:00Z"],
  );
  await call("DELETE", `/api/events/${renamed.id}`);
  assert.deepEqual(
    (await inCalendar(cal, "2026-03-16", 8)).map((e) => e.startUtc),
    ["2026-03-16T08:00:00Z", "2026-03-23T08:00:00Z"],
  );
});

test("added dates raise their alerts", async () => {
  const cal = await emptyCalendar("alerted");
  await call("PATCH", `/api/calendars/${cal}`, {
    defaultReminders: [{ minutesBefore: 15 }],
  });
  assert.equal((await importInto(cal, berlinSeries)).status, 201);
  const series = svc
    .sql(
      `SELECT id FROM events WHERE calendar_id = '${cal}' AND title = 'Review';`,
    )
    .trim();
  const at = [];
  for (const [from, to] of [
    ["2026-03-12T00:00:00Z", "2026-03-19T00:00:00Z"],
    ["2026-03-19T00:00:00Z", "2026-03-26T00:00:00Z"],
    ["2026-03-26T00:00:00Z", "2026-04-01T00:00:00Z"],
  ]) {
    const { alerts } = await call(
      "GET",
      `/api/alerts?from=${from}&to=${to}&tz=UTC`,
    );
    at.push(
      ...alerts
        .filter((a) => a.eventId.startsWith(series + "_"))
        .map((a) => a.at),
    );
  }
  assert.deepEqual(at, [
    "2026-03-13T07:45:00Z",
    "2026-03-16T07:45:00Z",
    "2026-03-20T06:45:00Z",
    "2026-03-23T07:45:00Z",
    "2026-03-31T06:45:00Z",
  ]);
});

test("added dates export again and survive the round trip", async () => {
  const cal = await emptyCalendar("source");
  assert.equal((await importInto(cal, berlinSeries)).status, 201);
  const out = await svc.call("GET", `/api/calendars/${cal}/export.ics`, {
    token: alex,
  });
  assert.equal(out.status, 200);
  const unfolded = out.text.replace(/\r\n[ \t]/g, "");
  assert.match(unfolded, /\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n/);
  // Five added to the review (one of them excluded again), two to the inventory.
  assert.equal((unfolded.match(/\r\nRDATE[;:]/g) ?? []).length, 7, unfolded);
  assert.doesNotMatch(
    unfolded,
    /RRULE:[^\r]*RDATE/,
    "the added dates are no part of the rule",
  );

  const copy = await emptyCalendar("copy");
  assert.equal((await importInto(copy, out.text)).status, 201);
  const shape = (events) =>
    events.map((e) => [e.title, e.allDay, e.startWall, e.startUtc ?? null]);
  assert.deepEqual(
    shape(await inCalendar(copy, "2026-03-01", 35)),
    shape(await inCalendar(cal, "2026-03-01", 35)),
  );
});

test("a preview tells no window to refetch; an import and its undo do", async () => {
  const user = await svc.newUser("notices");
  const me = (await svc.call("GET", "/api/me", { token: user.token })).json;
  const target = me.accounts
    .flatMap((a) => a.calendars)
    .find((c) => c.accessRole === "owner").id;
  const socket = openSocket(svc.base, user.token);
  await socket.opened;
  const file = calendar(
    ...vevent(
      "UID:n@test",
      "DTSTART:20260303T100000Z",
      "DTEND:20260303T110000Z",
      "SUMMARY:N",
    ),
  );

  const preview = await importInto(target, file, {
    query: "?preview=1",
    token: user.token,
  });
  assert.equal(preview.status, 200, preview.text);
  assert.equal(await svc.noticesOf(user.userId), 0, "a preview is no change");
  const refused = await importInto("cal_nope", file, { token: user.token });
  assert.equal(refused.status, 404);
  assert.equal(await svc.noticesOf(user.userId), 0, "nor is a refused import");

  const real = await importInto(target, file, { token: user.token });
  assert.equal(real.status, 201, real.text);
  assert.equal(await svc.noticesOf(user.userId), 1);
  await waitFor(() => socket.frames.length > 0, "the import's notice");
  assert.deepEqual(socket.frames, [{ type: "changed" }]);

  const undo = await svc.call("DELETE", `/api/imports/${real.json.importId}`, {
    token: user.token,
  });
  assert.equal(undo.status, 200);
  assert.equal(await svc.noticesOf(user.userId), 2);
});

test("a UID another calendar holds is matched in the target calendar only", async () => {
  // A meeting of the primary calendar with its guests.
  const [meetingUid, meetingId] = svc
    .sql(
      `SELECT e.ical_uid || '|' || e.id FROM events e WHERE e.calendar_id = '${ids.calendars.primary}' ` +
        `AND e.rrule IS NULL AND EXISTS (SELECT 1 FROM attendees a WHERE a.ical_uid = e.ical_uid) ` +
        `ORDER BY e.id LIMIT 1;`,
    )
    .trim()
    .split("|");
  assert.ok(meetingUid, "the demo calendar has a meeting with guests");
  const guestsOf = () =>
    svc
      .sql(
        `SELECT email FROM attendees WHERE ical_uid = '${meetingUid}' ORDER BY email;`,
      )
      .trim();
  const meetingGuests = guestsOf();
  const meetingDay = svc
    .sql(
      `SELECT substr(start_wall, 1, 10) FROM events WHERE id = '${meetingId}';`,
    )
    .trim();
  const meetingNow = async () =>
    (await inCalendar(ids.calendars.primary, meetingDay, 1)).find(
      (e) => e.id === meetingId,
    );
  const meeting = await meetingNow();
  assert.ok(meeting.attendees.length > 0);

  const cal = await emptyCalendar("clash");
  const file = (title) =>
    calendar(
      ...vevent(
        `UID:${meetingUid}`,
        "DTSTART:20260310T150000Z",
        "DTEND:20260310T160000Z",
        `SUMMARY:${title}`,
        "ORGANIZER:mailto:zoe@example.org",
        "ATTENDEE;CN=Zoe;PARTSTAT=ACCEPTED:mailto:zoe@example.org",
        "ATTENDEE;CN=Yan:mailto:yan@example.org",
      ),
    );
  const preview = await importInto(cal, file("Copied"), {
    query: "?preview=1",
  });
  assert.deepEqual(
    [preview.json.imported, preview.json.updated],
    [1, 0],
    "no update elsewhere",
  );
  const first = await importInto(cal, file("Copied"));
  assert.deepEqual([first.json.imported, first.json.updated], [1, 0]);
  const again = await importInto(cal, file("Copied again"));
  assert.deepEqual(
    [again.json.imported, again.json.updated],
    [0, 1],
    "updates its own copy",
  );

  const [copied] = await inCalendar(cal, "2026-03-09", 7);
  assert.equal(copied.title, "Copied again");
  assert.deepEqual(
    copied.attendees.map((a) => a.email),
    ["zoe@example.org", "yan@example.org"],
  );
  // The other calendar's meeting is as it was.
  assert.equal(guestsOf(), meetingGuests);
  assert.deepEqual(await meetingNow(), meeting);
  // The file's UID is what goes out again.
  const out = await svc.call("GET", `/api/calendars/${cal}/export.ics`, {
    token: alex,
  });
  assert.match(
    out.text,
    new RegExp(
      `\\r\\nUID:${meetingUid.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}\\r\\n`,
    ),
  );

  // Undoing both imports leaves the meeting and its guests alone.
  for (const r of [again, first]) {
    assert.equal(
      (
        await svc.call("DELETE", `/api/imports/${r.json.importId}`, {
          token: alex,
        })
      ).status,
      200,
    );
  }
  assert.deepEqual(await inCalendar(cal, "2026-03-09", 7), []);
  assert.equal(guestsOf(), meetingGuests);
  assert.deepEqual(await meetingNow(), meeting);
});

test("added dates follow a series edited from one occurrence on, and a series moved as a whole", async () => {
  const cal = await emptyCalendar("split");
  const file = calendar(
    ...vevent(
      "UID:split@test",
      "DTSTART;TZID=Europe/Berlin:20260302T090000",
      "DTEND;TZID=Europe/Berlin:20260302T100000",
      "SUMMARY:Sync",
      "RRULE:FREQ=WEEKLY;COUNT=4",
      "RDATE;TZID=Europe/Berlin:20260305T140000,20260319T140000",
    ),
  );
  assert.equal((await importInto(cal, file)).status, 201);
  const shown = async () =>
    (await inCalendar(cal, "2026-03-01", 35)).map(
      (e) => `${e.title} ${e.startWall}`,
    );
  const at = async (wall) =>
    (await inCalendar(cal, "2026-03-01", 35)).find((e) => e.startWall === wall);

  // From the third Monday on: the count goes on with the rule's own two left,
  // and each added date stays on its side of the cut.
  const third = await at("2026-03-16T09:00:00");
  const split = await svc.call(
    "PATCH",
    `/api/events/${third.id}?scope=following`,
    {
      token: alex,
      body: { title: "Sync v2" },
    },
  );
  assert.equal(split.status, 200, split.text);
  assert.deepEqual(await shown(), [
    "Sync 2026-03-02T09:00:00",
    "Sync 2026-03-05T14:00:00",
    "Sync 2026-03-09T09:00:00",
    "Sync v2 2026-03-16T09:00:00",
    "Sync v2 2026-03-19T14:00:00",
    "Sync v2 2026-03-23T09:00:00",
  ]);

  // The new series an hour later, as a whole: its added date moves too.
  const moved = await svc.call(
    "PATCH",
    `/api/events/${(await at("2026-03-23T09:00:00")).id}?scope=all`,
    {
      token: alex,
      body: {
        allDay: false,
        start: "2026-03-23T10:00",
        end: "2026-03-23T11:00",
        tz: "Europe/Berlin",
      },
    },
  );
  assert.equal(moved.status, 200, moved.text);
  assert.deepEqual((await shown()).slice(3), [
    "Sync v2 2026-03-16T10:00:00",
    "Sync v2 2026-03-19T15:00:00",
    "Sync v2 2026-03-23T10:00:00",
  ]);
});
