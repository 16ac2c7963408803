// Importing and exporting iCalendar files through the real routes, checked
// through the event listing the client reads.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "./helpers.mjs";

let svc;
let ids;
let alex;
before(async () => {
  svc = await startService({ demo: false });
  await svc.hook("clock", { now: "2026-03-04T12:00:00Z" });
  ids = await svc.hook("seed", { fixture: "demo" });
  alex = await svc.session("alex.morgan@example.com");
});
after(() => svc.stop());

const calendar = (...lines) =>
  ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Test//EN", ...lines, "END:VCALENDAR", ""].join(
    "\r\n",
  );
const vevent = (...lines) => ["BEGIN:VEVENT", ...lines, "END:VEVENT"];

// The body goes as bytes, as a file's content would.
async function importInto(calendarId, body, query = "") {
  const res = await fetch(`${svc.base}/api/calendars/${calendarId}/import${query}`, {
    method: "POST",
    headers: { authorization: `Bearer ${alex}`, "content-type": "text/calendar" },
    body,
  });
  const text = await res.text();
  return { status: res.status, text, json: JSON.parse(text) };
}

// A calendar of the user's own with nothing in it.
async function emptyCalendar(name) {
  const accountId = svc
    .sql(`SELECT account_id FROM calendars WHERE id = '${ids.calendars.primary}';`)
    .trim();
  const id = `cal_${name}`;
  svc.sql(
    `INSERT INTO calendars (id, account_id, summary, color, access_role) ` +
      `VALUES ('${id}', '${accountId}', '${name}', '#336699', 'owner');`,
  );
  return id;
}

const listing = async (start, days, tz = "Europe/London") => {
  const r = await svc.call(
    "GET",
    `/api/events?start=${start}&days=${days}&tz=${encodeURIComponent(tz)}`,
    { token: alex },
  );
  assert.equal(r.status, 200, r.text);
  return r.json.events;
};
const inCalendar = async (calendarId, start, days, tz) =>
  (await listing(start, days, tz)).filter((e) => e.calendarId === calendarId);

// Central European rules under a name no zone database knows.
const officeZone = [
  "BEGIN:VTIMEZONE",
  "TZID:Office Time",
  "BEGIN:STANDARD",
  "DTSTART:19701025T030000",
  "TZOFFSETFROM:+0200",
  "TZOFFSETTO:+0100",
  "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU",
  "END:STANDARD",
  "BEGIN:DAYLIGHT",
  "DTSTART:19700329T020000",
  "TZOFFSETFROM:+0100",
  "TZOFFSETTO:+0200",
  "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU",
  "END:DAYLIGHT",
  "END:VTIMEZONE",
];

const everyKind = calendar(
  ...officeZone,
  ...vevent(
    "UID:weekly@test",
    "DTSTART;TZID=Office Time:20260302T090000",
    "DTEND;TZID=Office Time:20260302T093000",
    "SUMMARY:Weekly sync",
    "RRULE:FREQ=WEEKLY;COUNT=6",
    "EXDATE;TZID=Office Time:20260309T090000",
    "ORGANIZER;CN=Ana:mailto:ana@example.org",
    "ATTENDEE;CN=Ana;PARTSTAT=ACCEPTED:mailto:ana@example.org",
    "ATTENDEE;CN=Bo;PARTSTAT=DECLINED:mailto:bo@example.org",
    "LOCATION:Room 4",
    "DESCRIPTION:Agenda:\\n1. news",
    "URL:https://example.org/sync",
    "BEGIN:VALARM",
    "ACTION:DISPLAY",
    "DESCRIPTION:Sync soon",
    "TRIGGER:-PT10M",
    "END:VALARM",
  ),
  ...vevent(
    "UID:weekly@test",
    "RECURRENCE-ID;TZID=Office Time:20260316T090000",
    "DTSTART;TZID=Office Time:20260316T140000",
    "DTEND;TZID=Office Time:20260316T143000",
    "SUMMARY:Weekly sync (afternoon)",
  ),
  ...vevent(
    "UID:trip@test",
    "DTSTART;VALUE=DATE:20260305",
    "DTEND;VALUE=DATE:20260308",
    "SUMMARY:Trip",
    "TRANSP:TRANSPARENT",
  ),
  ...vevent(
    "UID:outlook@test",
    "DTSTART;TZID=Tokyo Standard Time:20260304T180000",
    "DTEND;TZID=Tokyo Standard Time:20260304T190000",
    "SUMMARY:Tokyo call",
    "STATUS:CANCELLED",
  ),
  // Floating: taken in the display zone the import names.
  ...vevent("UID:floating@test", "DTSTART:20260303T120000", "DTEND:20260303T130000", "SUMMARY:Lunch"),
  ...vevent("UID:broken@test", "SUMMARY:No start"),
  ...vevent("UID:latin1@test", "DTSTART:20260303T150000Z", "SUMMARY:Caf\u00e9"),
);
// The same file with one byte of Latin-1 where UTF-8 was expected.
const everyKindBytes = Buffer.from(everyKind, "utf8");
const eAcute = everyKindBytes.indexOf(Buffer.from("Caf\u00e9", "utf8")) + 3;
const latin1Bytes = Buffer.concat([
  everyKindBytes.subarray(0, eAcute),
  Buffer.from([0xe9]),
  everyKindBytes.subarray(eAcute + 2),
]);

