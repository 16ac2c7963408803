// Attacks from a browser page and hostile input on the real process: rebound host
// names, cross-origin cookie use, text that is not UTF-8, years out of range,
// wrong JSON types on the test surface, and session lifetimes.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { request } from "node:http";
import { startService } from "./helpers.mjs";

let svc;
before(async () => {
  svc = await startService({ demo: false });
  await svc.hook("clock", { now: "2026-03-04T12:00:00Z" });
  await svc.hook("seed");
});
after(() => svc.stop());

// A request with any Host header (fetch does not let a caller pick it).
function raw(method, path, { headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = request(
      { host: "127.0.0.1", port: svc.port, method, path, headers, setHost: !("host" in headers) },
      (res) => {
        let text = "";
        res.on("data", (d) => (text += d));
        res.on("end", () => {
          let json = null;
          try {
            json = JSON.parse(text);
          } catch {
            /* not JSON */
          }
          resolve({ status: res.statusCode, headers: res.headers, text, json });
        });
      },
    );
    req.on("error", reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

const form = (fields) => new URLSearchParams(fields).toString();
const formHeaders = { "content-type": "application/x-www-form-urlencoded" };

// Web sign-in through the consent page, as a page on `host` would drive it.
async function webSignIn(host, email) {
  const page = await raw("GET", "/auth/google/start", { headers: { host } });
  if (page.status !== 200) return { page };
  const state = /name="state" value="([^"]+)"/.exec(page.text)[1];
  const done = await raw("POST", "/auth/google/callback", {
    headers: { host, origin: `http://${host}`, ...formHeaders },
    body: form({ state, client: "web", email, calendar: "1", contacts: "1", offline: "1", action: "allow" }),
  });
  const cookie = (done.headers["set-cookie"] ?? []).map((c) => c.split(";")[0]).join("; ");
  return { page, done, cookie };
}

test("a page on a rebound host name gets no sign-in and no profile", async () => {
  const rebound = "rebound.example:" + svc.port;
  const { page } = await webSignIn(rebound, "victim@example.com");
  assert.ok(page.status === 421 || page.status === 400, `consent page on a foreign host: ${page.status}`);
  for (const [method, path] of [
    ["GET", "/api/me"],
    ["GET", "/"],
    ["POST", "/auth/logout"],
    ["GET", "/_local/clock"],
  ]) {
    const r = await raw(method, path, { headers: { host: rebound, origin: `http://${rebound}` } });
    assert.ok(r.status === 421 || r.status === 400, `${method} ${path}: ${r.status}`);
  }
  // The same flow on the listen address works, and the cookie reads the profile.
  const host = "127.0.0.1:" + svc.port;
  const ok = await webSignIn(host, "web.user@example.com");
  assert.equal(ok.done.status, 302);
  assert.match(ok.cookie, /fw_session=/);
  const me = await raw("GET", "/api/me", { headers: { host, origin: `http://${host}`, cookie: ok.cookie } });
  assert.equal(me.status, 200);
  assert.equal(me.json.accounts[0].email, "web.user@example.com");
  // localhost is a loopback name too; a page on another origin does not get to use the cookie.
  assert.equal((await raw("GET", "/api/me", { headers: { host: "localhost:" + svc.port, cookie: ok.cookie } })).status, 200);
  for (const origin of [`http://rebound.example:${svc.port}`, "https://evil.example", "http://127.0.0.1.evil.example"]) {
    const r = await raw("GET", "/api/me", { headers: { host, origin, cookie: ok.cookie } });
    assert.equal(r.status, 401, origin);
  }
});

test("the shell's page keeps bearer access with CORS", async () => {
  const token = await svc.session("alex.morgan@example.com");
  const r = await raw("GET", "/api/me", {
    headers: { host: "127.0.0.1:" + svc.port, origin: "ferrowin-app://localhost", authorization: `Bearer ${token}` },
  });
  assert.equal(r.status, 200);
  assert.equal(r.headers["access-control-allow-origin"], "ferrowin-app://localhost");
});

test("logout from another origin does not end the cookie session", async () => {
  const host = "127.0.0.1:" + svc.port;
  const { cookie } = await webSignIn(host, "logout.victim@example.com");
  const foreign = await raw("POST", "/auth/logout", { headers: { host, origin: "https://evil.example", cookie } });
  assert.ok(foreign.status >= 400 && foreign.status < 500, `foreign logout: ${foreign.status}`);
  assert.equal((await raw("GET", "/api/me", { headers: { host, cookie } })).status, 200);
  const own = await raw("POST", "/auth/logout", { headers: { host, origin: `http://${host}`, cookie } });
  assert.equal(own.status, 200);
  assert.equal((await raw("GET", "/api/me", { headers: { host, cookie } })).status, 401);
});

test("text that is not UTF-8 is refused and never breaks a later reply", async () => {
  const host = "127.0.0.1:" + svc.port;
  const page = await raw("GET", "/auth/google/start?client=desktop", { headers: { host } });
  const state = /name="state" value="([^"]+)"/.exec(page.text)[1];
  const bad = await raw("POST", "/auth/google/callback", {
    headers: { host, ...formHeaders },
    body: `state=${state}&client=desktop&email=%FFx%40example.com&calendar=1&contacts=1&offline=1&action=allow`,
  });
  assert.equal(bad.status, 400);
  // A fresh consent page still renders (it lists the known identities).
  assert.equal((await raw("GET", "/auth/google/start?client=desktop", { headers: { host } })).status, 200);
  const token = await svc.session("alex.morgan@example.com");
  for (const path of ["/api/contacts?q=%FF%FE", "/api/events?start=2026-03-02&days=7&tz=%FF", "/api/events/%FF%FE"]) {
    const r = await svc.call(path.startsWith("/api/events/") ? "DELETE" : "GET", path, { token });
    assert.equal(r.status, 400, `${path}: ${r.text}`);
    assert.equal(typeof r.json?.error, "string");
  }
  assert.equal((await svc.call("GET", "/api/me", { token })).status, 200);
});

