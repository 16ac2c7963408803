// Live-sync notices over the real WebSocket: one per burst, only to the user who
// changed something, sockets closed with their session. The test surface counts
// the notices the service reports and holds them until the test lets them go,
// so nothing here waits for a time to pass.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService, openSocket, waitFor } from "./helpers.mjs";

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
  const alex = await svc.newUser("alex");
  const sam = await svc.newUser("sam");
  const a = openSocket(svc.base, alex.token);
  const a2 = openSocket(svc.base, await svc.session(alex.email));
  const b = openSocket(svc.base, sam.token);
  await Promise.all([a.opened, a2.opened, b.opened]);

  // Held, then let go together: the burst reaches the hub in one go.
  await svc.holdNotices();
  const burst = await Promise.all(
    [15, 30, 45].map((minutes) =>
      svc.call("PUT", "/api/settings", { token: alex.token, body: { defaultEventMinutes: minutes } }),
    ),
  );
  for (const r of burst) assert.equal(r.status, 200, r.text);
  // A refused write is not a change.
  const refused = await svc.call("PUT", "/api/settings", { token: alex.token, body: { nudgeMinutes: 99 } });
  assert.equal(refused.status, 400);
  assert.equal(await svc.noticesOf(alex.userId), 3, "one report per accepted write");
  assert.equal(await svc.noticesOf(sam.userId), 0, "none for the other user");
  await svc.releaseNotices();
  await waitFor(() => a.frames.length > 0 && a2.frames.length > 0, "alex's sockets to hear");
  assert.deepEqual(a.frames, [{ type: "changed" }]);
  assert.deepEqual(a2.frames, [{ type: "changed" }], "every socket of the user hears it");

  // The other user's change reaches only them. Sent after alex's notice went
  // out, it arrives after anything that notice could have brought with it.
  assert.equal(
    (await svc.call("PUT", "/api/settings", { token: sam.token, body: { timeFormat: "24h" } })).status,
    200,
  );
  await waitFor(() => b.frames.length > 0, "sam's socket to hear");
  assert.deepEqual(b.frames, [{ type: "changed" }]);
  // Whatever alex's socket was sent before sam's notice has been read once it
  // answers a ping.
  await a.answers();
  assert.equal(a.frames.length, 1, "alex's burst was one notice, and sam's is not alex's");
  assert.equal(await svc.noticesOf(alex.userId), 3);

  // An external change arrives with its notice.
  await svc.hook("external", { email: alex.email, op: "touch" });
  await waitFor(() => a.frames.length === 2, "the external change's notice");
  assert.equal(await svc.noticesOf(alex.userId), 4);

  for (const s of [a, a2, b]) s.ws.close();
});

test("signing out closes that session's sockets; dropping closes all", async () => {
  const alex = await svc.newUser("alex");
  const one = await svc.session(alex.email);
  const two = await svc.session(alex.email);
  const s1 = openSocket(svc.base, one);
  const s2 = openSocket(svc.base, two);
  await Promise.all([s1.opened, s2.opened]);
  await svc.call("POST", "/auth/logout", { token: one });
  await s1.closed;
  // Both would have been closed together: an answer after s1's close shows s2 is open.
  await s2.answers();
  assert.equal(s2.ws.readyState, s2.ws.OPEN);
  await svc.hook("sockets/drop");
  await s2.closed;
  // The revoked token cannot reconnect.
  await assert.rejects(openSocket(svc.base, one).opened, (e) => e.status === 401);
});

test("a refusal window turns handshakes away, then lets them in", async () => {
  const token = (await svc.newUser("alex")).token;
  const s1 = openSocket(svc.base, token);
  await s1.opened;
  // Far longer than the test: it cannot end while the refusal is checked.
  await svc.hook("sockets/drop", { refuseMs: 600000 });
  await s1.closed;
  await assert.rejects(openSocket(svc.base, token).opened, (e) => e.status === 503);
  // A new window replaces it; a short one ends by itself.
  await svc.hook("sockets/drop", { refuseMs: 50 });
  const s2 = await waitFor(async () => {
    const s = openSocket(svc.base, token);
    try {
      await s.opened;
      return s;
    } catch (e) {
      assert.equal(e.status, 503);
      return null;
    }
  }, "the refusal window to end");
  s2.ws.close();
});
