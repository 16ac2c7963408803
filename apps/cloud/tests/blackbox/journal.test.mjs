// Day and week annotations through the real routes: validation, deletes, ranges.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService, openSocket, waitFor } from "./helpers.mjs";

let svc;
let nora;
let sam;
before(async () => {
  svc = await startService({ demo: false });
  await svc.hook("clock", { now: "2026-03-04T12:00:00Z" });
  await svc.hook("seed", { fixture: "empty" });
  nora = await svc.session("nora@example.org");
  sam = await svc.session("sam@example.org");
});
after(() => svc.stop());

const put = (body, token = nora) => svc.call("PUT", "/api/annotations", { token, body });
const get = async (query, token = nora) => {
  const r = await svc.call("GET", "/api/annotations?" + query, { token });
  assert.equal(r.status, 200, r.text);
  return r.json.annotations;
};

test("a day is stored, replaced, and deleted when mood and note are both cleared", async () => {
  assert.equal((await put({ date: "2026-03-03", mood: 4, note: "Good talk" })).status, 200);
  assert.deepEqual(await get("start=2026-03-03&days=1"), [
    { date: "2026-03-03", mood: 4, note: "Good talk" },
  ]);
  assert.equal((await put({ date: "2026-03-03", mood: null, note: "Good talk" })).status, 200);
  assert.deepEqual(await get("start=2026-03-03&days=1"), [
    { date: "2026-03-03", mood: null, note: "Good talk" },
  ]);
  assert.equal((await put({ date: "2026-03-03", mood: null, note: null })).status, 200);
  assert.deepEqual(await get("start=2026-03-03&days=1"), []);
});

test("ranges are half-open, kinds stay apart and users see only their own", async () => {
  for (const date of ["2026-03-01", "2026-03-02", "2026-03-08", "2026-03-09"]) {
    assert.equal((await put({ date, mood: 3, note: null })).status, 200);
  }
  assert.equal((await put({ date: "2026-03-02", kind: "week", mood: null, note: "Wk" })).status, 200);
  const days = await get("start=2026-03-02&days=7");
  assert.deepEqual(days.map((a) => a.date), ["2026-03-02", "2026-03-08"]);
  assert.deepEqual(await get("start=2026-03-02&days=7&kind=week"), [
    { date: "2026-03-02", mood: null, note: "Wk", kind: "week" },
  ]);
  assert.deepEqual(await get("start=2026-03-01&days=14", sam), []);
  // A week note of blanks or null deletes the week's note.
  assert.equal((await put({ date: "2026-03-02", kind: "week", mood: null, note: "  " })).status, 200);
  assert.deepEqual(await get("start=2026-03-02&days=7&kind=week"), []);
});

test("bad input is refused with a readable error and stores nothing", async () => {
  const cases = [
    [{ date: "2026-02-30", mood: 3, note: null }, /date/],
    [{ date: "03/04/2026", mood: 3, note: null }, /date/],
    [{ mood: 3, note: null }, /date/],
    [{ date: "2026-03-17", kind: "week", mood: null, note: "Tuesday" }, /Monday/],
    [{ date: "2026-03-17", mood: 0, note: null }, /mood/],
    [{ date: "2026-03-17", mood: 6, note: null }, /mood/],
    [{ date: "2026-03-17", mood: 2.5, note: null }, /mood/],
    [{ date: "2026-03-17", mood: "3", note: null }, /mood/],
    [{ date: "2026-03-17", mood: null, note: "x".repeat(1001) }, /1000/],
    [{ date: "2026-03-16", kind: "week", mood: null, note: "x".repeat(5001) }, /5000/],
    [{ date: "2026-03-16", kind: "week", mood: 3, note: "x" }, /mood/],
    [{ date: "2026-03-17", mood: 3, note: 7 }, /note/],
    [{ date: "2026-03-17", mood: 3, note: "bell\u0007" }, /note/],
    [{ date: "2026-03-17", kind: "month", mood: 3, note: null }, /kind/],
    [[1, 2], /body/],
  ];
  for (const [body, why] of cases) {
    const r = await put(body);
    assert.equal(r.status, 400, JSON.stringify(body));
    assert.match(r.json.error, why, JSON.stringify(body));
  }
  assert.deepEqual(await get("start=2026-03-16&days=7"), []);
  assert.deepEqual(await get("start=2026-03-16&days=7&kind=week"), []);
  // The limits themselves are accepted, counted in characters, not bytes.
  assert.equal((await put({ date: "2026-03-17", mood: null, note: "日".repeat(1000) })).status, 200);
  assert.equal(
    (await put({ date: "2026-03-16", kind: "week", mood: null, note: "é".repeat(5000) })).status,
    200,
  );
  for (const q of ["start=2026-13-01&days=7", "start=2026-03-01&days=0", "start=2026-03-01&days=x",
    "start=2026-03-01&days=7&kind=year", "days=7"]) {
    const r = await svc.call("GET", "/api/annotations?" + q, { token: nora });
    assert.equal(r.status, 400, q);
    assert.ok(r.json.error.length > 10, q);
  }
});

test("a change tells the user's other clients to refetch; a refusal does not", async () => {
  // A user of its own: no notice of an earlier test's change can reach its socket.
  const own = await svc.newUser("nora");
  const socket = openSocket(svc.base, own.token);
  await socket.opened;
  assert.equal((await put({ date: "2026-03-11", mood: 9, note: null }, own.token)).status, 400);
  assert.equal(await svc.noticesOf(own.userId), 0, "no notice for a refusal");
  assert.equal((await put({ date: "2026-03-11", mood: 5, note: null }, own.token)).status, 200);
  assert.equal(await svc.noticesOf(own.userId), 1);
  await waitFor(() => socket.frames.length > 0, "the change's notice");
  assert.deepEqual(socket.frames, [{ type: "changed" }]);
  socket.ws.close();
});
