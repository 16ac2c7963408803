// Live-sync notices over the real WebSocket: one per burst, only to the user who
// changed something, sockets closed with their session.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService, openSocket, sleep } from "./helpers.mjs";

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.stop());

test("the handshake needs a live token", async () => {
  for (const token of [undefined, "wrong-token"]) {
    const s = openSocket(svc.base, token);
    await assert.rejects(s.opened, (e) => e.status === 401);
  }
});

test("one notice per burst of mutations, none for another user's change", async () => {
  const alex = await svc.session("alex.morgan@example.com");
  const sam = await svc.session("sam.rivera@example.net");
  const a = openSocket(svc.base, alex);
  const a2 = openSocket(svc.base, await svc.session("alex.morgan@example.com"));
  const b = openSocket(svc.base, sam);
  await Promise.all([a.opened, a2.opened, b.opened]);

  // Sent together, so the burst fits the coalescing window even on a busy machine.
  const burst = await Promise.all(
    [15, 30, 45].map((minutes) =>
      svc.call("PUT", "/api/settings", { token: alex, body: { defaultEventMinutes: minutes } }),
    ),
  );
  for (const r of burst) assert.equal(r.status, 200);
  await sleep(700);
  assert.deepEqual(a.frames, [{ type: "changed" }]);
  assert.deepEqual(a2.frames, [{ type: "changed" }], "every socket of the user hears it");
  assert.deepEqual(b.frames, []);

  // A refused write is not a change.
  await svc.call("PUT", "/api/settings", { token: alex, body: { nudgeMinutes: 99 } });
  await sleep(400);
  assert.equal(a.frames.length, 1);

  // The next burst is a new notice; the other user's change reaches only them.
  await svc.call("PUT", "/api/settings", { token: sam, body: { timeFormat: "24h" } });
  await sleep(500);
  assert.equal(a.frames.length, 1);
  assert.deepEqual(b.frames, [{ type: "changed" }]);

  // An external change arrives with its notice.
  await svc.hook("external", { email: "alex.morgan@example.com", op: "touch" });
  await sleep(500);
  assert.equal(a.frames.length, 2);

  for (const s of [a, a2, b]) s.ws.close();
});

test("signing out closes that session's sockets; dropping closes all", async () => {
  const one = await svc.session("alex.morgan@example.com");
  const two = await svc.session("alex.morgan@example.com");
  const s1 = openSocket(svc.base, one);
  const s2 = openSocket(svc.base, two);
  await Promise.all([s1.opened, s2.opened]);
  await svc.call("POST", "/auth/logout", { token: one });
  await s1.closed;
  await sleep(100);
  assert.equal(s2.ws.readyState, s2.ws.OPEN);
  await svc.hook("sockets/drop");
  await s2.closed;
  // The revoked token cannot reconnect.
  await assert.rejects(openSocket(svc.base, one).opened, (e) => e.status === 401);
});

test("a refusal window turns handshakes away, then lets them in", async () => {
  const token = await svc.session("alex.morgan@example.com");
  const s1 = openSocket(svc.base, token);
  await s1.opened;
  await svc.hook("sockets/drop", { refuseMs: 1500 });
  await s1.closed;
  await assert.rejects(openSocket(svc.base, token).opened, (e) => e.status === 503);
  await sleep(1700);
  const s2 = openSocket(svc.base, token);
  await s2.opened;
  s2.ws.close();
});
