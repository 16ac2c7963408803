// Hostile and malformed requests: each refused with a 4xx and an `error`, the
// process still serving and the stored data unchanged.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "./helpers.mjs";

let svc;
let alex;
let ids;
before(async () => {
  svc = await startService({ demo: false });
  await svc.hook("clock", { now: "2026-03-04T12:00:00Z" });
  ids = await svc.hook("seed");
  alex = await svc.session("alex.morgan@example.com");
});
after(() => svc.stop());

async function snapshot() {
  const parts = await Promise.all([
    svc.call("GET", "/api/me", { token: alex }),
    svc.call("GET", "/api/settings", { token: alex }),
    svc.call("GET", "/api/events?start=2026-02-23&days=42&tz=UTC", { token: alex }),
    svc.call("GET", "/api/contacts?q=pr", { token: alex }),
  ]);
  return parts.map((p) => p.text);
}

test("bad input is refused and changes nothing", async () => {
  const cal = ids.calendars.primary;
  const acc = ids.accounts["alex@workmail.example"];
  const goodEvent = {
    calendarId: cal,
    title: "Valid",
    allDay: false,
    busy: true,
    start: "2026-03-05T10:00",
    end: "2026-03-05T11:00",
    tz: "Europe/London",
  };
  const mib = 1024 * 1024;
  const cases = [
    // malformed JSON
    ["POST", "/api/events", "{\"calendarId\": "],
    ["PATCH", "/api/events/ev_x", "not json"],
    ["PUT", "/api/settings", "{timeFormat: 24h}"],
    ["PATCH", `/api/accounts/${acc}`, "{"],
    ["PATCH", `/api/calendars/${cal}`, "[1,"],
    ["POST", "/api/accounts/move", "}"],
    ["POST", "/auth/desktop/exchange", "{{"],
    // wrong types
    ["POST", "/api/events", { ...goodEvent, title: 5 }],
    ["POST", "/api/events", { ...goodEvent, allDay: "no" }],
    ["POST", "/api/events", { ...goodEvent, calendarId: ["x"] }],
    ["POST", "/api/events", [goodEvent]],
    ["PUT", "/api/settings", { defaultEventMinutes: "30" }],
    ["PUT", "/api/settings", []],
    ["PATCH", `/api/calendars/${cal}`, { hidden: "yes" }],
    ["PATCH", `/api/accounts/${acc}`, { displayName: 5 }],
    ["POST", "/api/accounts/move", { token: 7 }],
    // bodies over 1 MiB
    ["PUT", "/api/settings", JSON.stringify({ primaryCity: "x".repeat(mib + 10) }), 413],
    ["POST", "/api/events", JSON.stringify({ ...goodEvent, description: "y".repeat(2 * mib) }), 413],
    // unknown ids
    ["PATCH", "/api/events/ev_unknown", { title: "x" }, 404],
    ["DELETE", "/api/events/ev_unknown", undefined, 404],
    ["POST", "/api/events/ev_unknown/rsvp", { response: "accepted" }, 404],
    ["PATCH", "/api/calendars/cal_unknown", { hidden: true }, 404],
    ["POST", "/api/accounts/acc_unknown/disconnect", undefined, 404],
    ["POST", "/api/connections/con_unknown/disconnect", undefined, 404],
    ["POST", "/api/events", { ...goodEvent, calendarId: "cal_unknown" }],
    // invalid zones and dates
    ["GET", "/api/events?start=2026-13-01&days=7&tz=UTC"],
    ["GET", "/api/events?start=2026-03-02&days=7&tz=Mars%2FBase"],
    ["GET", "/api/events?start=2026-03-02&days=0&tz=UTC"],
    ["GET", "/api/events?start=2026-03-02&days=abc&tz=UTC"],
    ["GET", "/api/events?start=yesterday&days=7&tz=UTC"],
    ["POST", "/api/events", { ...goodEvent, tz: "Not/AZone" }],
    ["POST", "/api/events", { ...goodEvent, start: "2026-02-30T10:00" }],
    ["POST", "/api/events", { ...goodEvent, end: "2026-03-05T09:00" }],
    ["POST", "/api/events", { ...goodEvent, allDay: true, start: "2026-03-05", end: "2026-03-05" }],
    ["PUT", "/api/settings", { primaryTz: "Europe/Nowhere" }],
    // a 10,000-character title
    ["POST", "/api/events", { ...goodEvent, title: "t".repeat(10000) }],
    // SQL metacharacters and path tricks in ids
    ["PATCH", "/api/events/x'%20OR%20'1'='1", { title: "x" }, 404],
    ["DELETE", "/api/events/1%3B%20DROP%20TABLE%20events%3B--", undefined, 404],
    ["PATCH", "/api/calendars/'%20OR%201=1--", { hidden: true }, 404],
    ["PATCH", "/api/accounts/%22%3B%20DELETE%20FROM%20accounts%3B--", { displayName: "x" }, 404],
    ["DELETE", "/api/events/..%2F..%2Fetc%2Fpasswd", undefined, 404],
    ["PATCH", "/api/calendars/..%2F" + cal, { hidden: true }, 404],
    // fetch folds "/api/events/../me" into "/api/me", which has no DELETE
    ["DELETE", "/api/events/../me", undefined, 405],
    ["GET", "/api/%ZZ", undefined, 400],
  ];
  const before = await snapshot();
  for (const [method, path, body, expected] of cases) {
    const label = `${method} ${path} ${typeof body === "string" ? body.slice(0, 40) : JSON.stringify(body)?.slice(0, 60)}`;
    let r;
    try {
      r = await svc.call(method, path, { token: alex, body });
    } catch (e) {
      // A 413 may close the connection before the whole body is sent.
      assert.equal(expected, 413, `${label}: ${e}`);
      continue;
    }
    if (expected) assert.equal(r.status, expected, `${label}: ${r.text}`);
    assert.ok(r.status >= 400 && r.status < 500, `${label}: got ${r.status} ${r.text}`);
    assert.equal(typeof r.json?.error, "string", `${label}: ${r.text}`);
    assert.ok(r.json.error.length > 0, label);
    assert.equal((await svc.call("GET", "/api/me", { token: alex })).status, 200, `still serving after ${label}`);
  }
  assert.deepEqual(await snapshot(), before);
});

test("SQL metacharacters in text are stored as text", async () => {
  const r = await svc.call("GET", "/api/contacts?q=" + encodeURIComponent("' OR 1=1 --"), { token: alex });
  assert.equal(r.status, 200);
  assert.deepEqual(r.json.contacts, []);
  const name = "Robert'); DROP TABLE accounts;--";
  const acc = ids.accounts["alex@workmail.example"];
  assert.equal((await svc.call("PATCH", `/api/accounts/${acc}`, { token: alex, body: { displayName: name } })).status, 200);
  const me = await svc.call("GET", "/api/me", { token: alex });
  assert.equal(me.json.accounts.find((a) => a.id === acc).displayName, name);
});
