// The CalDAV tree through raw requests: app passwords and who they let in,
// preconditions, read-only calendars, change tracking across DAV and the app's
// own routes, repeating events as one object, and the XML reader's limits.
// Real clients talk to it in ../caldav/.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService, openSocket, waitFor } from "./helpers.mjs";
import {
  appPassword,
  basic,
  dav,
  responses,
  vevent,
  SYNC,
  syncTokenOf,
} from "../caldav/support.mjs";

let svc;
let ids;
let alex;
let login;
before(async () => {
  svc = await startService({ demo: false });
  await svc.hook("clock", { now: "2027-01-04T12:00:00Z" });
  ids = await svc.hook("seed", { fixture: "demo" });
  alex = await svc.session("alex.morgan@example.com");
  login = (await appPassword(svc, alex)).login;
});
after(() => svc.stop());

const home = () => `/dav/calendars/${ids.userId}/`;
const calPath = (cal) => `${home()}${cal}/`;
const objPath = (cal, uid) => `${calPath(cal)}${encodeURIComponent(uid)}.ics`;
const week = "/api/events?start=2027-01-11&days=7&tz=UTC";

test("app passwords: shown once, listed with their last use, revoked", async () => {
  const made = await appPassword(svc, alex, "Laptop");
  assert.match(made.password, /^[a-z]{4}-[a-z]{4}-[a-z]{4}-[a-z]{4}$/);
  assert.equal(made.name, "Laptop");
  const listed = async () =>
    (
      await svc.call("GET", "/api/app-passwords", { token: alex })
    ).json.appPasswords.find((p) => p.id === made.id);
  const before = await listed();
  assert.equal(before.lastUsedAt, null);
  assert.equal(before.password, undefined, "the password is never listed");
  // Only its hash is stored.
  assert.doesNotMatch(
    svc.sql("SELECT * FROM app_passwords"),
    new RegExp(made.password.replaceAll("-", "")),
  );
  assert.doesNotMatch(
    svc.sql("SELECT * FROM app_passwords"),
    new RegExp(made.password),
  );

  // Typed in capitals and without dashes, as phones offer to.
  const typed = made.password.replaceAll("-", "").toUpperCase();
  assert.equal(
    (
      await dav(svc.base, "PROPFIND", "/dav/", {
        login: { ...made.login, password: typed },
        depth: 0,
      })
    ).status,
    207,
  );
  assert.equal(typeof (await listed()).lastUsedAt, "number");

  assert.equal(
    (await svc.call("DELETE", `/api/app-passwords/${made.id}`, { token: alex }))
      .status,
    200,
  );
  assert.equal(await listed(), undefined);
  assert.equal(
    (
      await dav(svc.base, "PROPFIND", "/dav/", {
        login: made.login,
        depth: 0,
      })
    ).status,
    401,
  );
  assert.equal(
    (await svc.call("DELETE", `/api/app-passwords/${made.id}`, { token: alex }))
      .status,
    404,
  );
});

test("app password names are checked", async () => {
  for (const body of [
    {},
    { name: "" },
    { name: "   " },
    { name: 7 },
    { name: "x".repeat(61) },
  ]) {
    const r = await svc.call("POST", "/api/app-passwords", {
      token: alex,
      body,
    });
    assert.equal(r.status, 400, JSON.stringify(body));
    assert.ok(r.json.error, "a reason to show");
  }
  assert.equal(
    (await svc.call("GET", "/api/app-passwords")).status,
    401,
    "signed in only",
  );
});

