// Event search through the real route: what it looks through, how it ranks,
// paging, hidden calendars, repeating events, and the index staying in step
// with every write.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "./helpers.mjs";

let svc;
let ids;
let alex;
before(async () => {
  svc = await startService({ demo: false });
  await svc.hook("clock", { now: "2026-03-04T12:00:00Z" });
  ids = await svc.hook("seed", { fixture: "demo" });
  alex = await svc.session("alex.morgan@example.com");
});
after(() => svc.stop());

async function add(title, day, extra = {}) {
  const r = await svc.call("POST", "/api/events", {
    token: alex,
    body: {
      calendarId: ids.calendars.primary,
      title,
      allDay: false,
      busy: true,
      start: `${day}T09:00`,
      end: `${day}T10:00`,
      tz: "Asia/Tokyo",
      ...extra,
    },
  });
  assert.equal(r.status, 201, r.text);
  return r.json.id;
}

async function search(q, params = "", token = alex) {
  const r = await svc.call(
    "GET",
    `/api/search?q=${encodeURIComponent(q)}&tz=Asia%2FTokyo${params}`,
    { token },
  );
  assert.equal(r.status, 200, r.text);
  return r.json;
}
const titles = async (q, params) =>
  (await search(q, params)).events.map((e) => e.title);

test("finds words in the title, location, description and guests, past and future", async () => {
  const id = await add("Quokka planning", "2025-11-20", {
    location: "Harbour room",
    description: "Bring the wombat budget",
    attendees: ["priya.natarajan@example.org"],
  });
  for (const q of [
    "quokka",
    "HARBOUR",
    "wombat",
    "natarajan",
    "wombat planning",
    "quo",
  ]) {
    const found = await search(q);
    assert.deepEqual(
      found.events.map((e) => e.id),
      [id],
      `"${q}" finds the event`,
    );
  }
  const [record] = (await search("wombat")).events;
  assert.equal(record.title, "Quokka planning");
  assert.equal(record.startUtc, "2025-11-20T00:00:00Z");
  assert.equal(record.calendarId, ids.calendars.primary);
  assert.ok(
    record.attendees.some((a) => a.email === "priya.natarajan@example.org"),
  );
  // Every word must be there.
  assert.deepEqual(await titles("wombat giraffe"), []);
  // Wildcards of SQL are plain characters.
  assert.deepEqual(await titles("%"), []);
  assert.deepEqual(await titles("_"), []);
  // Query syntax of the index is text too; control characters part words.
  for (const q of ["*", "NEAR(", "wombat*", "^wombat", "\u0000"]) {
    assert.deepEqual(await titles(q), [], JSON.stringify(q));
  }
  assert.deepEqual(await titles("wombat\u0000budget"), ["Quokka planning"]);
});

test("Japanese words are found inside titles without spaces, short ones too", async () => {
  const id = await add("来週の鴨川散策について", "2026-03-10");
  for (const q of ["鴨川散策", "散策", "の鴨川"]) {
    assert.deepEqual(
      (await search(q)).events.map((e) => e.id),
      [id],
      `"${q}" finds the event`,
    );
  }
  assert.deepEqual(await titles("鴨川会食"), []);
});

test("the index follows creates, edits, deletes, restores and guest changes", async () => {
  const id = await add("Ferret grooming", "2026-03-12");
  assert.deepEqual(await titles("ferret"), ["Ferret grooming"]);

  let r = await svc.call("PATCH", `/api/events/${id}`, {
    token: alex,
    body: { title: "Otter grooming", description: "with the zookeeper" },
  });
  assert.equal(r.status, 200, r.text);
  assert.deepEqual(await titles("ferret"), []);
  assert.deepEqual(await titles("otter"), ["Otter grooming"]);
  assert.deepEqual(await titles("zookeeper"), ["Otter grooming"]);

  r = await svc.call("PATCH", `/api/events/${id}`, {
    token: alex,
    body: { attendees: ["mirabel@example.org"] },
  });
  assert.equal(r.status, 200, r.text);
  assert.deepEqual(await titles("mirabel"), ["Otter grooming"]);
  r = await svc.call("PATCH", `/api/events/${id}`, {
    token: alex,
    body: { attendees: ["quentin@example.org"] },
  });
  assert.equal(r.status, 200, r.text);
  assert.deepEqual(await titles("mirabel"), []);
  assert.deepEqual(await titles("quentin"), ["Otter grooming"]);

  assert.equal(
    (await svc.call("DELETE", `/api/events/${id}`, { token: alex })).status,
    200,
  );
  assert.deepEqual(await titles("otter"), []);
  assert.deepEqual(await titles("quentin"), []);

  r = await svc.call("POST", `/api/events/${id}/restore`, { token: alex });
  assert.equal(r.status, 200, r.text);
  assert.deepEqual(await titles("otter"), ["Otter grooming"]);
  assert.deepEqual(await titles("quentin"), ["Otter grooming"]);
});

