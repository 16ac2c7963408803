// Tasks, lists, completions and the TickTick connection against the real service.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService, openSocket, waitFor } from "./helpers.mjs";

let svc;
let alex;
before(async () => {
  svc = await startService();
  alex = await svc.session("alex.morgan@example.com");
});
after(() => svc.stop());

const tasksOf = async (token, query = "") => {
  const r = await svc.call("GET", "/api/tasks" + query, { token });
  assert.equal(r.status, 200, r.text);
  return r.json;
};

// The demo lists by title, and which connection is which.
async function demo(token = alex) {
  const data = await tasksOf(token);
  const list = (title) => data.lists.find((l) => l.title === title);
  return { data, list, task: (title) => data.tasks.find((t) => t.title === title) };
}

test("the demo snapshot carries every kind of row", async () => {
  const { data, list, task } = await demo();
  assert.equal(typeof data.lastSyncedAt, "number");
  assert.equal(list("Inbox").providerListId, "inbox");
  assert.equal(list("Someday").hidden, true);
  assert.deepEqual(
    data.tasks.filter((t) => ["9", "10"].includes(t.sortOrder)).map((t) => t.sortOrder).sort(),
    ["10", "9"],
  );
  assert.deepEqual(JSON.parse(task("Plan the weekend hike").tags), ["outdoors", "weekend"]);
  assert.equal(task("Pack the first-aid kit").parentId, task("Plan the weekend hike").providerTaskId);
  assert.equal(task("Review the Q3 budget").dueHasTime, true);
  assert.match(task("Review the Q3 budget").due, /^\d{4}-\d\d-\d\dT10:00:00Z$/);
  assert.ok(data.recentCompletions.some((c) => c.inferred === true));
  assert.ok(data.recentCompletions.some((c) => typeof c.taskId === "string"));
  const rules = data.habits.map((h) => h.repeatRule);
  for (const part of ["COUNT", "YEARLY", "INTERVAL=3", "INTERVAL=2"]) {
    assert.ok(rules.some((r) => r.includes(part)), part);
  }
  const water = data.habits.find((h) => h.name === "Drink water");
  assert.equal(water.goal, 8);
  assert.equal(water.unit, "glasses");
  // Start dates in every form the providers use.
  const starts = data.habits.map((h) => h.targetStartDate);
  assert.ok(starts.some((s) => typeof s === "number" && String(s).length === 8));
  assert.ok(starts.some((s) => typeof s === "string" && /^\d{8}$/.test(s)));
  assert.ok(starts.some((s) => typeof s === "string" && /^\d{4}-\d\d-\d\d$/.test(s)));
  assert.ok(data.habits.some((h) => Array.isArray(h.exDates) && typeof h.exDates[0] === "number"));
  assert.ok(data.recentCheckins.every((c) => c.connectionId && c.habitId && c.at.endsWith("Z")));
});

test("a new task answers 202 and lands with a notice moments later", async () => {
  const { list } = await demo();
  const socket = openSocket(svc.base, alex);
  await socket.opened;
  const r = await svc.call("POST", "/api/tasks", {
    token: alex,
    body: { listId: list("Inbox").id, title: "  Buy stamps ", due: "2026-05-04", timeZone: "Europe/London", pendingId: "pending-1" },
  });
  assert.equal(r.status, 202);
  assert.deepEqual(r.json, {});
  await waitFor(() => socket.frames.length > 0, "the new task's notice");
  assert.deepEqual(socket.frames, [{ type: "changed" }]);
  const added = (await tasksOf(alex)).tasks.find((t) => t.title === "Buy stamps");
  assert.equal(added.due, "2026-05-04");
  assert.equal(added.dueHasTime, false);
  assert.equal(added.status, "needsAction");
  socket.ws.close();
});

