// Several service instances on one PostgreSQL database: live-sync notices reach
// a user's sockets whichever instance made the change, a killed instance loses
// no write it acknowledged, and the database going away answers 503 until it
// is back. Runs in the PostgreSQL pass of the suite.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import {
  POSTGRES,
  freshDatabase,
  startService,
  openSocket,
  tempDir,
  waitFor,
} from "./helpers.mjs";
import { startCluster, createDatabase } from "./pg_cluster.mjs";

const skip = !POSTGRES && "runs against PostgreSQL (with_postgres.mjs)";

let a;
let b;
let ids;
let alex;
before(async () => {
  if (skip) return;
  const db = freshDatabase(tempDir());
  a = await startService({ demo: false, db });
  b = await startService({ demo: false, db });
  ids = await a.hook("seed", { fixture: "demo" });
  alex = await a.session("alex.morgan@example.com");
});
after(async () => {
  await a?.stop();
  await b?.stop();
});

const eventOn = (day, title) => ({
  calendarId: ids.calendars.primary,
  title,
  allDay: false,
  start: `${day}T09:00`,
  end: `${day}T10:00`,
  tz: "UTC",
});

const listed = async (svc, token, start, days) => {
  const r = await svc.call(
    "GET",
    `/api/events?start=${start}&days=${days}&tz=UTC`,
    { token },
  );
  assert.equal(r.status, 200, r.text);
  return new Set(r.json.events.map((e) => e.id));
};

test(
  "a change made through one instance reaches the user's socket on another, and only it",
  // The guard turns a socket never closed into a failure rather than a hang.
  { skip, timeout: 60_000 },
  async () => {
    const sam = await b.session("sam.rivera@example.net");
    const onB = openSocket(b.base, alex);
    const samOnB = openSocket(b.base, sam);
    const onA = openSocket(a.base, alex);
    await Promise.all([onB.opened, samOnB.opened, onA.opened]);

    const made = await a.call("POST", "/api/events", {
      token: alex,
      body: eventOn("2026-05-04", "From A"),
    });
    assert.equal(made.status, 201, made.text);
    assert.deepEqual((await a.notices()).changed, { [ids.userId]: 1 }, "A reports one change, alex's");
    await waitFor(() => onB.frames.length > 0, "B's socket to hear");
    await waitFor(() => onA.frames.length > 0, "A's socket to hear");
    assert.deepEqual(onB.frames, [{ type: "changed" }], "B's socket hears it");
    assert.deepEqual(onA.frames, [{ type: "changed" }], "A's own socket hears it once");
    // Sam's own change, made after alex's notice was out, reaches sam's socket
    // after anything alex's could have brought there.
    const put = await a.call("PUT", "/api/settings", {
      token: await a.session("sam.rivera@example.net"),
      body: { timeFormat: "24h" },
    });
    assert.equal(put.status, 200, put.text);
    await waitFor(() => samOnB.frames.length > 0, "sam's socket to hear");
    assert.deepEqual(samOnB.frames, [{ type: "changed" }], "another user's socket hears only its own");
    // What B sent alex's socket before sam's notice has been read once it
    // answers a ping.
    await onB.answers();
    assert.deepEqual(onB.frames, [{ type: "changed" }], "exactly one notice");
    assert.ok(
      (await listed(b, alex, "2026-05-04", 1)).has(made.json.id),
      "B reads it back",
    );

    // A session signed out through B closes its socket on A.
    const short = await b.session("alex.morgan@example.com");
    const doomed = openSocket(a.base, short);
    await doomed.opened;
    assert.equal(
      (await b.call("POST", "/auth/logout", { token: short })).status < 300,
      true,
    );
    // The revoked session's socket on the other instance is closed.
    await doomed.closed;
    for (const s of [onB, samOnB, onA]) s.ws.close();
  },
);

test(
  "killing an instance during a burst of 500 writes loses no acknowledged write",
  { skip },
  async () => {
    const acked = [];
    let sent = 0;
    let killed = false;
    const worker = async () => {
      while (sent < 500) {
        const n = sent++;
        const day = `2026-06-${String(1 + (n % 28)).padStart(2, "0")}`;
        try {
          const r = await a.call("POST", "/api/events", {
            token: alex,
            body: eventOn(day, `Burst ${n}`),
          });
          if (r.status === 201) acked.push(r.json.id);
        } catch {
          // The connection died with the instance: not acknowledged.
        }
        if (!killed && acked.length >= 150) {
          killed = true;
          a.child.kill("SIGKILL");
        }
      }
    };
    await Promise.all(Array.from({ length: 16 }, worker));
    assert.ok(killed, "the instance was killed mid-burst");
    assert.ok(
      acked.length >= 150 && acked.length < 500,
      `acknowledged ${acked.length}`,
    );
    const seen = await listed(b, alex, "2026-06-01", 28);
    const missing = acked.filter((id) => !seen.has(id));
    assert.deepEqual(
      missing,
      [],
      "every acknowledged write reads back through the survivor",
    );
  },
);

test(
  "the database going away answers 503 and the service recovers when it returns",
  { skip },
  async () => {
    const cluster = await startCluster();
    let svc;
    try {
      svc = await startService({
        demo: false,
        db: createDatabase(cluster.url(), null),
      });
      await svc.hook("seed", { fixture: "demo" });
      const token = await svc.session("alex.morgan@example.com");
      const week = "/api/events?start=2026-03-02&days=7&tz=UTC";
      assert.equal((await svc.call("GET", week, { token })).status, 200);
      // Every reading thread holds a connection: weeks read side by side.
      const weeks = Array.from(
        { length: 8 },
        (_, i) =>
          `/api/events?start=2026-04-${String(i + 1).padStart(2, "0")}&days=7&tz=UTC`,
      );
      for (const r of await Promise.all(
        weeks.map((w) => svc.call("GET", w, { token })),
      )) {
        assert.equal(r.status, 200);
      }

      // The server stops under the service's open connections. Each of them
      // must answer 503, including those libpq still reports open.
      cluster.stop("immediate");
      for (const w of [week, ...weeks]) {
        const r = await svc.call("GET", w, { token });
        assert.equal(r.status, 503, r.text);
        assert.match(r.json.error, /database is unavailable/);
      }
      const write = await svc.call("PUT", "/api/settings", {
        token,
        body: { defaultEventMinutes: 45 },
      });
      assert.equal(write.status, 503, write.text);

      cluster.start();
      // Each connection the server dropped answers 503 once, then is opened afresh.
      await waitFor(
        async () => (await svc.call("GET", week, { token })).status === 200,
        "reads to work again",
      );
      const again = await svc.call("PUT", "/api/settings", {
        token,
        body: { defaultEventMinutes: 45 },
      });
      assert.equal(again.status, 200, again.text);
    } finally {
      await svc?.stop();
      cluster.remove();
    }
  },
);