test("ranks by where the words stand, then by nearness to now", async () => {
  await add("Kestrel", "2026-02-01");
  await add("Kestrel", "2026-03-06");
  await add("Kestrel review", "2026-03-05");
  await add("Old kestrel notes", "2026-03-05");
  await add("Nestkestrelbox", "2026-03-05");
  await add("Site visit", "2026-03-05", { location: "Kestrel lab" });
  await add("Catch-up", "2026-03-05", { description: "about the kestrel" });
  const found = (await search("kestrel")).events;
  assert.deepEqual(
    found.map((e) => `${e.title} ${e.startWall.slice(0, 10)}`),
    [
      "Kestrel 2026-03-06",
      "Kestrel 2026-02-01",
      "Kestrel review 2026-03-05",
      "Old kestrel notes 2026-03-05",
      "Nestkestrelbox 2026-03-05",
      "Site visit 2026-03-05",
      "Catch-up 2026-03-05",
    ],
  );

  // Pages follow the same order.
  const seen = [];
  let cursor = "";
  for (;;) {
    const page = await search(
      "kestrel",
      `&limit=3${cursor ? `&cursor=${cursor}` : ""}`,
    );
    assert.ok(page.events.length <= 3);
    seen.push(...page.events.map((e) => e.id));
    if (page.nextCursor === null) break;
    cursor = encodeURIComponent(page.nextCursor);
  }
  assert.deepEqual(
    seen,
    found.map((e) => e.id),
  );
});

test("a repeating event stands once, as its next occurrence", async () => {
  const r = await svc.call("POST", "/api/events", {
    token: alex,
    body: {
      calendarId: ids.calendars.primary,
      title: "Pelican standup",
      allDay: false,
      busy: true,
      start: "2026-02-02T09:30",
      end: "2026-02-02T09:45",
      tz: "Asia/Tokyo",
      recurrence: ["RRULE:FREQ=WEEKLY"],
    },
  });
  assert.equal(r.status, 201, r.text);
  const found = (await search("pelican")).events;
  assert.equal(found.length, 1);
  // Now is Wednesday 4 March; the next Monday is the 9th.
  assert.equal(found[0].id, `${r.json.id}_20260309T003000Z`);
  assert.equal(found[0].seriesId, r.json.id);
  assert.deepEqual(found[0].recurrence, ["RRULE:FREQ=WEEKLY"]);

  // One occurrence renamed on its own is found by its own title, as itself.
  const third = `${r.json.id}_20260216T003000Z`;
  const renamed = await svc.call("PATCH", `/api/events/${third}?scope=this`, {
    token: alex,
    body: { title: "Pelican standup at the estuary" },
  });
  assert.equal(renamed.status, 200, renamed.text);
  const own = (await search("estuary")).events;
  assert.deepEqual(
    own.map((e) => [e.id, e.title]),
    [[third, "Pelican standup at the estuary"]],
  );
  assert.deepEqual(
    (await search("pelican")).events.map((e) => e.id),
    [`${r.json.id}_20260309T003000Z`],
  );
  assert.equal(
    (await svc.call("DELETE", `/api/events/${third}`, { token: alex })).status,
    200,
  );
  assert.deepEqual((await search("estuary")).events, []);
});

test("hidden calendars only when asked, and never another user's events", async () => {
  const hide = (hidden) =>
    svc.call("PATCH", `/api/calendars/${ids.calendars.team}`, {
      token: alex,
      body: { hidden },
    });
  assert.equal((await hide(true)).status, 200);
  const r = await svc.call("POST", "/api/events", {
    token: alex,
    body: {
      calendarId: ids.calendars.team,
      title: "Albatross secret",
      allDay: true,
      busy: false,
      start: "2026-03-20",
      end: "2026-03-21",
    },
  });
  assert.equal(r.status, 201, r.text);
  assert.deepEqual(await titles("albatross"), []);
  assert.deepEqual(await titles("albatross", "&includeHidden=1"), [
    "Albatross secret",
  ]);
  const sam = await svc.session("sam.rivera@example.net");
  assert.deepEqual(
    (await search("albatross", "&includeHidden=1", sam)).events,
    [],
  );
  assert.equal((await hide(false)).status, 200);
  assert.deepEqual(await titles("albatross"), ["Albatross secret"]);
});

test("refuses a bad limit, cursor or zone; an empty query finds nothing", async () => {
  for (const params of [
    "&limit=0",
    "&limit=51",
    "&limit=x",
    "&cursor=-1",
    "&cursor=abc",
  ]) {
    const r = await svc.call("GET", `/api/search?q=kestrel${params}`, {
      token: alex,
    });
    assert.equal(r.status, 400, params);
    assert.ok(r.json.error, params);
  }
  const zone = await svc.call(
    "GET",
    "/api/search?q=kestrel&tz=Mars%2FOlympus",
    { token: alex },
  );
  assert.equal(zone.status, 400);
  assert.deepEqual(await search("   "), { events: [], nextCursor: null });
  assert.equal((await svc.call("GET", "/api/search?q=kestrel")).status, 401);
});
