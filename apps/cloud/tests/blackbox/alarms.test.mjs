// Alarms of iCalendar files and CalDAV objects as the events' reminders: read
// on import and PUT, answered by the alerts route, written back on export and
// GET, with the alarms no reminder stands for kept as they came.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { startService } from "./helpers.mjs";
import { appPassword, dav, vevent as davObject } from "../caldav/support.mjs";

let svc;
let ids;
let alex;
let login;
before(async () => {
  svc = await startService({
    demo: false,
    args: ["--allow-feed-host", "127.0.0.1"],
  });
  await svc.hook("clock", { now: "2026-03-04T12:00:00Z" });
  ids = await svc.hook("seed", { fixture: "demo" });
  alex = await svc.session("alex.morgan@example.com");
  login = (await appPassword(svc, alex)).login;
});
after(() => svc.stop());

const call = async (method, path, body, status = 200) => {
  const r = await svc.call(method, path, { token: alex, body });
  assert.equal(r.status, status, `${method} ${path}: ${r.text}`);
  return r;
};

// A calendar of the user's own with nothing in it and the given defaults.
async function emptyCalendar(name, defaults = {}) {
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
  if (Object.keys(defaults).length > 0)
    await call("PATCH", `/api/calendars/${id}`, defaults);
  return id;
}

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
const valarm = (...lines) => ["BEGIN:VALARM", ...lines, "END:VALARM"];
const atEnd = valarm(
  "ACTION:DISPLAY",
  "DESCRIPTION:Wrap up",
  "TRIGGER;RELATED=END:PT0S",
);

const importInto = async (cal, body) => {
  const res = await fetch(`${svc.base}/api/calendars/${cal}/import`, {
    method: "POST",
    headers: {
      authorization: `Bearer ${alex}`,
      "content-type": "text/calendar",
    },
    body,
  });
  const text = await res.text();
  assert.equal(res.status, 201, text);
  return JSON.parse(text);
};
const exportOf = async (cal) =>
  (await call("GET", `/api/calendars/${cal}/export.ics`)).text;
const eventsOf = async (cal, start = "2026-03-05", days = 3) =>
  (
    await call(
      "GET",
      `/api/events?start=${start}&days=${days}&tz=Europe%2FLondon`,
    )
  ).json.events.filter((e) => e.calendarId === cal);
const remindersByTitle = async (cal, start, days) =>
  Object.fromEntries(
    (await eventsOf(cal, start, days)).map((e) => [e.title, e.reminders]),
  );
// The VEVENT of a title in an iCalendar text, and its VALARM blocks.
const veventOf = (text, title) =>
  text
    .split("BEGIN:VEVENT")
    .find((part) => part.includes(`SUMMARY:${title}\r\n`)) ?? "";
const alarmsIn = (part) => part.match(/BEGIN:VALARM[\s\S]*?END:VALARM/g) ?? [];

const file = calendar(
  ...vevent(
    "UID:review@test",
    "DTSTART:20260305T100000Z",
    "DTEND:20260305T110000Z",
    "SUMMARY:Design review",
    ...valarm("ACTION:DISPLAY", "DESCRIPTION:Soon", "TRIGGER:-PT10M"),
    // The same reminder by sound.
    ...valarm("ACTION:AUDIO", "TRIGGER:-PT10M"),
    ...valarm(
      "ACTION:EMAIL",
      "SUMMARY:Review",
      "DESCRIPTION:In an hour",
      "ATTENDEE:mailto:alex.morgan@example.com",
      "TRIGGER:-PT1H",
    ),
    ...atEnd,
  ),
  ...vevent(
    "UID:trip@test",
    "DTSTART;VALUE=DATE:20260306",
    "DTEND;VALUE=DATE:20260307",
    "SUMMARY:Trip",
    ...valarm("ACTION:DISPLAY", "DESCRIPTION:Pack", "TRIGGER:-PT15H"),
  ),
  ...vevent(
    "UID:plain@test",
    "DTSTART:20260305T130000Z",
    "DTEND:20260305T140000Z",
    "SUMMARY:Plain",
  ),
  ...vevent(
    "UID:odd@test",
    "DTSTART:20260305T150000Z",
    "DTEND:20260305T160000Z",
    "SUMMARY:Odd",
    ...atEnd,
  ),
);

test("imported alarms become reminders that the alerts route answers", async () => {
  const cal = await emptyCalendar("imported", {
    defaultReminders: [{ minutesBefore: 30 }],
  });
  await importInto(cal, file);
  assert.deepEqual(await remindersByTitle(cal), {
    "Design review": [{ minutesBefore: 10 }, { minutesBefore: 60 }],
    Trip: [{ at: "09:00", daysBefore: 1 }],
    // No alarm: the calendar's defaults.
    Plain: undefined,
    // Alarms of its own, none of them a reminder: no defaults either.
    Odd: [],
  });

  const r = await call(
    "GET",
    "/api/alerts?from=2026-03-04T12:00:00Z&to=2026-03-07T00:00:00Z&tz=Europe%2FLondon",
  );
  const events = await eventsOf(cal);
  const titleOf = Object.fromEntries(events.map((e) => [e.id, e.title]));
  const lines = r.json.alerts
    .filter((a) => titleOf[a.eventId])
    .map((a) => `${titleOf[a.eventId]} ${a.at}`)
    .sort();
  assert.deepEqual(lines, [
    "Design review 2026-03-05T09:00:00Z",
    "Design review 2026-03-05T09:50:00Z",
    "Plain 2026-03-05T12:30:00Z",
    "Trip 2026-03-05T09:00:00Z",
  ]);
});

