// Calendar subscriptions against a feed server this test runs on loopback,
// which the service may reach only because the test allows its host.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { startService } from "./helpers.mjs";

// The feed: what it answers is set by each test; every request is recorded.
const feed = {
  status: 200,
  body: "",
  etag: '"v1"',
  requests: [],
};
let feedServer;
let feedBase;
let svc;
let strict;
let alex;

const calendar = (name, ...events) =>
  [
    "BEGIN:VCALENDAR",
    "VERSION:2.0",
    "PRODID:-//Feed//EN",
    `X-WR-CALNAME:${name}`,
    ...events.flatMap(([uid, start, title]) => [
      "BEGIN:VEVENT",
      `UID:${uid}`,
      `DTSTART:${start}`,
      "DURATION:PT1H",
      `SUMMARY:${title}`,
      "END:VEVENT",
    ]),
    "END:VCALENDAR",
    "",
  ].join("\r\n");

before(async () => {
  feedServer = createServer((req, res) => {
    feed.requests.push({ url: req.url, ifNoneMatch: req.headers["if-none-match"] });
    if (req.url === "/moved") {
      res.writeHead(302, { location: "/feed.ics" });
      return res.end();
    }
    if (req.url === "/loop") {
      res.writeHead(302, { location: "/loop" });
      return res.end();
    }
    if (feed.status !== 200) {
      res.writeHead(feed.status);
      return res.end("down");
    }
    if (req.headers["if-none-match"] === feed.etag) {
      res.writeHead(304, { etag: feed.etag });
      return res.end();
    }
    res.writeHead(200, { "content-type": "text/calendar", etag: feed.etag });
    res.end(feed.body);
  });
  await new Promise((resolve) => feedServer.listen(0, "127.0.0.1", resolve));
  feedBase = `http://127.0.0.1:${feedServer.address().port}`;
  svc = await startService({ args: ["--allow-feed-host", "127.0.0.1"] });
  alex = await svc.session("alex.morgan@example.com");
  strict = await startService();
});
after(async () => {
  await svc.stop();
  await strict.stop();
  await new Promise((resolve) => feedServer.close(resolve));
});

const titlesIn = async (calendarId) => {
  const r = await svc.call("GET", "/api/events?start=2026-03-02&days=7&tz=UTC", { token: alex });
  assert.equal(r.status, 200, r.text);
  return r.json.events
    .filter((e) => e.calendarId === calendarId)
    .map((e) => e.title)
    .sort();
};
const subscription = async (calendarId) =>
  (await svc.call("GET", "/api/subscriptions", { token: alex })).json.subscriptions.find(
    (s) => s.calendarId === calendarId,
  );

test("subscribe, refresh with 304, a changed feed, and a failing feed keeps its last copy", async () => {
  feed.body = calendar("Team rota", ["a@feed", "20260303T090000Z", "Early shift"]);
  feed.etag = '"v1"';
  feed.requests = [];
  const r = await svc.call("POST", "/api/subscriptions", {
    token: alex,
    body: { url: `${feedBase}/moved` },
  });
  assert.equal(r.status, 201, r.text);
  const id = r.json.calendarId;
  assert.equal(r.json.name, "Team rota");
  assert.deepEqual(feed.requests.map((q) => q.url), ["/moved", "/feed.ics"], "followed the redirect");
  assert.deepEqual(await titlesIn(id), ["Early shift"]);
  // The calendar is the user's, read-only.
  const me = await svc.call("GET", "/api/me", { token: alex });
  const cal = me.json.accounts.flatMap((a) => a.calendars).find((c) => c.id === id);
  assert.equal(cal.accessRole, "reader");
  const [ev] = (
    await svc.call("GET", "/api/events?start=2026-03-02&days=7&tz=UTC", { token: alex })
  ).json.events.filter((e) => e.calendarId === id);
  const edit = await svc.call("PATCH", `/api/events/${ev.id}`, { token: alex, body: { title: "x" } });
  assert.equal(edit.status, 403);

  // Unchanged: a conditional request and a 304.
  feed.requests = [];
  const same = await svc.call("POST", `/api/subscriptions/${id}/refresh`, { token: alex });
  assert.equal(same.status, 200, same.text);
  assert.equal(same.json.error, null);
  // The address given is kept (the redirect was not a permanent one).
  assert.deepEqual(feed.requests, [
    { url: "/moved", ifNoneMatch: '"v1"' },
    { url: "/feed.ics", ifNoneMatch: '"v1"' },
  ]);
  assert.deepEqual(await titlesIn(id), ["Early shift"]);

  // Changed: the calendar follows.
  feed.body = calendar(
    "Team rota",
    ["a@feed", "20260303T090000Z", "Late shift"],
    ["b@feed", "20260305T090000Z", "Training"],
  );
  feed.etag = '"v2"';
  const changed = await svc.call("POST", `/api/subscriptions/${id}/refresh`, { token: alex });
  assert.equal(changed.status, 200, changed.text);
  assert.deepEqual(await titlesIn(id), ["Late shift", "Training"]);

  // Failing: the last good copy stays, the error is shown.
  feed.status = 500;
  const failed = await svc.call("POST", `/api/subscriptions/${id}/refresh`, { token: alex });
  assert.equal(failed.status, 200, failed.text);
  assert.equal(failed.json.error, "The feed answered with status 500.");
  assert.deepEqual(await titlesIn(id), ["Late shift", "Training"]);
  const listed = await subscription(id);
  assert.equal(listed.error, "The feed answered with status 500.");
  assert.ok(listed.lastRefreshAt >= listed.lastGoodAt);
  feed.status = 200;

  // Unsubscribing takes the calendar and its events away.
  assert.equal((await svc.call("DELETE", `/api/subscriptions/${id}`, { token: alex })).status, 200);
  assert.equal(await subscription(id), undefined);
  assert.deepEqual(await titlesIn(id), []);
});

