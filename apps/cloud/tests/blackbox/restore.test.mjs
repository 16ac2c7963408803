// Bringing a deleted event back: as it was, once, for 30 days, and only for
// its own user. Read back through the listing, the way a client sees it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "./helpers.mjs";

let svc;
let ids;
let alex;
before(async () => {
  svc = await startService({ demo: false });
  await svc.hook("clock", { now: "2026-02-01T12:00:00Z" });
  ids = await svc.hook("seed", { fixture: "demo" });
  alex = await svc.session("alex.morgan@example.com");
});
after(() => svc.stop());

const NY = "America%2FNew_York";

test("a deleted event comes back with its id and guests, once, for 30 days", async () => {
  const created = await svc.call("POST", "/api/events", {
    token: alex,
    body: {
      calendarId: ids.calendars.primary,
      title: "Budget review",
      allDay: false,
      busy: false,
      start: "2026-02-10T15:00",
      end: "2026-02-10T16:00",
      tz: "America/New_York",
      attendees: ["kai@example.com", "alex@workmail.example"],
      description: "Figures <b>first</b>",
      location: "Ferry Building, San Francisco",
      place: {
        placeId: "pl_ferry",
        name: "Ferry Building",
        lat: 37.7955,
        lng: -122.3937,
      },
      conferencing: "meet",
    },
  });
  assert.equal(created.status, 201, created.text);
  const id = created.json.id;
  const titled = async () => {
    const r = await svc.call(
      "GET",
      `/api/events?start=2026-02-09&days=7&tz=${NY}`,
      {
        token: alex,
      },
    );
    return r.json.events.filter((e) => e.title === "Budget review");
  };
  const before = await titled();
  // The organizer's own copy and the invitation in the user's other account.
  assert.equal(before.length, 2);
  const own = before.find((e) => e.id === id);
  assert.equal(own.placeName, "Ferry Building");
  assert.match(own.meetingUrl, /^https:\/\/meet\.google\.com\//);

  assert.equal(
    (await svc.call("DELETE", `/api/events/${id}`, { token: alex })).status,
    200,
  );
  assert.deepEqual(
    (await titled()).map((e) => e.id),
    before.filter((e) => e.id !== id).map((e) => e.id),
  );
  // Not anyone else's to restore.
  const sam = await svc.session("sam.rivera@example.net");
  assert.equal(
    (await svc.call("POST", `/api/events/${id}/restore`, { token: sam }))
      .status,
    404,
  );

  await svc.hook("clock", { now: "2026-03-02T11:00:00Z" }); // 29 days on
  const r = await svc.call("POST", `/api/events/${id}/restore`, {
    token: alex,
  });
  assert.equal(r.status, 200, r.text);
  assert.equal(r.json.id, id);
  assert.deepEqual(r.json.attendees, own.attendees);
  const back = await titled();
  assert.equal(back.length, 2, "no second invitation");
  assert.deepEqual(
    back.find((e) => e.id === id),
    own,
  );
  // A second restore finds nothing left to restore.
  assert.equal(
    (await svc.call("POST", `/api/events/${id}/restore`, { token: alex }))
      .status,
    404,
  );

  assert.equal(
    (await svc.call("DELETE", `/api/events/${id}`, { token: alex })).status,
    200,
  );
  await svc.hook("clock", { now: "2026-04-02T11:00:01Z" }); // 31 days on
  const late = await svc.call("POST", `/api/events/${id}/restore`, {
    token: alex,
  });
  assert.equal(late.status, 410);
  assert.match(late.json.error, /30 days/);
  const unknown = await svc.call("POST", "/api/events/nosuchevent/restore", {
    token: alex,
  });
  assert.equal(unknown.status, 404);
  assert.ok(unknown.json.error);
});
