// The alerts a device asks for: every reminder due in a stretch of time, from
// the events' own reminders or their calendars' defaults, series expanded with
// their moved and cancelled occurrences, and nothing from informational or
// hidden calendars, declined invitations or events already over.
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

const call = async (method, path, body, status = 200) => {
  const r = await svc.call(method, path, { token: alex, body });
  assert.equal(r.status, status, `${method} ${path}: ${r.text}`);
  return r.json;
};
const alertsBetween = async (from, to, tz = "Europe/London") =>
  (
    await call(
      "GET",
      `/api/alerts?from=${from}&to=${to}&tz=${encodeURIComponent(tz)}`,
    )
  ).alerts;
// The alerts of the events whose ids start with `id`, as "at offset" lines.
const of = (alerts, id) =>
  alerts
    .filter((a) => a.eventId === id || a.eventId.startsWith(id + "_"))
    .map((a) => `${a.at} ${a.offset}`);
const addEvent = async (body) =>
  (
    await call(
      "POST",
      "/api/events",
      {
        calendarId: ids.calendars.primary,
        allDay: false,
        tz: "Europe/London",
        ...body,
      },
      201,
    )
  ).id;

test("own reminders win over the calendar's defaults, and an empty list means none", async () => {
  await call("PATCH", `/api/calendars/${ids.calendars.primary}`, {
    defaultReminders: [{ minutesBefore: 30 }],
    defaultAllDayReminders: [{ daysBefore: 1, at: "18:00" }],
  });
  const me = await call("GET", "/api/me");
  const primary = me.accounts
    .flatMap((a) => a.calendars)
    .find((c) => c.id === ids.calendars.primary);
  assert.deepEqual(primary.defaultReminders, [{ minutesBefore: 30 }]);
  assert.deepEqual(primary.defaultAllDayReminders, [
    { at: "18:00", daysBefore: 1 },
  ]);

  const own = await addEvent({
    title: "Design review",
    start: "2026-03-05T10:00",
    end: "2026-03-05T11:00",
    location: "Room 4",
    reminders: [{ minutesBefore: 10 }, { minutesBefore: 0 }],
  });
  const byDefault = await addEvent({
    title: "Standup",
    start: "2026-03-05T09:00",
    end: "2026-03-05T09:15",
  });
  const none = await addEvent({
    title: "Quiet",
    start: "2026-03-05T13:00",
    end: "2026-03-05T14:00",
    reminders: [],
  });
  const trip = await addEvent({
    title: "Trip",
    allDay: true,
    start: "2026-03-06",
    end: "2026-03-08",
  });
  const listed = await call(
    "GET",
    "/api/events?start=2026-03-05&days=1&tz=Europe%2FLondon",
  );
  assert.deepEqual(listed.events.find((e) => e.id === own).reminders, [
    { minutesBefore: 10 },
    { minutesBefore: 0 },
  ]);
  assert.equal(listed.events.find((e) => e.id === byDefault).reminders, undefined);

  const alerts = await alertsBetween("2026-03-04T12:00:00Z", "2026-03-06T12:00:00Z", "Asia/Tokyo");
  assert.deepEqual(of(alerts, own), ["2026-03-05T09:50:00Z 10", "2026-03-05T10:00:00Z 0"]);
  assert.deepEqual(of(alerts, byDefault), ["2026-03-05T08:30:00Z 30"]);
  assert.deepEqual(of(alerts, none), []);
  // The day before at 18:00 in the zone asked for (Tokyo, 9 hours ahead).
  assert.deepEqual(of(alerts, trip), ["2026-03-05T09:00:00Z 360"]);
  const first = alerts.find((a) => a.eventId === own);
  assert.equal(first.title, "Design review");
  assert.equal(first.startUtc, "2026-03-05T10:00:00Z");
  assert.equal(first.location, "Room 4");
  const ats = alerts.map((a) => a.at);
  assert.deepEqual(ats, [...ats].sort(), "ordered by the instant to alert");

  // Taking the reminders away puts the defaults back; a stretch starting
  // after the event's end gives nothing.
  await call("PATCH", `/api/events/${own}`, { reminders: null });
  assert.deepEqual(
    of(await alertsBetween("2026-03-04T12:00:00Z", "2026-03-06T12:00:00Z"), own),
    ["2026-03-05T09:30:00Z 30"],
  );
  await call("PATCH", `/api/events/${own}`, { reminders: [{ minutesBefore: 0 }] });
  assert.deepEqual(
    of(await alertsBetween("2026-03-05T09:59:00Z", "2026-03-05T12:00:00Z"), own),
    ["2026-03-05T10:00:00Z 0"],
  );
  assert.deepEqual(
    of(await alertsBetween("2026-03-05T11:00:00Z", "2026-03-06T12:00:00Z"), own),
    [],
  );
  await call("PATCH", `/api/calendars/${ids.calendars.primary}`, {
    defaultReminders: [],
    defaultAllDayReminders: null,
  });
});