test("feeds the service refuses", async () => {
  const strictAlex = await strict.session("alex.morgan@example.com");
  const cases = [
    // Without --allow-feed-host, plain http and private addresses are refused.
    [strict, strictAlex, `${feedBase}/feed.ics`, /plain http is not allowed/],
    [strict, strictAlex, "https://127.0.0.1:1/feed.ics", /loopback, link-local or private/],
    [strict, strictAlex, "webcal://10.1.2.3/feed.ics", /loopback, link-local or private/],
    [strict, strictAlex, "https://[::1]/feed.ics", /loopback, link-local or private/],
    [strict, strictAlex, "https://169.254.169.254/latest", /loopback, link-local or private/],
    [strict, strictAlex, "ftp://example.org/feed.ics", /must start with webcal/],
    [svc, alex, `${feedBase}/loop`, /redirected more than 5 times/],
  ];
  for (const [service, token, url, error] of cases) {
    const r = await service.call("POST", "/api/subscriptions", { token, body: { url } });
    assert.ok(r.status >= 400 && r.status < 600, `${url}: ${r.status}`);
    assert.match(r.json.error, error, url);
  }
  const subs = await strict.call("GET", "/api/subscriptions", { token: strictAlex });
  assert.deepEqual(subs.json.subscriptions, []);
});

test("floating times of a feed are the subscriber's wall clock, refresh after refresh", async () => {
  const startsIn = async (calendarId) => {
    const r = await svc.call("GET", "/api/events?start=2026-03-02&days=7&tz=UTC", { token: alex });
    return r.json.events
      .filter((e) => e.calendarId === calendarId)
      .map((e) => [e.title, e.startWall, e.startTz, e.startUtc]);
  };
  feed.status = 200;
  feed.etag = '"f1"';
  feed.body = calendar(
    "Local club",
    ["float@feed", "20260303T090000", "Practice"],
    ["fixed@feed", "20260304T090000Z", "Match"],
  );
  const r = await svc.call("POST", "/api/subscriptions", {
    token: alex,
    body: { url: `${feedBase}/feed.ics`, tz: "Asia/Tokyo" },
  });
  assert.equal(r.status, 201, r.text);
  const id = r.json.calendarId;
  assert.deepEqual(await startsIn(id), [
    ["Practice", "2026-03-03T09:00:00", "Asia/Tokyo", "2026-03-03T00:00:00Z"],
    // A time given in UTC stays one.
    ["Match", "2026-03-04T09:00:00", "UTC", "2026-03-04T09:00:00Z"],
  ]);
  // A later copy, fetched without the subscriber present, reads the same way.
  feed.etag = '"f2"';
  feed.body = calendar("Local club", ["float@feed", "20260305T190000", "Practice"]);
  const refreshed = await svc.call("POST", `/api/subscriptions/${id}/refresh`, { token: alex });
  assert.equal(refreshed.status, 200, refreshed.text);
  assert.deepEqual(await startsIn(id), [
    ["Practice", "2026-03-05T19:00:00", "Asia/Tokyo", "2026-03-05T10:00:00Z"],
  ]);
  assert.equal((await svc.call("DELETE", `/api/subscriptions/${id}`, { token: alex })).status, 200);

  const unknown = await svc.call("POST", "/api/subscriptions", {
    token: alex,
    body: { url: `${feedBase}/feed.ics`, tz: "Mars/Olympus" },
  });
  assert.equal(unknown.status, 400);
  assert.equal(unknown.json.error, "The time zone is not a known time zone.");
});