test("export writes each reminder once as an alarm, the kept ones after, and reads back the same", async () => {
  const cal = await emptyCalendar("exported");
  await importInto(cal, file);
  // No reminders, chosen in the app: an alarm that never alerts says so.
  await call(
    "POST",
    "/api/events",
    {
      calendarId: cal,
      title: "Quiet",
      allDay: false,
      start: "2026-03-05T17:00",
      end: "2026-03-05T18:00",
      tz: "UTC",
      reminders: [],
    },
    201,
  );
  const text = await exportOf(cal);
  const quiet = alarmsIn(veventOf(text, "Quiet"));
  assert.equal(quiet.length, 1, quiet.join("\n"));
  assert.match(quiet[0], /ACTION:NONE/);
  const review = alarmsIn(veventOf(text, "Design review"));
  assert.equal(review.length, 3, review.join("\n"));
  assert.match(
    review[0],
    /ACTION:DISPLAY\r\nDESCRIPTION:Design review\r\nTRIGGER:-PT10M\r\n/,
  );
  assert.match(
    review[1],
    /ACTION:DISPLAY\r\nDESCRIPTION:Design review\r\nTRIGGER:-PT1H\r\n/,
  );
  assert.match(review[2], /DESCRIPTION:Wrap up\r\nTRIGGER;RELATED=END:PT0S/);
  assert.match(alarmsIn(veventOf(text, "Trip")).join(""), /TRIGGER:-PT15H\r\n/);
  assert.deepEqual(alarmsIn(veventOf(text, "Plain")), []);
  assert.equal(alarmsIn(veventOf(text, "Odd")).length, 1);

  const copy = await emptyCalendar("copy");
  await importInto(copy, text);
  assert.deepEqual(await remindersByTitle(copy), await remindersByTitle(cal));
  assert.equal(
    alarmsIn(veventOf(await exportOf(copy), "Design review")).length,
    3,
  );

  // Reminders changed in the app travel instead of the imported ones.
  const [review0] = (await eventsOf(cal)).filter(
    (e) => e.title === "Design review",
  );
  await call("PATCH", `/api/events/${review0.id}`, {
    reminders: [{ minutesBefore: 5 }],
  });
  const edited = alarmsIn(veventOf(await exportOf(cal), "Design review"));
  assert.equal(edited.length, 2, edited.join("\n"));
  assert.match(edited[0], /TRIGGER:-PT5M\r\n/);
  assert.match(edited[1], /RELATED=END/);
});

const objPath = (cal, uid) =>
  `/dav/calendars/${ids.userId}/${cal}/${encodeURIComponent(uid)}.ics`;
const put = async (cal, uid, body, status) => {
  const r = await dav(svc.base, "PUT", objPath(cal, uid), { login, body });
  assert.equal(r.status, status, r.text);
};
const get = async (cal, uid) => {
  const r = await dav(svc.base, "GET", objPath(cal, uid), { login });
  assert.equal(r.status, 200, r.text);
  return r.text;
};
const remindersOfUid = async (cal, title) =>
  (await eventsOf(cal, "2026-03-05", 14)).find((e) => e.title === title)
    ?.reminders;

