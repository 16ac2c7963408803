// Accounts, calendars and connections through the real service: rename limits,
// the primary switch moving the anchor, disconnect refusing the last account and
// promoting the next, calendar flags, and a notice after each change.
import { test, before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { startService, openSocket, waitFor } from "./helpers.mjs";

const ALEX = "alex.morgan@example.com";
const WORK = "alex@workmail.example";

let svc;
let token;
before(async () => {
  svc = await startService();
});
after(() => svc.stop());
beforeEach(async () => {
  await svc.hook("seed", { fixture: "demo" });
  token = await svc.session(ALEX);
});

const me = async (t = token) => (await svc.call("GET", "/api/me", { token: t })).json;
const accountOf = (profile, email) => profile.accounts.find((a) => a.email === email);
const patch = (path, body, t = token) => svc.call("PATCH", path, { token: t, body });

test("rename trims, allows 40 characters (not bytes) and refuses more", async () => {
  const work = accountOf(await me(), WORK);
  const cases = [
    [{ displayName: "  Office  " }, 200, "Office"],
    [{ displayName: "日".repeat(40) }, 200, "日".repeat(40)],
    [{ displayName: "x".repeat(41) }, 400, null],
    [{ displayName: ` ${"y".repeat(40)} ` }, 200, "y".repeat(40)],
    [{ displayName: 42 }, 400, null],
    [{}, 400, null],
    [[], 400, null],
  ];
  for (const [body, status, stored] of cases) {
    const before = accountOf(await me(), WORK).displayName;
    const r = await patch(`/api/accounts/${work.id}`, body);
    assert.equal(r.status, status, JSON.stringify(body));
    assert.equal(accountOf(await me(), WORK).displayName, stored ?? before, JSON.stringify(body));
  }
});

test("another user's account or an unknown id is not found, and nothing changes", async () => {
  const sam = await svc.session("sam.rivera@example.net");
  const samAccount = (await me(sam)).accounts[0];
  for (const id of [samAccount.id, "missing"]) {
    assert.equal((await patch(`/api/accounts/${id}`, { displayName: "Mine" })).status, 404);
    assert.equal((await patch(`/api/accounts/${id}`, { primary: true })).status, 404);
    const r = await svc.call("POST", `/api/accounts/${id}/disconnect`, { token });
    assert.equal(r.status, 404);
  }
  assert.equal((await me(sam)).accounts[0].displayName, samAccount.displayName);
  assert.equal((await me(sam)).accounts.length, 2);
});

test("making an account primary moves the anchor; primary:false is refused", async () => {
  const work = accountOf(await me(), WORK);
  assert.equal((await patch(`/api/accounts/${work.id}`, { primary: false })).status, 400);
  assert.equal((await patch(`/api/accounts/${work.id}`, { primary: true })).status, 200);
  const profile = await me();
  assert.deepEqual(
    profile.accounts.map((a) => [a.email, a.isPrimary]),
    [
      [WORK, true],
      [ALEX, false],
    ],
    "exactly one primary, listed first",
  );
  // Signing in with either account still opens the same user.
  const viaWork = await svc.session(WORK);
  assert.equal((await me(viaWork)).userId, profile.userId);
});

test("disconnect removes the account with its calendars and events, and promotes the next", async () => {
  const before = await me();
  const personal = accountOf(before, ALEX);
  const calendarIds = new Set(personal.calendars.map((c) => c.id));
  const start = new Date(Date.now() - 14 * 86_400_000).toISOString().slice(0, 10);
  const range = `/api/events?start=${start}&days=42&tz=UTC`;
  const eventsBefore = (await svc.call("GET", range, { token })).json.events;
  assert.ok(eventsBefore.some((e) => calendarIds.has(e.calendarId)), "the fixture has events there");

  const r = await svc.call("POST", `/api/accounts/${personal.id}/disconnect`, { token });
  assert.equal(r.status, 200);
  const after = await me();
  assert.deepEqual(
    after.accounts.map((a) => [a.email, a.isPrimary]),
    [[WORK, true]],
  );
  const eventsAfter = (await svc.call("GET", range, { token })).json.events;
  assert.ok(!eventsAfter.some((e) => calendarIds.has(e.calendarId)));
  for (const id of calendarIds) assert.equal((await patch(`/api/calendars/${id}`, { hidden: true })).status, 404);

  // The only account left cannot go.
  const last = await svc.call("POST", `/api/accounts/${after.accounts[0].id}/disconnect`, { token });
  assert.equal(last.status, 409);
  assert.deepEqual(last.json, { error: "last_account" });
  assert.equal((await me()).accounts.length, 1);
});

test("calendar flags set exactly what they are sent and refuse anything else", async () => {
  const cal = accountOf(await me(), WORK).calendars.find((c) => c.summary === "Team");
  const flags = async () => {
    const c = accountOf(await me(), WORK).calendars.find((x) => x.id === cal.id);
    return [c.hidden, c.informational];
  };
  const cases = [
    [{ hidden: true }, 200, [true, false]],
    [{ informational: true }, 200, [true, true]],
    [{ hidden: false }, 200, [false, true]],
    [{ hidden: "yes" }, 400, [false, true]],
    [{ informational: null }, 400, [false, true]],
    [{ color: "#fff" }, 400, [false, true]],
    [{ hidden: true, informational: false }, 200, [true, false]],
  ];
  for (const [body, status, expected] of cases) {
    assert.equal((await patch(`/api/calendars/${cal.id}`, body)).status, status, JSON.stringify(body));
    assert.deepEqual(await flags(), expected, JSON.stringify(body));
  }
  assert.equal((await patch("/api/calendars/missing", { hidden: true })).status, 404);
  const sam = await svc.session("sam.rivera@example.net");
  assert.equal((await patch(`/api/calendars/${cal.id}`, { hidden: false }, sam)).status, 404);
  assert.deepEqual(await flags(), [true, false]);
});

test("a connection disconnect removes only that connection; an unknown id is not found", async () => {
  const r = await svc.call("POST", "/api/connections/missing/disconnect", { token });
  assert.equal(r.status, 404);
  const { connections } = await me();
  if (connections.length === 0) return; // nothing seeded to disconnect
  const [gone, ...rest] = connections;
  assert.equal((await svc.call("POST", `/api/connections/${gone.id}/disconnect`, { token })).status, 200);
  assert.deepEqual(
    (await me()).connections.map((c) => c.id),
    rest.map((c) => c.id),
  );
});

test("each accepted change sends the user a notice; a refused one does not", async () => {
  const s = openSocket(svc.base, token);
  await s.opened;
  const work = accountOf(await me(), WORK);
  const changes = [
    () => patch(`/api/accounts/${work.id}`, { displayName: "Office" }),
    () => patch(`/api/accounts/${work.id}`, { primary: true }),
    () => patch(`/api/calendars/${work.calendars[0].id}`, { informational: true }),
    () => svc.call("POST", `/api/accounts/${work.id}/disconnect`, { token }),
  ];
  const user = (await me()).userId;
  // Each change waits for the one before it to be heard, so each is a notice of its own.
  for (const [i, change] of changes.entries()) {
    const reported = await svc.noticesOf(user);
    assert.equal((await change()).status, 200);
    assert.equal(await svc.noticesOf(user), reported + 1, `change ${i}`);
    await waitFor(() => s.frames.length === i + 1, `the notice of change ${i}`);
    assert.deepEqual(s.frames.at(-1), { type: "changed" });
  }
  const reported = await svc.noticesOf(user);
  const remaining = (await me()).accounts[0];
  assert.equal((await svc.call("POST", `/api/accounts/${remaining.id}/disconnect`, { token })).status, 409);
  assert.equal(await svc.noticesOf(user), reported, "no notice for the refused change");
  s.ws.close();
});