test("walls whose instant leaves the years 0000-9999 are refused, the rest listed", async () => {
  const token = await svc.session("alex.morgan@example.com");
  const me = await svc.call("GET", "/api/me", { token });
  const calendarId = me.json.accounts[0].calendars.find((c) => c.accessRole === "owner").id;
  const event = (start, end, tz) => ({ calendarId, title: "Edge", allDay: false, busy: true, start, end, tz });
  for (const [start, end, tz] of [
    ["9999-12-31T22:00", "9999-12-31T23:00", "America/New_York"],
    ["0000-01-01T01:00", "0000-01-01T02:00", "Asia/Tokyo"],
    ["9999-12-31T20:00", "9999-12-31T23:30", "America/Los_Angeles"],
  ]) {
    const r = await svc.call("POST", "/api/events", { token, body: event(start, end, tz) });
    assert.equal(r.status, 400, `${start} ${tz}: ${r.text}`);
    assert.match(r.json.error, /year/i);
  }
  const inside = await svc.call("POST", "/api/events", {
    token,
    body: event("9999-12-31T10:00", "9999-12-31T11:00", "America/New_York"),
  });
  assert.equal(inside.status, 201, inside.text);
  const list = await svc.call("GET", "/api/events?start=9999-12-31&days=1&tz=America%2FNew_York", { token });
  assert.equal(list.status, 200, list.text);
  assert.ok(list.json.events.some((e) => e.id === inside.json.id));
});

test("the test surface refuses wrong JSON types with 400", async () => {
  for (const [path, body] of [
    ["external", { email: "alex.morgan@example.com", op: "touch", queue: "yes" }],
    ["external", { email: "alex.morgan@example.com", op: 5 }],
    ["external", { email: "alex.morgan@example.com", op: "create", event: "x" }],
    ["seed", { fixture: 1 }],
    ["clock", { now: "2026-03-04T12:00:00Z", frozen: "yes" }],
    ["clock/advance", { ms: "5" }],
    ["session", { email: 5 }],
    ["sockets/drop", { refuseMs: 1e12 }],
    ["faults", { path: 5 }],
  ]) {
    const r = await svc.call("POST", "/_local/" + path, { body });
    assert.equal(r.status, 400, `${path} ${JSON.stringify(body)}: ${r.status} ${r.text}`);
    assert.equal(typeof r.json?.error, "string");
  }
});

test("automatic consent never rides on the browser's session cookie", async () => {
  const host = "127.0.0.1:" + svc.port;
  const { cookie } = await webSignIn(host, "csrf.victim@example.com");
  // A top-level link from another site: the browser attaches the Lax cookie.
  const r = await raw("GET", "/auth/google/start?local_auto=attacker%40example.com", {
    headers: { host, cookie, "sec-fetch-mode": "navigate", "sec-fetch-site": "cross-site" },
  });
  assert.notEqual(r.headers.location?.startsWith("/?linked") ?? false, true);
  const me = await raw("GET", "/api/me", { headers: { host, cookie } });
  assert.deepEqual(
    me.json.accounts.map((a) => a.email),
    ["csrf.victim@example.com"],
  );
});

test("sessions end after their lifetime unless used, and use renews them", async () => {
  const idle = await svc.session("idle.user@example.com");
  const busy = await svc.session("busy.user@example.com");
  const day = 86400000;
  for (let i = 0; i < 10; i += 1) {
    await svc.hook("clock/advance", { ms: 10 * day });
    assert.equal((await svc.call("GET", "/api/me", { token: busy })).status, 200, `busy after ${(i + 1) * 10} days`);
  }
  assert.equal((await svc.call("GET", "/api/me", { token: idle })).status, 401);
  await svc.hook("clock/advance", { ms: 91 * day });
  assert.equal((await svc.call("GET", "/api/me", { token: busy })).status, 401);
});