test("only app passwords open the DAV tree, and they open nothing else", async () => {
  const cases = [
    ["no credentials", "/dav/", {}, 401],
    [
      "the session token as Bearer",
      "/dav/",
      { authorization: `Bearer ${alex}` },
      401,
    ],
    [
      "the session token as a Basic password",
      "/dav/",
      { authorization: basic({ ...login, password: alex }) },
      401,
    ],
    ["the app password", "/dav/", { authorization: basic(login) }, 207],
    [
      "the app password on the API",
      "/api/me",
      { authorization: basic(login) },
      401,
    ],
    [
      "the app password as Bearer on the API",
      "/api/me",
      { authorization: `Bearer ${login.password}` },
      401,
    ],
  ];
  for (const [what, path, headers, status] of cases) {
    const method = path.startsWith("/dav") ? "PROPFIND" : "GET";
    const r = await dav(svc.base, method, path, { headers, depth: 0 });
    assert.equal(r.status, status, what);
    assert.equal(r.headers.get("set-cookie"), null, `${what}: no cookies`);
    if (path.startsWith("/dav") && status === 401) {
      assert.match(
        r.headers.get("www-authenticate"),
        /^Basic realm="Ferrowin"/,
        what,
      );
    }
  }
  // The session cookie of the browser client does not count either.
  const cookie = await dav(svc.base, "PROPFIND", "/dav/", {
    headers: { cookie: `fw_session=${alex}` },
    depth: 0,
  });
  assert.equal(cookie.status, 401);
});

test("the user name must name the password's owner", async () => {
  // Sam is another Ferrowin user with accounts of his own.
  const cases = [
    ["the primary account's e-mail", login.user, 207],
    [
      "that e-mail in another case, with blanks",
      "  Alex.Morgan@EXAMPLE.com ",
      207,
    ],
    ["the e-mail of another connected account", "alex@workmail.example", 207],
    ["a wrong user name", "not-a-user-name-7391", 401],
    ["no user name", "", 401],
    ["an e-mail that is nobody's", "new.person@example.com", 401],
    ["another Ferrowin user's e-mail", "sam.rivera@example.net", 401],
    ["another account of that other user", "sam.side@example.net", 401],
    ["the e-mail with something after it", `${login.user}x`, 401],
  ];
  const used = async () =>
    (
      await svc.call("GET", "/api/app-passwords", { token: alex })
    ).json.appPasswords.find((p) => p.name === "Names");
  const made = await appPassword(svc, alex, "Names");
  for (const [what, user, status] of cases.filter(([, , s]) => s === 401)) {
    const r = await dav(svc.base, "PROPFIND", "/dav/", {
      login: { ...made.login, user },
      depth: 0,
    });
    assert.equal(r.status, status, what);
    assert.match(r.headers.get("www-authenticate"), /^Basic realm="Ferrowin"/);
    assert.equal(
      JSON.parse(r.text).error,
      "Sign in with an app password made in Ferrowin's settings.",
      `${what}: the same answer as a wrong password`,
    );
  }
  assert.equal((await used()).lastUsedAt, null, "a refused login is no use");
  for (const [what, user, status] of cases.filter(([, , s]) => s !== 401)) {
    const r = await dav(svc.base, "PROPFIND", "/dav/", {
      login: { ...made.login, user },
      depth: 0,
    });
    assert.equal(r.status, status, what);
  }
  assert.equal(typeof (await used()).lastUsedAt, "number");
  // Sam's own password opens Sam's tree under his name, never under Alex's.
  const sam = await svc.session("sam.rivera@example.net");
  const his = (await appPassword(svc, sam, "Sam's phone")).login;
  for (const [user, status] of [
    [his.user, 207],
    [login.user, 401],
  ]) {
    const r = await dav(svc.base, "PROPFIND", "/dav/", {
      login: { ...his, user },
      depth: 0,
    });
    assert.equal(r.status, status, user);
  }
  assert.doesNotMatch(
    svc.log(),
    /not-a-user-name-7391/,
    "user names stay out of the log",
  );
});