test("a refused create reaches the client as task-create-failed, and nothing is kept", async () => {
  const { list } = await demo();
  await svc.hook("tasks/list", { id: list("Home").id, failCreates: true });
  const socket = openSocket(svc.base, alex);
  await socket.opened;
  const user = (await svc.call("GET", "/api/me", { token: alex })).json.userId;
  const reported = await svc.noticesOf(user);
  const r = await svc.call("POST", "/api/tasks", {
    token: alex,
    body: { listId: list("Home").id, title: "Doomed", pendingId: "pending-xyz" },
  });
  assert.equal(r.status, 202);
  await waitFor(() => socket.frames.length > 0, "the refusal");
  assert.deepEqual(socket.frames, [{ type: "task-create-failed", pendingId: "pending-xyz" }]);
  // The refusal goes out once the landing is over: whatever it reported is in.
  assert.equal(await svc.noticesOf(user), reported, "no change notice for a refused task");
  assert.ok(!(await tasksOf(alex)).tasks.some((t) => t.title === "Doomed"));
  await svc.hook("tasks/list", { id: list("Home").id, failCreates: false });

  await svc.hook("tasks/knobs", { taskCreateMode: "sync-fail" });
  const now = await svc.call("POST", "/api/tasks", { token: alex, body: { listId: list("Home").id, title: "Also doomed" } });
  assert.equal(now.status, 502);
  await svc.hook("tasks/knobs", { taskCreateMode: "ok" });
  socket.ws.close();
});

test("bad input is refused with a readable error and nothing stored", async () => {
  const { list, data } = await demo();
  const before = data.tasks.length;
  const inbox = list("Inbox").id;
  // Work the service would do later is kept while held: none may be waiting.
  await svc.holdNotices();
  const cases = [
    [{ listId: "tl_missing", title: "x" }, 404, "not_found"],
    [{ listId: list("Work tasks").id, title: "x" }, 403, "read_only_connection"],
    [{ listId: list("My Tasks").id, title: "x", repeat: "RRULE:FREQ=DAILY" }, 400, /TickTick/],
    [{ listId: inbox, title: "x", repeat: "RRULE:FREQ=HOURLY" }, 400, /daily, weekly/],
    [{ listId: inbox, title: "x", repeat: "FREQ=DAILY;BYDAY=XX" }, 400, /BYDAY/],
    [{ listId: inbox, title: "x", repeat: "nonsense" }, 400, /NAME=VALUE/],
    [{ listId: inbox, title: "x", due: "2026-02-30" }, 400, /YYYY-MM-DD/],
    [{ listId: inbox, title: "x".repeat(1025) }, 400, /too long/],
    [{ listId: inbox, title: "   " }, 400, /title/],
    [{ listId: inbox, title: 7 }, 400, /title/],
    [{ title: "x" }, 400, /listId/],
  ];
  for (const [body, status, error] of cases) {
    const r = await svc.call("POST", "/api/tasks", { token: alex, body });
    assert.equal(r.status, status, JSON.stringify(body));
    if (typeof error === "string") assert.equal(r.json.error, error);
    else assert.match(r.json.error, error);
  }
  assert.equal((await svc.notices()).kept, 0, "no refused task is landed later");
  await svc.releaseNotices();
  assert.equal((await tasksOf(alex)).tasks.length, before);

  const bad = [
    ["PATCH", "/api/tasks/tk_missing", { status: "completed" }, 404],
    ["PATCH", "/api/tasks/" + data.tasks[0].id, { status: "done" }, 400],
    ["PATCH", "/api/tasklists/tl_missing", { hidden: true }, 404],
    ["PATCH", "/api/tasklists/" + inbox, { hidden: "yes" }, 400],
    ["POST", "/api/habits/hb_missing/checkin", { stamp: 20260302, done: true }, 404],
  ];
  for (const [method, path, body, status] of bad) {
    const r = await svc.call(method, path, { token: alex, body });
    assert.equal(r.status, status, `${method} ${path}`);
  }
  const workTask = data.tasks.find((t) => t.listId === list("Work tasks").id);
  const ro = await svc.call("PATCH", "/api/tasks/" + workTask.id, { token: alex, body: { status: "completed" } });
  assert.equal(ro.status, 403);
  assert.equal(ro.json.error, "read_only_connection");
});