test("a series alerts for each occurrence, a moved one at its new time, a cancelled one not at all", async () => {
  const series = await addEvent({
    title: "Weekly sync",
    start: "2026-03-09T10:00",
    end: "2026-03-09T10:30",
    recurrence: ["RRULE:FREQ=WEEKLY;COUNT=4"],
    reminders: [{ minutesBefore: 15 }],
  });
  const weeks = await call(
    "GET",
    "/api/events?start=2026-03-09&days=28&tz=Europe%2FLondon",
  );
  const occurrences = weeks.events.filter((e) => e.id.startsWith(series + "_"));
  assert.equal(occurrences.length, 4);
  // The second moves an hour later, the third is cancelled.
  await call("PATCH", `/api/events/${occurrences[1].id}`, {
    start: "2026-03-16T11:00",
    end: "2026-03-16T11:30",
    tz: "Europe/London",
    allDay: false,
  });
  await call("DELETE", `/api/events/${occurrences[2].id}`);
  // London moves to summer time on 29 March: the fourth is an hour earlier in UTC.
  assert.deepEqual(
    of(await alertsBetween("2026-03-09T00:00:00Z", "2026-03-16T00:00:00Z"), series),
    ["2026-03-09T09:45:00Z 15"],
  );
  assert.deepEqual(
    of(await alertsBetween("2026-03-16T00:00:00Z", "2026-03-23T00:00:00Z"), series),
    ["2026-03-16T10:45:00Z 15"],
  );
  assert.deepEqual(
    of(await alertsBetween("2026-03-23T00:00:00Z", "2026-03-30T00:00:00Z"), series),
    [],
  );
  assert.deepEqual(
    of(await alertsBetween("2026-03-29T12:00:00Z", "2026-04-05T00:00:00Z"), series),
    ["2026-03-30T08:45:00Z 15"],
  );
  const alert = (await alertsBetween("2026-03-16T00:00:00Z", "2026-03-23T00:00:00Z")).find(
    (a) => a.eventId === occurrences[1].id,
  );
  assert.equal(alert.startUtc, "2026-03-16T11:00:00Z");
});

test("informational and hidden calendars, and declined invitations, give none", async () => {
  const silent = [];
  for (const calendarId of [ids.calendars.family, ids.calendars.hidden]) {
    const r = await svc.call("POST", "/api/events", {
      token: alex,
      body: {
        calendarId,
        title: "Quiet calendar",
        allDay: false,
        start: "2026-03-05T15:00",
        end: "2026-03-05T16:00",
        tz: "Europe/London",
        reminders: [{ minutesBefore: 10 }],
      },
    });
    // The hidden calendar is read-only in the fixture: mark it hidden after.
    if (r.status === 201) silent.push(r.json.id);
  }
  const visible = await addEvent({
    title: "Was hidden",
    start: "2026-03-05T15:00",
    end: "2026-03-05T16:00",
    reminders: [{ minutesBefore: 10 }],
  });
  await call("PATCH", `/api/calendars/${ids.calendars.primary}`, { hidden: true });
  silent.push(visible);
  const alerts = await alertsBetween("2026-03-04T12:00:00Z", "2026-03-06T12:00:00Z");
  for (const id of silent) assert.deepEqual(of(alerts, id), [], id);
  await call("PATCH", `/api/calendars/${ids.calendars.primary}`, { hidden: false });
  assert.deepEqual(
    of(await alertsBetween("2026-03-04T12:00:00Z", "2026-03-06T12:00:00Z"), visible),
    ["2026-03-05T14:50:00Z 10"],
  );

  const week = await call(
    "GET",
    "/api/events?start=2026-03-02&days=7&tz=Europe%2FLondon",
  );
  const invite = week.events.find(
    (e) => e.responseStatus === "needsAction" && !e.allDay && e.startUtc > "2026-03-04T12:00:00Z",
  );
  assert.ok(invite, "the fixture has an open invitation ahead");
  await call("PATCH", `/api/events/${invite.id}`, { reminders: [{ minutesBefore: 5 }] });
  const to = "2026-03-10T12:00:00Z";
  assert.equal(of(await alertsBetween("2026-03-04T12:00:00Z", to), invite.id).length, 1);
  await call("POST", `/api/events/${invite.id}/rsvp`, { response: "declined" });
  assert.deepEqual(of(await alertsBetween("2026-03-04T12:00:00Z", to), invite.id), []);
});