test("CalDAV: a PUT alarm is a reminder, a GET gives it back, and taking it out means none", async () => {
  const cal = await emptyCalendar("dav", {
    defaultReminders: [{ minutesBefore: 30 }],
  });
  const lines = [
    ...valarm("ACTION:DISPLAY", "DESCRIPTION:Soon", "TRIGGER:-PT15M"),
    ...valarm(
      "ACTION:DISPLAY",
      "DESCRIPTION:Again",
      "TRIGGER:-PT5M",
      "REPEAT:2",
      "DURATION:PT5M",
    ),
  ];
  const body = (summary, alarmLines) =>
    davObject("dav-alarm@test", {
      summary,
      start: "20260305T100000Z",
      end: "20260305T110000Z",
      lines: alarmLines,
    });
  await put(cal, "dav-alarm@test", body("Phone meeting", lines), 201);
  assert.deepEqual(await remindersOfUid(cal, "Phone meeting"), [
    { minutesBefore: 15 },
  ]);

  const got = await get(cal, "dav-alarm@test");
  const alarms = alarmsIn(got);
  assert.equal(alarms.length, 2, got);
  assert.match(
    alarms[0],
    /ACTION:DISPLAY\r\nDESCRIPTION:Phone meeting\r\nTRIGGER:-PT15M\r\n/,
  );
  assert.match(alarms[1], /REPEAT:2/);

  // Sent back as it came: the same alarms, not doubled.
  await put(cal, "dav-alarm@test", got, 204);
  assert.equal(alarmsIn(await get(cal, "dav-alarm@test")).length, 2);
  assert.deepEqual(await remindersOfUid(cal, "Phone meeting"), [
    { minutesBefore: 15 },
  ]);

  // The client removed every alarm: no reminders, and not the calendar's.
  await put(cal, "dav-alarm@test", body("Phone meeting", []), 204);
  assert.deepEqual(await remindersOfUid(cal, "Phone meeting"), []);
  const emptied = alarmsIn(await get(cal, "dav-alarm@test"));
  assert.equal(emptied.length, 1, emptied.join("\n"));
  assert.match(emptied[0], /ACTION:NONE/);

  // An event following the defaults keeps them through a PUT without alarms.
  await put(
    cal,
    "dav-plain@test",
    davObject("dav-plain@test", {
      summary: "Plain call",
      start: "20260305T130000Z",
      end: "20260305T140000Z",
    }),
    201,
  );
  assert.equal(await remindersOfUid(cal, "Plain call"), undefined);
  const plain = await get(cal, "dav-plain@test");
  assert.deepEqual(alarmsIn(plain), []);
  await put(
    cal,
    "dav-plain@test",
    plain.replace("SUMMARY:Plain call", "SUMMARY:Plain call 2"),
    204,
  );
  assert.equal(await remindersOfUid(cal, "Plain call 2"), undefined);
});

test("CalDAV: a series' reminders alert for every occurrence and travel with its overrides", async () => {
  const cal = await emptyCalendar("davseries");
  const uid = "dav-series@test";
  const body = davObject(uid, {
    summary: "Daily",
    start: "20260305T090000Z",
    end: "20260305T091500Z",
    lines: [
      "RRULE:FREQ=DAILY;COUNT=3",
      ...valarm("ACTION:AUDIO", "TRIGGER:-PT10M"),
    ],
  }).replace(
    "END:VCALENDAR",
    [
      ...vevent(
        `UID:${uid}`,
        "DTSTAMP:20260101T000000Z",
        "RECURRENCE-ID:20260306T090000Z",
        "DTSTART:20260306T110000Z",
        "DTEND:20260306T111500Z",
        "SUMMARY:Daily (late)",
        ...valarm("ACTION:AUDIO", "TRIGGER:-PT10M"),
      ),
      "END:VCALENDAR",
    ].join("\r\n"),
  );
  await put(cal, uid, body, 201);
  const r = await call(
    "GET",
    "/api/alerts?from=2026-03-04T12:00:00Z&to=2026-03-08T00:00:00Z&tz=UTC",
  );
  const mine = new Set((await eventsOf(cal, "2026-03-05", 3)).map((e) => e.id));
  assert.deepEqual(
    r.json.alerts
      .filter((a) => mine.has(a.eventId))
      .map((a) => a.at)
      .sort(),
    ["2026-03-05T08:50:00Z", "2026-03-06T10:50:00Z", "2026-03-07T08:50:00Z"],
  );
  const got = await get(cal, uid);
  const parts = got.split("BEGIN:VEVENT").slice(1);
  assert.equal(parts.length, 2);
  for (const part of parts) {
    assert.equal(alarmsIn(part).length, 1, part);
    assert.match(alarmsIn(part)[0], /TRIGGER:-PT10M/);
  }
});

test("a subscribed feed's alarms are kept but remind only by the calendar's defaults", async () => {
  const body = calendar(
    ...vevent(
      "UID:shift@feed",
      "DTSTART:20260305T090000Z",
      "DURATION:PT1H",
      "SUMMARY:Early shift",
      ...valarm("ACTION:DISPLAY", "DESCRIPTION:Shift", "TRIGGER:-PT10M"),
    ),
  );
  const server = createServer((req, res) => {
    res.writeHead(200, { "content-type": "text/calendar" });
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  try {
    const url = `http://127.0.0.1:${server.address().port}/feed.ics`;
    const cal = (await call("POST", "/api/subscriptions", { url }, 201)).json
      .calendarId;
    const [shift] = await eventsOf(cal);
    assert.equal(shift.title, "Early shift");
    assert.equal(shift.reminders, undefined);
    await call("PATCH", `/api/calendars/${cal}`, {
      defaultReminders: [{ minutesBefore: 30 }],
    });
    const r = await call(
      "GET",
      "/api/alerts?from=2026-03-04T12:00:00Z&to=2026-03-06T00:00:00Z&tz=UTC",
    );
    assert.deepEqual(
      r.json.alerts.filter((a) => a.eventId === shift.id).map((a) => a.at),
      ["2026-03-05T08:30:00Z"],
    );
    const alarms = alarmsIn(veventOf(await exportOf(cal), "Early shift"));
    assert.equal(alarms.length, 1, alarms.join("\n"));
    assert.match(alarms[0], /TRIGGER:-PT10M/);
  } finally {
    await new Promise((resolve) => server.close(resolve));
  }
});
