// CORS answers for the shell's page and local development origins, errors included.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "./helpers.mjs";

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.stop());

const allowed = ["ferrowin-app://localhost", "http://localhost:5173", "http://127.0.0.1:4173"];

test("preflights allow the methods and headers the client sends", async () => {
  for (const origin of allowed) {
    for (const method of ["GET", "POST", "PUT", "PATCH", "DELETE"]) {
      const r = await svc.call("OPTIONS", "/api/events/ev_x", {
        headers: {
          origin,
          "access-control-request-method": method,
          "access-control-request-headers": "authorization,content-type",
        },
      });
      assert.ok(r.status === 204 || r.status === 200, `${origin} ${method}: ${r.status}`);
      assert.equal(r.headers.get("access-control-allow-origin"), origin);
      assert.match(r.headers.get("access-control-allow-methods"), new RegExp(method));
      assert.match(r.headers.get("access-control-allow-headers"), /authorization/i);
      assert.match(r.headers.get("access-control-allow-headers"), /content-type/i);
    }
  }
});

test("401, 404 and 400 replies carry the CORS headers too", async () => {
  const token = await svc.session("alex.morgan@example.com");
  for (const origin of allowed) {
    const cases = [
      await svc.call("GET", "/api/me", { headers: { origin } }),
      await svc.call("PATCH", "/api/calendars/cal_missing", { token, body: { hidden: true }, headers: { origin } }),
      await svc.call("PUT", "/api/settings", { token, body: "{", headers: { origin } }),
    ];
    assert.deepEqual(
      cases.map((r) => r.status),
      [401, 404, 400],
    );
    for (const r of cases) assert.equal(r.headers.get("access-control-allow-origin"), origin);
  }
});

test("other origins get no CORS grant", async () => {
  for (const origin of ["https://evil.example", "http://localhost.evil.example:80"]) {
    const r = await svc.call("OPTIONS", "/api/me", { headers: { origin, "access-control-request-method": "GET" } });
    assert.equal(r.headers.get("access-control-allow-origin"), null);
  }
});