test("completing a repeating TickTick task logs it and opens the next one; reopening unlogs", async () => {
  const { task } = await demo();
  const plants = task("Water the plants");
  const r = await svc.call("PATCH", "/api/tasks/" + plants.id, { token: alex, body: { status: "completed" } });
  assert.equal(r.status, 200);
  let data = await tasksOf(alex);
  const done = data.tasks.find((t) => t.id === plants.id);
  assert.equal(done.status, "completed");
  assert.match(done.completedAt, /Z$/);
  const next = data.tasks.find((t) => t.title === "Water the plants" && t.status === "needsAction");
  assert.ok(next, "the next occurrence is open");
  const d = (s) => Date.parse(s + "T00:00:00Z");
  assert.equal(d(next.due) - d(plants.due), 86400000);
  const logged = data.recentCompletions.filter((c) => c.taskId === plants.id);
  assert.equal(logged.length, 1);
  assert.deepEqual(
    { kind: logged[0].kind, source: logged[0].source, listName: logged[0].listName, inferred: logged[0].inferred },
    { kind: "task", source: "ticktick", listName: "Inbox", inferred: false },
  );

  // The calendar's window shows the same completion.
  const day = logged[0].at.slice(0, 10);
  const events = await svc.call("GET", `/api/events?start=${day}&days=1&tz=UTC`, { token: alex });
  assert.equal(events.status, 200);
  assert.ok(events.json.completions.some((c) => c.title === "Water the plants"));

  const back = await svc.call("PATCH", "/api/tasks/" + plants.id, { token: alex, body: { status: "needsAction" } });
  assert.equal(back.status, 200);
  data = await tasksOf(alex);
  assert.equal(data.tasks.find((t) => t.id === plants.id).status, "needsAction");
  assert.equal(data.tasks.find((t) => t.id === plants.id).completedAt, null);
  assert.ok(!data.recentCompletions.some((c) => c.taskId === plants.id));
});

test("habit check-ins keep the total honest through done, skip and clear", async () => {
  const { data } = await demo();
  const stretch = data.habits.find((h) => h.name === "Stretch");
  const total = () => tasksOf(alex).then((d) => d.habits.find((h) => h.id === stretch.id).totalCheckIns);
  const send = (body) => svc.call("POST", `/api/habits/${stretch.id}/checkin`, { token: alex, body });
  const start = stretch.totalCheckIns;
  const steps = [
    [{ stamp: 20260302, done: true }, start + 1],
    [{ stamp: 20260302, done: true }, start + 1],
    [{ stamp: 20260302, skipped: true }, start],
    [{ stamp: 20260302, done: true }, start + 1],
    [{ stamp: 20260302, done: false }, start],
    [{ stamp: 20260302, done: false }, start],
  ];
  for (const [body, expected] of steps) {
    assert.equal((await send(body)).status, 200, JSON.stringify(body));
    assert.equal(await total(), expected, JSON.stringify(body));
  }
  await send({ stamp: 20260302, skipped: true });
  const skip = (await tasksOf(alex)).recentCheckins.find((c) => c.habitId === stretch.providerHabitId);
  assert.equal(skip.skipped, true);
  assert.equal(skip.value, 0);
  for (const body of [{ stamp: 2026030, done: true }, { stamp: 20261301, done: true }, { stamp: "20260302", done: true }, { stamp: 20260302 }]) {
    assert.equal((await send(body)).status, 400, JSON.stringify(body));
  }
});

test("a list's hidden flag is stored", async () => {
  const { list } = await demo();
  const r = await svc.call("PATCH", "/api/tasklists/" + list("Errands").id, { token: alex, body: { hidden: true } });
  assert.equal(r.status, 200);
  assert.equal((await demo()).list("Errands").hidden, true);
  await svc.call("PATCH", "/api/tasklists/" + list("Errands").id, { token: alex, body: { hidden: false } });
});