test("a preview writes nothing and says what an import would do", async () => {
  const cal = await emptyCalendar("preview");
  const r = await importInto(cal, latin1Bytes, "?preview=1&tz=America%2FNew_York");
  assert.equal(r.status, 200, r.text);
  assert.equal(r.json.importId, null);
  assert.equal(r.json.imported, 5);
  assert.equal(r.json.updated, 0);
  assert.equal(r.json.first, "2026-03-02");
  assert.equal(r.json.last, "2026-03-07");
  assert.equal(r.json.calendarName, "preview");
  assert.deepEqual(r.json.skipped, [{ uid: "broken@test", reason: "it has no start time" }]);
  assert.deepEqual(await inCalendar(cal, "2026-03-01", 28), []);
});

test("an import keeps zones, rules, exceptions, guests and the rest", async () => {
  const cal = await emptyCalendar("every");
  const r = await importInto(cal, latin1Bytes, "?tz=America%2FNew_York");
  assert.equal(r.status, 201, r.text);
  assert.match(r.json.importId, /^imp_/);
  assert.equal(r.json.imported, 5);
  assert.equal(r.json.skipped.length, 1);

  const events = await inCalendar(cal, "2026-03-01", 28);
  const titled = (t) => events.filter((e) => e.title === t);
  // A rule of six weeks less one excluded week, one moved occurrence.
  const weekly = titled("Weekly sync");
  assert.deepEqual(
    weekly.map((e) => e.startWall),
    ["2026-03-02T09:00:00", "2026-03-23T09:00:00"],
  );
  assert.equal(weekly[0].startTz, "Europe/Berlin");
  assert.equal(weekly[0].startUtc, "2026-03-02T08:00:00Z");
  // After the change to summer time the wall stays at 09:00.
  assert.equal(weekly[1].startUtc, "2026-03-23T08:00:00Z");
  const [moved] = titled("Weekly sync (afternoon)");
  assert.equal(moved.startWall, "2026-03-16T14:00:00");
  assert.equal(weekly[0].location, "Room 4");
  assert.equal(weekly[0].description, "Agenda:\n1. news");
  assert.deepEqual(
    weekly[0].attendees.map((a) => [a.email, a.name, a.status, a.organizer]),
    [
      ["ana@example.org", "Ana", "accepted", true],
      ["bo@example.org", "Bo", "declined", false],
    ],
  );
  const [trip] = titled("Trip");
  assert.equal(trip.allDay, true);
  assert.equal(trip.startWall, "2026-03-05");
  assert.equal(trip.endWall, "2026-03-08");
  assert.equal(trip.busy, false);
  const [tokyo] = titled("Tokyo call");
  assert.equal(tokyo.startTz, "Asia/Tokyo");
  assert.equal(tokyo.startUtc, "2026-03-04T09:00:00Z");
  assert.equal(tokyo.status, "cancelled");
  const [lunch] = titled("Lunch");
  assert.equal(lunch.startTz, "America/New_York");
  assert.equal(lunch.startUtc, "2026-03-03T17:00:00Z");
  assert.equal(titled("Caf\ufffd").length, 1, "the bad byte is replaced, the event kept");

  // What the event tables do not show comes back out in the export.
  const out = await svc.call("GET", `/api/calendars/${cal}/export.ics`, { token: alex });
  assert.equal(out.status, 200);
  assert.match(out.headers.get("content-type"), /^text\/calendar/);
  assert.match(out.text, /URL:https:\/\/example.org\/sync/);
  assert.match(out.text, /BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Weekly sync\r\nTRIGGER:-PT10M/);
  assert.match(out.text, /BEGIN:VTIMEZONE\r\nTZID:Europe\/Berlin/);
});

test("importing the same file again updates, and each import undoes as one step", async () => {
  const cal = await emptyCalendar("again");
  const file = (title) =>
    calendar(
      ...vevent("UID:one@test", "DTSTART:20260303T100000Z", "DTEND:20260303T110000Z", `SUMMARY:${title}`),
    );
  const first = await importInto(cal, file("First"));
  assert.equal(first.status, 201, first.text);
  const preview = await importInto(cal, file("Second"), "?preview=1");
  assert.deepEqual([preview.json.imported, preview.json.updated], [0, 1]);
  const second = await importInto(cal, file("Second"));
  assert.deepEqual([second.json.imported, second.json.updated], [0, 1]);
  const titles = async () => (await inCalendar(cal, "2026-03-02", 7)).map((e) => e.title);
  assert.deepEqual(await titles(), ["Second"]);

  const undo = (id) => svc.call("DELETE", `/api/imports/${id}`, { token: alex });
  assert.equal((await undo(second.json.importId)).status, 200);
  assert.deepEqual(await titles(), ["First"]);
  assert.equal((await undo(second.json.importId)).status, 404, "undone once only");
  assert.equal((await undo(first.json.importId)).status, 200);
  assert.deepEqual(await titles(), []);

  // Another user can neither undo an import nor read the calendar.
  const again = await importInto(cal, file("Third"));
  const sam = await svc.session("sam.rivera@example.net");
  const other = await svc.call("DELETE", `/api/imports/${again.json.importId}`, { token: sam });
  assert.equal(other.status, 404);
  assert.equal(
    (await svc.call("GET", `/api/calendars/${cal}/export.ics`, { token: sam })).status,
    404,
  );
});

