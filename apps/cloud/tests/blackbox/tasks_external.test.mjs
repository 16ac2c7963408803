// Tasks and habits changed at the providers themselves (the test surface's
// "external" hook): landing at once with a notice, or waiting for the next sync.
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

const tasksOf = async (query = "") => {
  const r = await svc.call("GET", "/api/tasks" + query, { token: alex });
  assert.equal(r.status, 200, r.text);
  return r.json;
};
const external = (body) => svc.call("POST", "/_local/tasks/external", { body });

async function demo() {
  const data = await tasksOf();
  return {
    data,
    list: (title) => data.lists.find((l) => l.title === title),
    task: (title) => data.tasks.find((t) => t.title === title),
    habit: (name) => data.habits.find((h) => h.name === name),
  };
}

test("a task made, changed, ticked off and deleted outside lands at once with a notice each time", async () => {
  const { list, data } = await demo();
  const socket = openSocket(svc.base, alex);
  await socket.opened;
  const made = await external({
    kind: "task",
    op: "create",
    listId: list("Inbox").id,
    task: {
      title: "Call the plumber",
      due: "2026-04-02T15:30:00Z",
      priority: 5,
      tags: ["home"],
      sortOrder: "3",
    },
  });
  assert.equal(made.status, 200, made.text);
  assert.deepEqual(made.json, { id: made.json.id, queued: false });
  await waitFor(() => socket.frames.length === 1, "notice 1");
  let t = (await tasksOf()).tasks.find((x) => x.id === made.json.id);
  assert.deepEqual(
    {
      title: t.title,
      due: t.due,
      dueHasTime: t.dueHasTime,
      priority: t.priority,
      tags: JSON.parse(t.tags),
      sortOrder: t.sortOrder,
      status: t.status,
      listId: t.listId,
    },
    {
      title: "Call the plumber",
      due: "2026-04-02T15:30:00Z",
      dueHasTime: true,
      priority: 5,
      tags: ["home"],
      sortOrder: "3",
      status: "needsAction",
      listId: list("Inbox").id,
    },
  );

  assert.equal(
    (
      await external({
        kind: "task",
        op: "update",
        id: t.id,
        task: {
          title: "Call the plumber back",
          due: "2026-04-03",
          notes: null,
        },
      })
    ).status,
    200,
  );
  await waitFor(() => socket.frames.length === 2, "notice 2");
  t = (await tasksOf()).tasks.find((x) => x.id === made.json.id);
  assert.equal(t.title, "Call the plumber back");
  assert.equal(t.due, "2026-04-03");
  assert.equal(t.dueHasTime, false, "a date due is all-day again");

  // TickTick tells nothing of when: logged as noticed, marked approximate.
  assert.equal(
    (await external({ kind: "task", op: "complete", id: t.id })).status,
    200,
  );
  await waitFor(() => socket.frames.length === 3, "notice 3");
  const done = await tasksOf();
  assert.equal(done.tasks.find((x) => x.id === t.id).status, "completed");
  const logged = done.recentCompletions.find((c) => c.taskId === t.id);
  assert.equal(logged.inferred, true);
  assert.ok(done.lastSyncedAt > data.lastSyncedAt, "a provider push is a sync");

  assert.equal(
    (await external({ kind: "task", op: "delete", id: t.id })).status,
    200,
  );
  await waitFor(() => socket.frames.length === 4, "notice 4");
  const gone = await tasksOf();
  assert.equal(
    gone.tasks.some((x) => x.id === t.id),
    false,
  );
  const kept = gone.recentCompletions.find((c) => c.id === logged.id);
  assert.ok(kept, "the log keeps what was finished");
  assert.equal("taskId" in kept, false, "nothing left to reopen");
  assert.ok(socket.frames.every((f) => f.type === "changed"));
  socket.ws.close();
});