test("refresh always moves lastSyncedAt and logs what was ticked off outside", async () => {
  await svc.hook("clock", { now: Date.now(), frozen: true });
  try {
    const { data, task } = await demo();
    const first = (await tasksOf(alex, "?refresh=1")).lastSyncedAt;
    const second = (await tasksOf(alex, "?refresh=1")).lastSyncedAt;
    assert.ok(second > first && first >= data.lastSyncedAt, "strictly later under a frozen clock");
    await svc.hook("tasks/complete-outside", { taskId: task("Sort old photos").id });
    const after = await tasksOf(alex, "?refresh=1");
    const logged = after.recentCompletions.find((c) => c.title === "Sort old photos");
    assert.equal(logged.inferred, true);
    assert.equal(Date.parse(logged.at), Math.floor(after.lastSyncedAt / 1000) * 1000);
  } finally {
    await svc.hook("clock", { now: Date.now(), frozen: false });
  }
});

// Signs a user in through the desktop exchange and returns a link token for them.
async function linkFor(token) {
  const r = await svc.call("POST", "/api/desktop/link-token", { token });
  assert.equal(r.status, 200);
  return r.json.token;
}

async function tickTick(token, action) {
  const start = await svc.call("GET", `/auth/ticktick/start?client=desktop&scheme=ferrowin&link=${await linkFor(token)}`);
  assert.equal(start.status, 200);
  for (const label of ["Authorize", "Authorize read-only", "Cancel"]) assert.ok(start.text.includes(`>${label}<`), label);
  const state = /name="state" value="([^"]+)"/.exec(start.text)[1];
  const r = await svc.call("POST", "/auth/ticktick/callback", {
    body: `state=${encodeURIComponent(state)}&action=${action}`,
    headers: { "content-type": "application/x-www-form-urlencoded" },
  });
  assert.equal(r.status, 302);
  return r.headers.get("location");
}

test("the TickTick consent page speaks the language the client hints at", async () => {
  const alex = await svc.session("alex.morgan@example.com");
  for (const [hint, lang, labels] of [
    ["", "en", ["Authorize", "Authorize read-only", "Cancel"]],
    ["&hl=ja", "ja", ["承認", "読み取りのみ承認", "キャンセル"]],
  ]) {
    const start = await svc.call("GET", `/auth/ticktick/start?client=desktop&link=${await linkFor(alex)}${hint}`);
    assert.equal(start.status, 200, hint);
    assert.match(start.text, new RegExp(`<html lang="${lang}">`), hint);
    for (const label of labels) assert.ok(start.text.includes(`>${label}<`), label);
  }
});

test("the TickTick consent page connects, refuses and needs a link", async () => {
  const sam = await svc.session("sam.rivera@example.net");
  const none = await svc.call("GET", "/auth/ticktick/start?client=desktop&scheme=ferrowin");
  assert.equal(none.status, 302);
  assert.equal(none.headers.get("location"), "ferrowin://auth?error=desktop_signin_failed");
  assert.equal(await tickTick(sam, "cancel"), "ferrowin://auth?error=access_denied");
  await svc.hook("tasks/knobs", { firstSyncDelayMs: 60000 });
  await svc.hook("clock", { now: Date.now(), frozen: true });
  // The first sync's own timer is kept back: only the service clock decides here.
  await svc.holdNotices();
  try {
    assert.equal(await tickTick(sam, "readonly"), "ferrowin://auth?connected=ticktick");
    const me = await svc.call("GET", "/api/me", { token: sam });
    const conn = me.json.connections.find((c) => c.provider === "ticktick");
    assert.equal(conn.needsWriteScope, true);
    let data = await tasksOf(sam);
    assert.equal(data.lastSyncedAt, null, "first sync still pending");
    assert.ok(data.lists.some((l) => l.providerListId === "inbox"));
    await svc.hook("clock/advance", { ms: 59000 });
    assert.equal((await tasksOf(sam)).lastSyncedAt, null);
    await svc.hook("clock/advance", { ms: 1000 });
    data = await tasksOf(sam);
    assert.equal(typeof data.lastSyncedAt, "number");
    // A second grant with writing allowed upgrades the same connection.
    assert.equal(await tickTick(sam, "authorize"), "ferrowin://auth?connected=ticktick");
    const again = await svc.call("GET", "/api/me", { token: sam });
    const tt = again.json.connections.filter((c) => c.provider === "ticktick");
    assert.equal(tt.length, 1);
    assert.equal(tt[0].needsWriteScope, false);
  } finally {
    await svc.releaseNotices();
    await svc.hook("clock", { now: Date.now(), frozen: false });
    await svc.hook("tasks/knobs", { firstSyncDelayMs: 3000 });
  }
});