test("the export address opens to an app password too", async () => {
  const path = `/api/calendars/${ids.calendars.primary}/export.ics`;
  const cases = [
    ["the app password", { authorization: basic(login) }, 200],
    [
      "a wrong password",
      { authorization: basic({ ...login, password: "aaaa-bbbb-cccc-dddd" }) },
      401,
    ],
    [
      "the app password with a wrong user name",
      { authorization: basic({ ...login, user: "someone" }) },
      401,
    ],
    ["the session", { authorization: `Bearer ${alex}` }, 200],
    ["nothing", {}, 401],
  ];
  for (const [what, headers, status] of cases) {
    const r = await dav(svc.base, "GET", path, { headers });
    assert.equal(r.status, status, what);
    if (status === 200) assert.match(r.text, /^BEGIN:VCALENDAR/, what);
    assert.equal(r.headers.get("set-cookie"), null, what);
  }
  // Only the calendars of the password's own user.
  const foreign = await dav(
    svc.base,
    "GET",
    `/api/calendars/${ids.calendars.other ?? "cal_nope"}/export.ics`,
    {
      login,
    },
  );
  assert.equal(foreign.status, 404);
});

test("discovery: the well-known address, OPTIONS, principal and home", async () => {
  const wk = await dav(svc.base, "PROPFIND", "/.well-known/caldav", {
    login,
  });
  assert.equal(wk.status, 301);
  assert.equal(wk.headers.get("location"), "/dav/");
  const opts = await dav(svc.base, "OPTIONS", "/dav/");
  assert.equal(opts.status, 200);
  assert.match(opts.headers.get("dav"), /\b1, 3, calendar-access\b/);

  const body = `<?xml version="1.0"?><d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
    <d:prop><d:current-user-principal/><c:calendar-home-set/><x:nothing xmlns:x="urn:x"/></d:prop></d:propfind>`;
  const root = await dav(svc.base, "PROPFIND", "/", {
    login,
    body,
    depth: 0,
  });
  assert.equal(root.status, 207);
  assert.match(
    root.text,
    new RegExp(
      `<d:current-user-principal><d:href>/dav/principals/${ids.userId}/</d:href>`,
    ),
  );
  assert.match(
    root.text,
    /HTTP\/1\.1 404 Not Found/,
    "an unknown property is reported missing",
  );
  assert.match(root.text, /<x:nothing xmlns:x="urn:x"\/>/);

  const principal = await dav(
    svc.base,
    "PROPFIND",
    `/dav/principals/${ids.userId}/`,
    { login, body, depth: 0 },
  );
  assert.match(
    principal.text,
    new RegExp(`<c:calendar-home-set><d:href>${home()}</d:href>`),
  );
  // Another user's tree is not there for this password.
  const other = await dav(
    svc.base,
    "PROPFIND",
    `/dav/calendars/${ids.otherUserId}/`,
    { login, depth: 1 },
  );
  assert.equal(other.status, 404);

  const listing = await dav(svc.base, "PROPFIND", home(), {
    login,
    depth: 1,
  });
  assert.equal(listing.status, 207);
  const hrefs = responses(listing.text).map((r) => r.href);
  for (const cal of [
    ids.calendars.primary,
    ids.calendars.colleague,
    ids.calendars.team,
  ]) {
    assert.ok(hrefs.includes(calPath(cal)), `the calendar ${cal} is listed`);
  }
  assert.match(
    listing.text,
    /<c:supported-calendar-component-set><c:comp name="VEVENT"\/>/,
  );
  assert.match(listing.text, /<cs:getctag>\d+<\/cs:getctag>/);
});