test("queued changes wait for the next refresh, then land together with a notice", async () => {
  const { list, habit, task } = await demo();
  const water = habit("Drink water");
  const stamp = 20260215;
  const socket = openSocket(svc.base, alex);
  await socket.opened;
  const user = (await svc.call("GET", "/api/me", { token: alex })).json.userId;
  const reported = await svc.noticesOf(user);
  const made = await external({
    kind: "task",
    op: "create",
    queue: true,
    listId: list("Inbox").id,
    task: { title: "Renew passport" },
  });
  assert.deepEqual(made.json, { id: made.json.id, queued: true });
  const hike = task("Plan the weekend hike");
  const named = await external({
    kind: "task",
    op: "update",
    queue: true,
    id: made.json.id,
    task: { title: "Renew the passport" },
  });
  assert.equal(named.status, 200, "a change may name a task that is still queued");
  await external({
    kind: "habit",
    op: "checkin",
    queue: true,
    id: water.id,
    stamp,
    done: true,
  });
  await external({
    kind: "habit",
    op: "update",
    queue: true,
    id: water.id,
    habit: { goal: 6.5, exDates: [stamp + 1] },
  });
  await external({
    kind: "task",
    op: "update",
    queue: true,
    id: hike.id,
    task: { priority: 1 },
  });

  assert.equal(await svc.noticesOf(user), reported, "nothing is pushed while queued");
  const before = await tasksOf();
  assert.equal(
    before.tasks.some((t) => t.id === made.json.id),
    false,
  );
  assert.equal(
    before.habits.find((h) => h.id === water.id).totalCheckIns,
    water.totalCheckIns,
  );

  const after = await tasksOf("?refresh=1");
  // Applied in order: the update names the task the create made.
  assert.equal(
    after.tasks.find((t) => t.id === made.json.id).title,
    "Renew the passport",
  );
  const w = after.habits.find((h) => h.id === water.id);
  assert.equal(w.totalCheckIns, water.totalCheckIns + 1);
  assert.equal(w.goal, 6.5);
  assert.deepEqual(w.exDates, [stamp + 1]);
  assert.equal(after.tasks.find((t) => t.id === hike.id).priority, 1);
  assert.ok((await svc.noticesOf(user)) > reported, "the refresh that lands them is a change");
  await waitFor(() => socket.frames.length > 0, "the refresh's notice");
  assert.deepEqual(socket.frames, [{ type: "changed" }]);

  // The queue is empty now: another refresh changes nothing more.
  const again = await tasksOf("?refresh=1");
  assert.equal(
    again.habits.find((h) => h.id === water.id).totalCheckIns,
    w.totalCheckIns,
  );
  socket.ws.close();
});

test("changes for a connection that needs reconnecting stay queued until it is healthy", async () => {
  const { list } = await demo();
  const me = await svc.call("GET", "/api/me", { token: alex });
  await svc.hook("tasks/connection", {
    provider: "ticktick",
    userId: me.json.userId,
    needsReauth: true,
  });
  try {
    const made = await external({
      kind: "task",
      op: "create",
      listId: list("Inbox").id,
      task: { title: "Repot the fern" },
    });
    assert.equal(made.json.queued, true, "an expired grant cannot push");
    const stale = await tasksOf("?refresh=1");
    assert.equal(
      stale.tasks.some((t) => t.id === made.json.id),
      false,
    );
  } finally {
    await svc.hook("tasks/connection", {
      provider: "ticktick",
      userId: me.json.userId,
      needsReauth: false,
    });
  }
  const fresh = await tasksOf("?refresh=1");
  assert.equal(
    fresh.tasks.find((t) => t.title === "Repot the fern").listId,
    list("Inbox").id,
  );
});

