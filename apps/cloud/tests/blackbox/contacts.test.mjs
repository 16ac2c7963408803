// Guest suggestions: the seeded contacts plus every guest ever written to an event.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDemo } from "./helpers.mjs";

let svc;
let ids;
let alex;
before(async () => {
  ({ svc, ids, alex } = await startDemo());
});
after(() => svc.stop());

const search = async (q) => {
  const r = await svc.call("GET", "/api/contacts?q=" + encodeURIComponent(q), {
    token: alex,
  });
  assert.equal(r.status, 200, r.text);
  return r.json.contacts;
};

test("the demo's seeded contacts and the guests of its events are both found", async () => {
  for (const [q, email, name] of [
    ["priya", "priya.natarajan@example.com", "Priya Natarajan"],
    ["dana", "dana@partner.example", "Dana Ortiz"],
    ["ortiz", "dana@partner.example", "Dana Ortiz"],
    ["ava", "ava@partner.example", "Ava"],
    ["hana@", "hana@partner.example", "Hana"],
  ]) {
    const hits = await search(q);
    assert.ok(
      hits.some((c) => c.email === email && c.name === name),
      `${q} finds ${email}: ${JSON.stringify(hits)}`,
    );
  }
});

test("the user's own accounts never come back as contacts", async () => {
  const hits = await search("alex");
  assert.deepEqual(
    hits.filter((c) =>
      /alex\.morgan@example\.com|alex@workmail\.example/i.test(c.email),
    ),
    [],
  );
});

test("a guest stays a contact after the event that named them is deleted", async () => {
  const created = await svc.call("POST", "/api/events", {
    token: alex,
    body: {
      calendarId: ids.calendars.primary,
      title: "Kickoff",
      allDay: false,
      busy: true,
      start: "2026-03-05T10:00",
      end: "2026-03-05T11:00",
      tz: "Europe/London",
      attendees: ["Quinn.Walsh@Example.org"],
    },
  });
  assert.equal(created.status, 201, created.text);
  const removed = await svc.call("DELETE", "/api/events/" + created.json.id, {
    token: alex,
  });
  assert.equal(removed.status, 200, removed.text);
  const hits = await search("quinn");
  assert.deepEqual(
    hits.map((c) => c.email),
    ["quinn.walsh@example.org"],
  );
});