test("PUT, GET and DELETE with ETag preconditions, seen by the app", async () => {
  const socket = openSocket(svc.base, alex);
  await socket.opened;
  const cal = ids.calendars.primary;
  const uid = "dav-one@example.org";
  const before = await svc.noticesOf(ids.userId);
  const put = await dav(svc.base, "PUT", objPath(cal, uid), {
    login,
    body: vevent(uid, { summary: "From the phone" }),
    headers: { "if-none-match": "*" },
  });
  assert.equal(put.status, 201, put.text);
  const etag = put.headers.get("etag");
  assert.match(etag, /^"\d+"$/);
  // Open windows hear of it and show it.
  assert.equal(await svc.noticesOf(ids.userId), before + 1);
  await waitFor(
    () => socket.frames.length > 0,
    "the window to hear of the change",
  );
  const shown = (await svc.call("GET", week, { token: alex })).json.events.find(
    (e) => e.title === "From the phone",
  );
  assert.ok(shown, "the event is in the app");
  assert.equal(shown.startUtc, "2027-01-11T10:00:00Z");

  const got = await dav(svc.base, "GET", objPath(cal, uid), { login });
  assert.equal(got.status, 200);
  assert.equal(got.headers.get("etag"), etag);
  assert.match(got.headers.get("content-type"), /^text\/calendar/);
  assert.match(got.text, /UID:dav-one@example\.org/);

  const again = await dav(svc.base, "PUT", objPath(cal, uid), {
    login,
    body: vevent(uid),
    headers: { "if-none-match": "*" },
  });
  assert.equal(again.status, 412, "creating over an existing event");

  const edited = await dav(svc.base, "PUT", objPath(cal, uid), {
    login,
    body: vevent(uid, { summary: "Edited on the phone" }),
    headers: { "if-match": etag },
  });
  assert.equal(edited.status, 204);
  const newer = edited.headers.get("etag");
  assert.notEqual(newer, etag);

  const stale = [
    ["PUT", { body: vevent(uid, { summary: "Lost update" }) }],
    ["DELETE", {}],
  ];
  for (const [method, extra] of stale) {
    const r = await dav(svc.base, method, objPath(cal, uid), {
      login,
      ...extra,
      headers: { "if-match": etag },
    });
    assert.equal(r.status, 412, `${method} with a stale ETag`);
  }
  assert.match(
    (await dav(svc.base, "GET", objPath(cal, uid), { login })).text,
    /SUMMARY:Edited on the phone/,
  );

  const gone = await dav(svc.base, "DELETE", objPath(cal, uid), {
    login,
    headers: { "if-match": newer },
  });
  assert.equal(gone.status, 204);
  assert.equal(
    (await dav(svc.base, "GET", objPath(cal, uid), { login })).status,
    404,
  );
  const titles = (await svc.call("GET", week, { token: alex })).json.events.map(
    (e) => e.title,
  );
  assert.ok(!titles.includes("Edited on the phone"));
  socket.ws.close();
});

test("bodies that are not one event of the object's UID are refused", async () => {
  const cal = ids.calendars.primary;
  const cases = [
    ["another UID than the name", "name-a", vevent("name-b")],
    [
      "no VEVENT",
      "empty",
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n",
    ],
    ["not iCalendar", "junk", "BEGIN:VCALENDAR\r\nthis is not\r\n"],
    [
      "two UIDs",
      "two",
      vevent("two", {
        extra: vevent("three").split("\r\n").slice(3, -2).join("\r\n"),
      }),
    ],
  ];
  for (const [what, uid, body] of cases) {
    const r = await dav(svc.base, "PUT", objPath(cal, uid), { login, body });
    assert.equal(r.status, 400, what);
    assert.equal(
      (await dav(svc.base, "GET", objPath(cal, uid), { login })).status,
      404,
      `${what}: nothing stored`,
    );
  }
  const json = await dav(svc.base, "PUT", objPath(cal, "x"), {
    login,
    body: "{}",
    headers: { "content-type": "application/json" },
  });
  assert.equal(json.status, 415);
});