test("reminders and stretches are checked", async () => {
  const id = await addEvent({
    title: "Checked",
    start: "2026-03-05T10:00",
    end: "2026-03-05T11:00",
  });
  const cases = [
    [`/api/events/${id}`, { reminders: [{ daysBefore: 1, at: "09:00" }] }],
    [`/api/events/${id}`, { reminders: [{ minutesBefore: -5 }] }],
    [`/api/events/${id}`, { reminders: { minutesBefore: 5 } }],
    [`/api/calendars/${ids.calendars.primary}`, { defaultReminders: [{ daysBefore: 0, at: "09:00" }] }],
    [`/api/calendars/${ids.calendars.primary}`, { defaultAllDayReminders: [{ minutesBefore: 5 }] }],
  ];
  for (const [path, body] of cases) {
    const r = await svc.call("PATCH", path, { token: alex, body });
    assert.equal(r.status, 400, `${path} ${JSON.stringify(body)}: ${r.text}`);
    assert.ok(r.json.error, r.text);
  }
  // Turning a timed event all-day without new reminders drops its old ones.
  await call("PATCH", `/api/events/${id}`, { reminders: [{ minutesBefore: 5 }] });
  await call("PATCH", `/api/events/${id}`, { allDay: true, start: "2026-03-05", end: "2026-03-06" });
  const day = await call("GET", "/api/events?start=2026-03-05&days=1&tz=Europe%2FLondon");
  assert.equal(day.events.find((e) => e.id === id).reminders, undefined);

  for (const query of [
    "from=2026-03-05T00:00:00Z",
    "from=2026-03-05T00:00:00Z&to=2026-03-04T00:00:00Z",
    "from=2026-03-01T00:00:00Z&to=2026-03-09T00:00:00Z",
    "from=yesterday&to=2026-03-05T00:00:00Z",
    "from=2026-03-05T00:00:00Z&to=2026-03-06T00:00:00Z&tz=Mars%2FOlympus",
  ]) {
    const r = await svc.call("GET", `/api/alerts?${query}`, { token: alex });
    assert.equal(r.status, 400, `${query}: ${r.text}`);
  }
  assert.equal(
    (await svc.call("GET", "/api/alerts?from=2026-03-05T00:00:00Z&to=2026-03-06T00:00:00Z")).status,
    401,
  );
});

test("the copy of an invitation in another account follows its own calendar's defaults", async () => {
  const me = await call("GET", "/api/me");
  const work = me.accounts.find((a) => a.calendars.some((c) => c.id === ids.calendars.second));
  await call("PATCH", `/api/calendars/${ids.calendars.second}`, {
    defaultReminders: [{ minutesBefore: 20 }],
  });
  const id = await addEvent({
    title: "Cross-account sync",
    start: "2026-03-06T10:00",
    end: "2026-03-06T10:30",
    attendees: [work.email],
    reminders: [{ minutesBefore: 5 }],
  });
  const alerts = await alertsBetween("2026-03-05T12:00:00Z", "2026-03-06T12:00:00Z");
  const mine = alerts.filter((a) => a.title === "Cross-account sync");
  assert.deepEqual(
    mine.map((a) => [a.eventId === id ? "organizer" : "guest", a.at]).sort(),
    [
      ["guest", "2026-03-06T09:40:00Z"],
      ["organizer", "2026-03-06T09:55:00Z"],
    ],
  );
  await call("PATCH", `/api/calendars/${ids.calendars.second}`, { defaultReminders: [] });
});