test("habits made, checked in, skipped and deleted outside keep the totals honest", async () => {
  const { data } = await demo();
  const tick = data.habits.find((h) => h.name === "Drink water").connectionId;
  const made = await external({
    kind: "habit",
    op: "create",
    connectionId: tick,
    habit: {
      name: "Floss",
      type: "Boolean",
      repeatRule: "RRULE:FREQ=DAILY",
      targetStartDate: 20260105,
      totalCheckIns: 3,
    },
  });
  assert.equal(made.status, 200, made.text);
  const stamp = 20260301;
  const total = async () =>
    (await tasksOf()).habits.find((h) => h.id === made.json.id);
  const h = await total();
  assert.deepEqual(
    {
      name: h.name,
      type: h.type,
      repeatRule: h.repeatRule,
      targetStartDate: h.targetStartDate,
      total: h.totalCheckIns,
      providerHabitId: typeof h.providerHabitId,
    },
    {
      name: "Floss",
      type: "Boolean",
      repeatRule: "RRULE:FREQ=DAILY",
      targetStartDate: 20260105,
      total: 3,
      providerHabitId: "string",
    },
  );
  assert.equal(
    (await tasksOf()).habits.at(-1).id,
    made.json.id,
    "a new habit comes last",
  );
  for (const [change, expected] of [
    [{ done: true }, 4],
    [{ done: true }, 4],
    [{ skipped: true }, 3],
    [{ done: true }, 4],
    [{ done: false }, 3],
  ]) {
    const r = await external({
      kind: "habit",
      op: "checkin",
      id: made.json.id,
      stamp,
      ...change,
    });
    assert.equal(r.status, 200, r.text);
    assert.equal(
      (await total()).totalCheckIns,
      expected,
      JSON.stringify(change),
    );
  }
  assert.equal(
    (await external({ kind: "habit", op: "delete", id: made.json.id })).status,
    200,
  );
  assert.equal(await total(), undefined);
});

test("bad external changes are refused with a readable error and nothing stored", async () => {
  const { list, data } = await demo();
  const task = data.tasks[0];
  const habit = data.habits[0];
  const cases = [
    [
      { op: "create", listId: list("Inbox").id, task: { title: "x" } },
      400,
      /kind/,
    ],
    [{ kind: "note", op: "create" }, 400, /kind/],
    [{ kind: "task", op: "move", id: task.id }, 400, /op must be/],
    [
      { kind: "task", op: "create", listId: list("Inbox").id, task: {} },
      400,
      /needs a title/,
    ],
    [
      {
        kind: "task",
        op: "create",
        listId: list("Inbox").id,
        task: { title: "x", due: "tomorrow" },
      },
      400,
      /due must be/,
    ],
    [
      {
        kind: "task",
        op: "create",
        listId: list("Inbox").id,
        task: { title: "x", priority: 2 },
      },
      400,
      /priority/,
    ],
    [
      {
        kind: "task",
        op: "create",
        listId: list("Inbox").id,
        task: { title: "x", tags: "home" },
      },
      400,
      /tags/,
    ],
    [
      {
        kind: "task",
        op: "create",
        listId: list("Inbox").id,
        task: { title: "x", colour: "red" },
      },
      400,
      /no field colour/,
    ],
    [
      {
        kind: "task",
        op: "create",
        listId: list("Inbox").id,
        task: { title: "x".repeat(1025) },
      },
      400,
      /1024/,
    ],
    [
      {
        kind: "task",
        op: "create",
        listId: "tl_missing",
        task: { title: "x" },
      },
      404,
      /not_found/,
    ],
    [{ kind: "task", op: "update", id: task.id }, 400, /changed fields/],
    [{ kind: "task", op: "complete", id: "tk_missing" }, 404, /not_found/],
    [
      {
        kind: "task",
        op: "create",
        queue: "yes",
        listId: list("Inbox").id,
        task: { title: "x" },
      },
      400,
      /queue/,
    ],
    [
      {
        kind: "habit",
        op: "checkin",
        id: habit.id,
        stamp: 20260230,
        done: true,
      },
      400,
      /stamp/,
    ],
    [
      { kind: "habit", op: "checkin", id: habit.id, stamp: 20260301 },
      400,
      /done/,
    ],
    [
      { kind: "habit", op: "update", id: habit.id, habit: { goal: "8" } },
      400,
      /goal/,
    ],
    [
      { kind: "habit", op: "update", id: habit.id, habit: { exDates: [true] } },
      400,
      /exDates/,
    ],
    [
      {
        kind: "habit",
        op: "create",
        connectionId: "con_missing",
        habit: { name: "x" },
      },
      404,
      /not_found/,
    ],
  ];
  for (const [body, status, error] of cases) {
    const r = await external(body);
    assert.equal(r.status, status, JSON.stringify(body).slice(0, 120));
    assert.match(r.json.error, error, JSON.stringify(body).slice(0, 120));
  }
  const after = await tasksOf("?refresh=1");
  assert.equal(after.tasks.length, data.tasks.length);
  assert.equal(
    after.tasks.some((t) => t.title === "x"),
    false,
  );
  assert.deepEqual(after.habits, data.habits);
});