test("read-only calendars refuse writes with 403", async () => {
  const cal = ids.calendars.colleague;
  const listing = responses(
    (await dav(svc.base, "PROPFIND", calPath(cal), { login, depth: 1 })).text,
  );
  const existing = listing.find((r) => r.href.endsWith(".ics"));
  assert.ok(existing, "the read-only calendar has an event to try");
  const path = existing.href;
  for (const [method, body] of [
    ["PUT", vevent("ro-new")],
    ["DELETE", undefined],
  ]) {
    const target = method === "PUT" ? objPath(cal, "ro-new") : path;
    const r = await dav(svc.base, method, target, { login, body });
    assert.equal(r.status, 403, method);
  }
  assert.equal(
    (await dav(svc.base, "GET", path, { login })).status,
    200,
    "still there",
  );
  assert.match(
    (
      await dav(svc.base, "PROPFIND", calPath(cal), {
        login,
        depth: 0,
        body: '<d:propfind xmlns:d="DAV:"><d:prop><d:current-user-privilege-set/></d:prop></d:propfind>',
      })
    ).text,
    /<d:current-user-privilege-set><d:privilege><d:read\/><\/d:privilege><d:privilege><c:read-free-busy\/><\/d:privilege><\/d:current-user-privilege-set>/,
  );
});

test("sync-collection reports changes made in the app and over DAV", async () => {
  const cal = ids.calendars.primary;
  const first = await dav(svc.base, "REPORT", calPath(cal), {
    login,
    body: SYNC(""),
    depth: 1,
  });
  assert.equal(first.status, 207);
  const token = syncTokenOf(first.text);
  assert.ok(token);
  const all = responses(first.text);
  assert.ok(
    all.length > 0 && all.every((r) => r.etag),
    "every event with its ETag",
  );

  const unchanged = await dav(svc.base, "REPORT", calPath(cal), {
    login,
    body: SYNC(token),
  });
  assert.equal(responses(unchanged.text).length, 0);
  assert.equal(syncTokenOf(unchanged.text), token);

  // Made in the app.
  const created = await svc.call("POST", "/api/events", {
    token: alex,
    body: {
      calendarId: cal,
      title: "Made in Ferrowin",
      start: "2027-01-12T09:00",
      end: "2027-01-12T10:00",
      tz: "UTC",
      allDay: false,
    },
  });
  assert.equal(created.status, 201, created.text);
  const afterCreate = await dav(svc.base, "REPORT", calPath(cal), {
    login,
    body: SYNC(token, "<d:getetag/><c:calendar-data/>").replace(
      'xmlns:d="DAV:"',
      'xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"',
    ),
  });
  const changed = responses(afterCreate.text);
  assert.equal(changed.length, 1);
  assert.match(changed[0].data, /SUMMARY:Made in Ferrowin/);
  const token2 = syncTokenOf(afterCreate.text);

  // Deleted in the app: reported as gone.
  assert.equal(
    (
      await svc.call("DELETE", `/api/events/${created.json.id}`, {
        token: alex,
      })
    ).status,
    200,
  );
  const afterDelete = responses(
    (
      await dav(svc.base, "REPORT", calPath(cal), {
        login,
        body: SYNC(token2),
      })
    ).text,
  );
  assert.deepEqual(
    afterDelete.map((r) => [r.href, r.status]),
    [[changed[0].href, "404"]],
  );

  // Tokens this calendar never gave out are refused.
  for (const bad of ["http://ferrowin.invalid/sync/999999999", "nonsense"]) {
    const r = await dav(svc.base, "REPORT", calPath(cal), {
      login,
      body: SYNC(bad),
    });
    assert.equal(r.status, 403, bad);
    assert.match(r.text, /valid-sync-token/);
  }
});

