// The event lifecycle through the real routes, with live-sync notices. Notices
// are counted where the service reports them (see /_local/notices) and waited
// for on the socket, never given a time to arrive in.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDemo, openSocket, waitFor } from "./helpers.mjs";

let svc;
let ids;
let alex;
let alexId;
let sam;
before(async () => {
  ({ svc, ids, alex } = await startDemo());
  alexId = ids.userId;
  sam = await svc.session("sam.rivera@example.net");
});
after(() => svc.stop());

const week = "/api/events?start=2026-03-02&days=7&tz=Europe%2FLondon";
const find = async (token, id, path = week) => {
  const r = await svc.call("GET", path, { token });
  assert.equal(r.status, 200, r.text);
  return r.json.events.filter((e) => e.id === id || e.id.startsWith(id + "_"));
};

test("create, read, move, edit, answer-free delete, and 404 after", async () => {
  const socket = openSocket(svc.base, alex);
  await socket.opened;
  const reported = await svc.noticesOf(alexId);
  const created = await svc.call("POST", "/api/events", {
    token: alex,
    body: {
      calendarId: ids.calendars.primary,
      title: "Lifecycle",
      allDay: false,
      busy: true,
      start: "2026-03-03T10:00",
      end: "2026-03-03T11:00",
      tz: "Europe/London",
    },
  });
  assert.equal(created.status, 201, created.text);
  const id = created.json.id;
  assert.match(id, /^[A-Za-z0-9_-]+$/);
  let [ev] = await find(alex, id);
  assert.equal(ev.startWall, "2026-03-03T10:00:00");
  assert.equal(ev.startUtc, "2026-03-03T10:00:00Z");
  assert.equal(ev.endUtc, "2026-03-03T11:00:00Z");
  assert.equal(ev.calendarId, ids.calendars.primary);
  assert.equal(await svc.noticesOf(alexId), reported + 1, "one notice for the create");
  await waitFor(() => socket.frames.length === 1, "the create's notice");

  // The other user cannot see or touch it.
  assert.deepEqual(await find(sam, id), []);
  assert.equal((await svc.call("DELETE", `/api/events/${id}`, { token: sam })).status, 404);

  assert.equal(await svc.noticesOf(alexId), reported + 1, "none for refusals");

  // Held, then let go together: the two edits reach the hub in one go.
  await svc.holdNotices();
  const moved = await svc.call("PATCH", `/api/events/${id}`, {
    token: alex,
    body: { start: "2026-03-03T14:30:00", end: "2026-03-03T15:30:00", tz: "Europe/London", allDay: false },
  });
  assert.equal(moved.status, 200, moved.text);
  const edited = await svc.call("PATCH", `/api/events/${id}`, { token: alex, body: { title: "Renamed" } });
  assert.equal(edited.status, 200, edited.text);
  [ev] = await find(alex, id);
  assert.equal(ev.startWall, "2026-03-03T14:30:00");
  assert.equal(ev.title, "Renamed");
  assert.equal(await svc.noticesOf(alexId), reported + 3);
  await svc.releaseNotices();
  await waitFor(() => socket.frames.length === 2, "the edits' notice");

  assert.equal((await svc.call("DELETE", `/api/events/${id}`, { token: alex })).status, 200);
  assert.deepEqual(await find(alex, id), []);
  const again = await svc.call("DELETE", `/api/events/${id}`, { token: alex });
  assert.equal(again.status, 404);
  assert.equal(await svc.noticesOf(alexId), reported + 4, "the delete's, and none for the 404");
  // After the edits' notice went out: the delete's arrives after anything it
  // could have brought with it.
  await waitFor(() => socket.frames.length === 3, "the delete's notice");
  assert.ok(socket.frames.every((f) => f.type === "changed"));
  socket.ws.close();
});

test("writes to a read-only calendar are refused with read_only_calendar", async () => {
  const r = await svc.call("POST", "/api/events", {
    token: alex,
    body: {
      calendarId: ids.calendars.colleague,
      title: "Nope",
      allDay: true,
      busy: false,
      start: "2026-03-05",
      end: "2026-03-06",
    },
  });
  assert.equal(r.status, 403);
  assert.equal(r.json.error, "read_only_calendar");
});

test("a weekly series: occurrences with stable ids, one deleted alone", async () => {
  const created = await svc.call("POST", "/api/events", {
    token: alex,
    body: {
      calendarId: ids.calendars.primary,
      title: "Weekly",
      allDay: false,
      busy: true,
      start: "2026-03-02T09:00",
      end: "2026-03-02T09:30",
      tz: "America/New_York",
      recurrence: ["RRULE:FREQ=WEEKLY;COUNT=3"],
    },
  });
  assert.equal(created.status, 201, created.text);
  const id = created.json.id;
  const range = "/api/events?start=2026-03-02&days=21&tz=America%2FNew_York";
  const occ = await find(alex, id, range);
  assert.equal(occ.length, 3);
  assert.deepEqual(
    occ.map((e) => e.startWall),
    ["2026-03-02T09:00:00", "2026-03-09T09:00:00", "2026-03-16T09:00:00"],
  );
  assert.equal(occ[0].startUtc, "2026-03-02T14:00:00Z");
  assert.equal(occ[1].startUtc, "2026-03-09T13:00:00Z");
  assert.equal((await svc.call("DELETE", `/api/events/${occ[1].id}`, { token: alex })).status, 200);
  const left = await find(alex, id, range);
  assert.deepEqual(
    left.map((e) => e.id),
    [occ[0].id, occ[2].id],
  );
});

test("an external change queued at the provider arrives with the next sync", async () => {
  // A user of its own: no notice of an earlier test's change can reach its socket.
  const dee = await svc.newUser("dee");
  const calendarId = (await svc.call("GET", "/api/me", { token: dee.token })).json.accounts[0]
    .calendars[0].id;
  const socket = openSocket(svc.base, dee.token);
  await socket.opened;
  const titles = async () =>
    (await svc.call("GET", week, { token: dee.token })).json.events.map((e) => e.title);
  await svc.hook("external", {
    email: dee.email,
    op: "create",
    queue: true,
    event: {
      calendarId,
      title: "Made at Google",
      allDay: true,
      busy: false,
      start: "2026-03-06",
      end: "2026-03-07",
    },
  });
  assert.ok(!(await titles()).includes("Made at Google"));
  assert.equal(await svc.noticesOf(dee.userId), 0, "no notice while it waits at the provider");
  assert.equal((await svc.call("POST", "/api/sync", { token: dee.token })).status, 200);
  assert.ok((await titles()).includes("Made at Google"));
  assert.equal(await svc.noticesOf(dee.userId), 1);
  await waitFor(() => socket.frames.length > 0, "the sync's notice");
  assert.deepEqual(socket.frames, [{ type: "changed" }]);
  socket.ws.close();
});