test("the first sync completes on its own timer and sends a notice", async () => {
  await svc.hook("tasks/knobs", { firstSyncDelayMs: 1000 });
  // Frozen, the service clock never makes the sync due when the tasks are read:
  // only the timer can do it.
  await svc.hook("clock", { now: Date.now(), frozen: true });
  const pat = await svc.newUser("pat");
  const socket = openSocket(svc.base, pat.token);
  await socket.opened;
  // Held until the connection has been seen unsynced: its timer starts on release.
  await svc.holdNotices();
  let reported;
  try {
    assert.equal(await tickTick(pat.token, "authorize"), "ferrowin://auth?connected=ticktick");
    reported = await svc.noticesOf(pat.userId);
    assert.ok(reported > 0, "connecting is a change");
    assert.equal((await tasksOf(pat.token)).lastSyncedAt, null);
  } finally {
    await svc.releaseNotices();
  }
  await waitFor(async () => typeof (await tasksOf(pat.token)).lastSyncedAt === "number", "the first sync");
  // The connection's notice goes out before the timer is due: the sync's is a second one.
  await waitFor(() => socket.frames.length === 2, "the sync's notice");
  assert.equal(await svc.noticesOf(pat.userId), reported + 1);
  socket.ws.close();
  await svc.hook("clock", { now: Date.now(), frozen: false });
  await svc.hook("tasks/knobs", { firstSyncDelayMs: 3000 });
});

test("disconnecting a connection keeps what it logged", async () => {
  const { task, data } = await demo();
  const t = task("Book train tickets");
  await svc.call("PATCH", "/api/tasks/" + t.id, { token: alex, body: { status: "completed" } });
  const r = await svc.call("POST", "/api/connections/" + t.connectionId + "/disconnect", { token: alex });
  assert.equal(r.status, 200);
  const after = await tasksOf(alex);
  assert.ok(!after.tasks.some((x) => x.connectionId === t.connectionId));
  const kept = after.recentCompletions.find((c) => c.title === "Book train tickets");
  assert.ok(kept, "the completion stays");
  assert.equal(kept.taskId, undefined, "but can no longer be reopened");
  assert.ok(after.lists.length < data.lists.length);
});

test("Google Tasks through the consent page: read-only without the write grant, writable with it", async () => {
  async function grant(fields) {
    const page = await svc.call("GET", "/auth/google/start?client=desktop&scheme=ferrowin&tasks=1");
    assert.ok(page.text.includes('name="tasks_write"'));
    const state = /name="state" value="([^"]+)"/.exec(page.text)[1];
    const form = new URLSearchParams({ state, client: "desktop", email: "tasker@example.com", calendar: "1", offline: "1", contacts: "1", action: "allow", ...fields });
    const r = await svc.call("POST", "/auth/google/callback", {
      body: form.toString(),
      headers: { "content-type": "application/x-www-form-urlencoded" },
    });
    const code = new URL(r.headers.get("location")).searchParams.get("code");
    return (await svc.call("POST", "/auth/desktop/exchange", { body: { code } })).json.token;
  }
  const token = await grant({});
  const conn = async () => (await svc.call("GET", "/api/me", { token })).json.connections.find((c) => c.provider === "google-tasks");
  assert.equal((await conn()).needsWriteScope, true);
  const data = await tasksOf(token);
  assert.deepEqual(data.lists.map((l) => l.title), ["My Tasks"]);
  assert.equal(typeof data.lastSyncedAt, "number");
  const refused = await svc.call("POST", "/api/tasks", { token, body: { listId: data.lists[0].id, title: "x" } });
  assert.equal(refused.status, 403);
  await grant({ tasks_write: "1" });
  assert.equal((await conn()).needsWriteScope, false);
});