test("calendar-query by time-range and calendar-multiget", async () => {
  const cal = ids.calendars.team;
  for (const [uid, start, end] of [
    ["in-range", "20270301T090000Z", "20270301T100000Z"],
    ["after-range", "20270405T090000Z", "20270405T100000Z"],
    ["crossing-start", "20270228T230000Z", "20270301T010000Z"],
  ]) {
    const r = await dav(svc.base, "PUT", objPath(cal, uid), {
      login,
      body: vevent(uid, { start, end }),
    });
    assert.equal(r.status, 201, r.text);
  }
  const query = `<?xml version="1.0"?><c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
    <d:prop><d:getetag/></d:prop><c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name="VEVENT">
    <c:time-range start="20270301T000000Z" end="20270401T000000Z"/></c:comp-filter></c:comp-filter></c:filter></c:calendar-query>`;
  const found = responses(
    (
      await dav(svc.base, "REPORT", calPath(cal), {
        login,
        body: query,
        depth: 1,
      })
    ).text,
  );
  const names = found.map((r) => r.href.split("/").pop());
  assert.ok(names.includes("in-range.ics"));
  assert.ok(
    names.includes("crossing-start.ics"),
    "an event that began before the range",
  );
  assert.ok(!names.includes("after-range.ics"));

  // A series is found by its occurrences, not by the whole run it spans.
  const monthly = await dav(svc.base, "PUT", objPath(cal, "monthly"), {
    login,
    body: vevent("monthly", {
      start: "20270115T090000Z",
      end: "20270115T100000Z",
      lines: ["RRULE:FREQ=MONTHLY"],
    }),
  });
  assert.equal(monthly.status, 201, monthly.text);
  const named = async (start, end) =>
    responses(
      (
        await dav(svc.base, "REPORT", calPath(cal), {
          login,
          body: query
            .replace("20270301T000000Z", start)
            .replace("20270401T000000Z", end),
        })
      ).text,
    ).map((r) => r.href.split("/").pop());
  assert.ok(
    !(await named("20270401T000000Z", "20270410T000000Z")).includes(
      "monthly.ics",
    ),
  );
  assert.ok(
    (await named("20270410T000000Z", "20270420T000000Z")).includes(
      "monthly.ics",
    ),
  );
  assert.ok(
    (await named("20270515T093000Z", "20270515T093100Z")).includes(
      "monthly.ics",
    ),
    "inside one occurrence",
  );

  const todo = query.replace('name="VEVENT"', 'name="VTODO"');
  assert.equal(
    responses(
      (await dav(svc.base, "REPORT", calPath(cal), { login, body: todo })).text,
    ).length,
    0,
  );

  const multiget = `<?xml version="1.0"?><c:calendar-multiget xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
    <d:prop><d:getetag/><c:calendar-data/></d:prop><d:href>${objPath(cal, "in-range")}</d:href>
    <d:href>${objPath(cal, "missing")}</d:href></c:calendar-multiget>`;
  const got = responses(
    (await dav(svc.base, "REPORT", calPath(cal), { login, body: multiget }))
      .text,
  );
  assert.equal(got.length, 2);
  assert.match(got[0].data, /UID:in-range/);
  assert.equal(got[1].status, "404");
});

test("a repeating event travels as one object with its overrides", async () => {
  const cal = ids.calendars.primary;
  const uid = "weekly@example.org";
  const body = [
    "BEGIN:VCALENDAR",
    "VERSION:2.0",
    "PRODID:-//Ferrowin tests//EN",
    "BEGIN:VEVENT",
    `UID:${uid}`,
    "DTSTAMP:20270101T000000Z",
    "DTSTART;TZID=Europe/Berlin:20270111T090000",
    "DTEND;TZID=Europe/Berlin:20270111T093000",
    "SUMMARY:Stand-up",
    "RRULE:FREQ=DAILY;COUNT=5",
    "EXDATE;TZID=Europe/Berlin:20270113T090000",
    "END:VEVENT",
    "BEGIN:VEVENT",
    `UID:${uid}`,
    "DTSTAMP:20270101T000000Z",
    "RECURRENCE-ID;TZID=Europe/Berlin:20270112T090000",
    "DTSTART;TZID=Europe/Berlin:20270112T110000",
    "DTEND;TZID=Europe/Berlin:20270112T113000",
    "SUMMARY:Stand-up (moved)",
    "END:VEVENT",
    "END:VCALENDAR",
    "",
  ].join("\r\n");
  const put = await dav(svc.base, "PUT", objPath(cal, uid), { login, body });
  assert.equal(put.status, 201, put.text);

  const shown = (
    await svc.call(
      "GET",
      "/api/events?start=2027-01-11&days=7&tz=Europe%2FBerlin",
      { token: alex },
    )
  ).json.events
    .filter((e) => e.title.startsWith("Stand-up"))
    .map((e) => [e.title, e.startWall])
    .sort();
  assert.deepEqual(shown, [
    ["Stand-up (moved)", "2027-01-12T11:00:00"],
    ["Stand-up", "2027-01-11T09:00:00"],
    ["Stand-up", "2027-01-14T09:00:00"],
    ["Stand-up", "2027-01-15T09:00:00"],
  ]);

  const text = (await dav(svc.base, "GET", objPath(cal, uid), { login })).text;
  assert.equal(text.match(/BEGIN:VCALENDAR/g).length, 1, "one calendar");
  assert.equal(
    text.match(/BEGIN:VEVENT/g).length,
    2,
    "the series and its override",
  );
  assert.match(text, /RRULE:FREQ=DAILY;COUNT=5/);
  assert.match(text, /EXDATE/);
  assert.match(text, /RECURRENCE-ID/);
  assert.match(text, /SUMMARY:Stand-up \(moved\)/);
  assert.match(text, /BEGIN:VTIMEZONE/);
});