test("read-only and unknown calendars refuse an import", async () => {
  const body = calendar(...vevent("UID:x@test", "DTSTART:20260303T100000Z"));
  const ro = await importInto(ids.calendars.colleague, body);
  assert.equal(ro.status, 403, ro.text);
  assert.equal(ro.json.error, "read_only_calendar");
  assert.equal((await importInto("cal_nope", body)).status, 404);
  assert.equal((await importInto(ids.calendars.primary, body, "?tz=Mars%2FBase")).status, 400);
});

test("export then import into an empty calendar gives the same events", async () => {
  const source = await emptyCalendar("source");
  const make = async (body) => {
    const r = await svc.call("POST", "/api/events", {
      token: alex,
      body: { calendarId: source, busy: true, ...body },
    });
    assert.equal(r.status, 201, r.text);
    return r.json.id;
  };
  const series = await make({
    title: "Standup",
    allDay: false,
    start: "2026-03-02T09:30",
    end: "2026-03-02T09:45",
    tz: "America/New_York",
    recurrence: ["RRULE:FREQ=DAILY;COUNT=10"],
    attendees: ["bo@example.org", "Cy Reception"],
    location: "Room 9",
    description: "Daily",
  });
  await make({ title: "Holiday", allDay: true, start: "2026-03-06", end: "2026-03-07", busy: false });
  await make({
    title: "Tokyo",
    allDay: false,
    start: "2026-03-05T08:00",
    end: "2026-03-05T09:00",
    tz: "Asia/Tokyo",
  });
  // One occurrence moved and renamed, one deleted.
  const occurrences = (await inCalendar(source, "2026-03-02", 14)).filter((e) =>
    e.id.startsWith(series + "_"),
  );
  const patched = await svc.call("PATCH", `/api/events/${occurrences[2].id}`, {
    token: alex,
    body: { title: "Standup (late)", allDay: false, start: "2026-03-04T11:00", end: "2026-03-04T11:15", tz: "America/New_York" },
  });
  assert.equal(patched.status, 200, patched.text);
  assert.equal(
    (await svc.call("DELETE", `/api/events/${occurrences[4].id}`, { token: alex })).status,
    200,
  );

  const exported = await svc.call("GET", `/api/calendars/${source}/export.ics`, { token: alex });
  assert.equal(exported.status, 200);
  for (const zone of ["America/New_York", "Asia/Tokyo"]) {
    assert.ok(exported.text.includes(`BEGIN:VTIMEZONE\r\nTZID:${zone}\r\n`), zone);
  }
  const target = await emptyCalendar("target");
  const r = await importInto(target, exported.text);
  assert.equal(r.status, 201, r.text);
  assert.deepEqual(r.json.skipped, []);

  const comparable = (e) => ({
    title: e.title,
    allDay: e.allDay,
    busy: e.busy,
    status: e.status,
    startWall: e.startWall,
    endWall: e.endWall,
    startTz: e.startTz,
    startUtc: e.startUtc,
    endUtc: e.endUtc,
    location: e.location,
    description: e.description,
    attendees: (e.attendees ?? []).map((a) => [a.email, a.name, a.status, a.organizer]),
  });
  const before = (await inCalendar(source, "2026-03-01", 21)).map(comparable);
  const after = (await inCalendar(target, "2026-03-01", 21)).map(comparable);
  // Nine standups (one of ten deleted), the holiday and Tokyo.
  assert.equal(before.length, 11);
  assert.deepEqual(after, before);
});

test("exporting all calendars leaves the hidden ones out", async () => {
  const shown = await emptyCalendar("shown");
  const hidden = await emptyCalendar("hidden");
  const one = (uid) => calendar(...vevent(`UID:${uid}`, "DTSTART:20260303T100000Z"));
  assert.equal((await importInto(shown, one("shown@test"))).status, 201);
  assert.equal((await importInto(hidden, one("hidden@test"))).status, 201);
  const hide = await svc.call("PATCH", `/api/calendars/${hidden}`, {
    token: alex,
    body: { hidden: true },
  });
  assert.equal(hide.status, 200, hide.text);
  const all = await svc.call("GET", "/api/export.ics", { token: alex });
  assert.equal(all.status, 200);
  assert.match(all.text, /UID:shown@test/);
  assert.doesNotMatch(all.text, /UID:hidden@test/);
  // Every stored event of the visible calendars is in it, once.
  assert.equal(all.text.match(/UID:weekly@test\r\n/g).length, 2, "the series and its override");
});
