// The weekly review on the demo account: it counts the events the calendar
// lists for the week (without hidden and informational calendars, cancelled or
// declined events) and what the user finished; un-completing a task makes a
// stored narrative stale.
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

test("the narrative counts the events the week lists, less left-out calendars and declined ones", async () => {
  const me = await svc.call("GET", "/api/me", { token });
  const leftOut = new Set(
    me.json.accounts
      .flatMap((a) => a.calendars)
      .filter((c) => c.hidden || c.informational)
      .map((c) => c.id),
  );
  assert.ok(leftOut.size >= 2, me.text);
  const path = `/api/events?start=${WEEK}&days=7&tz=${encodeURIComponent(TZ)}`;
  const listWeek = async () => (await svc.call("GET", path, { token })).json.events;
  // Decline the week's open invitation.
  const invite = (await listWeek()).find((e) => e.responseStatus === "needsAction");
  assert.ok(invite);
  const answer = await svc.call("POST", `/api/events/${invite.id}/rsvp`, {
    token,
    body: { response: "declined" },
  });
  assert.equal(answer.status, 200, answer.text);
  const listed = await listWeek();
  const counted = listed.filter(
    (e) =>
      !leftOut.has(e.calendarId) && e.status !== "cancelled" && e.responseStatus !== "declined",
  );
  // The week has some of each kind left out, and all-day events counted.
  assert.ok(listed.some((e) => leftOut.has(e.calendarId)));
  assert.ok(listed.some((e) => e.responseStatus === "declined"));
  assert.ok(counted.some((e) => e.allDay));
  const r = await generate();
  assert.equal(r.status, 200, r.text);
  assert.match(r.json.narrative, new RegExp(`^You had ${counted.length} events this week, and `));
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