test("the XML reader refuses entities, deep nesting and broken markup", async () => {
  const deep = "<a>".repeat(200) + "</a>".repeat(200);
  const cases = [
    [
      "an internal entity",
      '<?xml version="1.0"?><!DOCTYPE d [<!ENTITY x "xxxxxxxx">]><d:propfind xmlns:d="DAV:"><d:prop>&x;</d:prop></d:propfind>',
    ],
    [
      "an external entity",
      '<?xml version="1.0"?><!DOCTYPE d [<!ENTITY x SYSTEM "file:///etc/passwd">]><d:propfind xmlns:d="DAV:">&x;</d:propfind>',
    ],
    ["deep nesting", `<d:propfind xmlns:d="DAV:">${deep}</d:propfind>`],
    ["broken markup", '<d:propfind xmlns:d="DAV:"><d:prop>'],
    ["another root", '<d:propertyupdate xmlns:d="DAV:"/>'],
  ];
  for (const [what, body] of cases) {
    const r = await dav(svc.base, "PROPFIND", "/dav/", {
      login,
      body,
      depth: 0,
    });
    assert.equal(r.status, 400, what);
    assert.doesNotMatch(
      r.text,
      /root:/,
      `${what}: nothing of the file comes back`,
    );
  }
});

test("wrong passwords and wrong user names are limited per address", async () => {
  // Its own service: the limit would lock the other tests out.
  const lone = await startService({ demo: false });
  try {
    const token = await lone.session("pat@example.org");
    const right = (await appPassword(lone, token)).login;
    assert.equal(
      (await dav(lone.base, "PROPFIND", "/dav/", { login: right, depth: 0 }))
        .status,
      207,
    );
    // Half of the failures bring the right password under a wrong user name:
    // they count the same, or the limit would not be reached.
    const statuses = [];
    for (let i = 0; i < 12; i++) {
      const wrong =
        i % 2 === 0
          ? { ...right, password: "aaaa-aaaa-aaaa-aaaa" }
          : { ...right, user: "someone@example.org" };
      statuses.push(
        (await dav(lone.base, "PROPFIND", "/dav/", { login: wrong, depth: 0 }))
          .status,
      );
    }
    assert.deepEqual(statuses.slice(0, 10), Array(10).fill(401));
    assert.deepEqual(statuses.slice(10), [429, 429]);
    const locked = await dav(lone.base, "PROPFIND", "/dav/", {
      login: right,
      depth: 0,
    });
    assert.equal(locked.status, 429, "even the right password waits");
    assert.ok(Number(locked.headers.get("retry-after")) > 0);
    // The window ends with the service's clock.
    await lone.hook("clock/advance", { ms: 11 * 60 * 1000 });
    assert.equal(
      (await dav(lone.base, "PROPFIND", "/dav/", { login: right, depth: 0 }))
        .status,
      207,
    );
  } finally {
    await lone.stop();
  }
});
