// The weekly review counts what the user finished: the week's completions reach
// the narrative, and un-completing a task makes a stored narrative stale.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "./helpers.mjs";

const ALEX = "alex.morgan@example.com";
const WEEK = "2026-03-02";
const TZ = "Europe/London";

let svc;
let token;
before(async () => {
  svc = await startService();
  // Saturday noon: the demo's completions (2 h, 26 h and 3 days ago) are in this week.
  await svc.hook("clock", { now: "2026-03-07T12:00:00Z" });
  await svc.hook("seed", { fixture: "demo" });
  token = await svc.session(ALEX);
  const r = await svc.call("PUT", "/api/settings", { token, body: { aiReviewConsent: true } });
  assert.equal(r.status, 200, r.text);
});
after(() => svc.stop());

const generate = () =>
  svc.call("POST", "/api/review", { token, body: { week: WEEK, tz: TZ, lang: "en" } });
const stale = async () =>
  (
    await svc.call("GET", `/api/review?week=${WEEK}&tz=${encodeURIComponent(TZ)}&lang=en`, {
      token,
    })
  ).json.stale;

test("the narrative counts the week's completions as the calendar shows them", async () => {
  const week = await svc.call(
    "GET",
    `/api/events?start=${WEEK}&days=7&tz=${encodeURIComponent(TZ)}`,
    {
      token,
    },
  );
  const done = week.json.completions.length;
  assert.ok(done >= 3, week.text);
  const r = await generate();
  assert.equal(r.status, 200, r.text);
  assert.match(r.json.narrative, new RegExp(`You finished ${done} tasks and habits\\.`));
  assert.equal(await stale(), false);
});

test("taking back a completion makes the stored narrative stale", async () => {
  assert.equal((await generate()).status, 200);
  assert.equal(await stale(), false);
  const tasks = await svc.call("GET", "/api/tasks", { token });
  const done = tasks.json.recentCompletions.find((c) => c.title === "Pay the electricity bill");
  assert.ok(done?.taskId, tasks.text);
  const r = await svc.call("PATCH", `/api/tasks/${done.taskId}`, {
    token,
    body: { status: "needsAction" },
  });
  assert.equal(r.status, 200, r.text);
  assert.equal(await stale(), true);
});
