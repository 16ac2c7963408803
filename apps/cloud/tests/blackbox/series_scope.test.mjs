// Changing and deleting repeating events from one occurrence: that occurrence
// alone, it and the ones after it, or all of them, and restoring what each
// delete took. Stored data is read through the listing, the way a client sees it.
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

// Every occurrence of the given series, from 9 February to mid-April 2026 (two
// listings: one holds at most 62 days).
async function occurrences(...seriesIds) {
  const out = [];
  for (const start of ["2026-02-09", "2026-03-16"]) {
    const r = await svc.call(
      "GET",
      `/api/events?start=${start}&days=35&tz=${NY}`,
      {
        token: alex,
      },
    );
    assert.equal(r.status, 200, r.text);
    out.push(...r.json.events.filter((e) => seriesIds.includes(e.seriesId)));
  }
  return out;
}

// A weekly series of ten Mondays at 09:00 New York time from 9 February 2026:
// clocks go forward on 8 March, between the 4th and the 5th.
async function weekly(title, extra = {}) {
  const r = await svc.call("POST", "/api/events", {
    token: alex,
    body: {
      calendarId: ids.calendars.primary,
      title,
      allDay: false,
      busy: true,
      start: "2026-02-09T09:00",
      end: "2026-02-09T10:00",
      tz: "America/New_York",
      recurrence: ["RRULE:FREQ=WEEKLY;COUNT=10"],
      ...extra,
    },
  });
  assert.equal(r.status, 201, r.text);
  const all = await occurrences(r.json.id);
  assert.equal(all.length, 10);
  return { id: r.json.id, all };
}

test("occurrences carry their series and its rule; older fields stay as they were", async () => {
  const { id, all } = await weekly("Carried");
  for (const o of all) {
    assert.equal(o.seriesId, id);
    assert.deepEqual(o.recurrence, ["RRULE:FREQ=WEEKLY;COUNT=10"]);
    assert.match(o.id, new RegExp(`^${id}_\\d{8}T\\d{6}Z$`));
    assert.equal(o.startWall.slice(11), "09:00:00");
  }
  // 09:00 is 14:00Z before the change and 13:00Z after it.
  assert.equal(all[3].startUtc, "2026-03-02T14:00:00Z");
  assert.equal(all[4].startUtc, "2026-03-09T13:00:00Z");
});

test('"following" at the 4th leaves 3 on the old series and 7 on a new one with the change', async () => {
  const { id, all } = await weekly("Planning", {
    attendees: ["kai@example.com"],
  });
  // An override after the split and one before it.
  const sixth = await svc.call("PATCH", `/api/events/${all[5].id}?scope=this`, {
    token: alex,
    body: { title: "Planning (offsite)" },
  });
  assert.equal(sixth.status, 200, sixth.text);
  const second = await svc.call("PATCH", `/api/events/${all[1].id}`, {
    token: alex,
    body: { title: "Planning (short)" },
  });
  assert.equal(second.status, 200, second.text);

  const r = await svc.call(
    "PATCH",
    `/api/events/${all[3].id}?scope=following`,
    {
      token: alex,
      body: {
        allDay: false,
        start: "2026-03-02T10:30",
        end: "2026-03-02T11:00",
        tz: "America/New_York",
      },
    },
  );
  assert.equal(r.status, 200, r.text);
  const newSeries = r.json.seriesId;
  assert.notEqual(newSeries, id);
  assert.equal(r.json.id, `${newSeries}_20260302T153000Z`);

  const old = await occurrences(id);
  const fresh = await occurrences(newSeries);
  assert.deepEqual(
    old.map((o) => o.startUtc),
    ["2026-02-09T14:00:00Z", "2026-02-16T14:00:00Z", "2026-02-23T14:00:00Z"],
  );
  assert.equal(
    old[1].title,
    "Planning (short)",
    "an override before the split stays",
  );
  assert.equal(fresh.length, 7);
  // The same wall clock on both sides of the daylight-saving change.
  assert.deepEqual(
    fresh.map((o) => o.startWall.slice(11) + "-" + o.endWall.slice(11)),
    Array(7).fill("10:30:00-11:00:00"),
  );
  assert.equal(fresh[0].startUtc, "2026-03-02T15:30:00Z");
  assert.equal(fresh[1].startUtc, "2026-03-09T14:30:00Z");
  assert.equal(fresh[6].startWall.slice(0, 10), "2026-04-13");
  assert.match(fresh[0].recurrence[0], /COUNT=7/);
  assert.match(old[0].recurrence[0], /UNTIL=20260302T045959Z/);
  // The 6th occurrence's own title moved to the new series with it.
  assert.deepEqual(
    fresh.map((o) => o.title),
    [
      "Planning",
      "Planning",
      "Planning (offsite)",
      "Planning",
      "Planning",
      "Planning",
      "Planning",
    ],
  );
  const guests = (o) => o.attendees.map((a) => a.email).sort();
  for (const o of fresh)
    assert.deepEqual(guests(o), guests(all[3]), "the guests go along");
});

test('"all" moves every occurrence by the same offset and renames the series', async () => {
  const { id, all } = await weekly("Retro");
  const moved = await svc.call("PATCH", `/api/events/${all[6].id}?scope=this`, {
    token: alex,
    body: {
      allDay: false,
      start: "2026-03-23T15:00",
      end: "2026-03-23T16:00",
      tz: "America/New_York",
    },
  });
  assert.equal(moved.status, 200, moved.text);
  // Two hours later, a day later: Tuesdays 11:00.
  const r = await svc.call("PATCH", `/api/events/${all[3].id}?scope=all`, {
    token: alex,
    body: {
      title: "Retro (new slot)",
      allDay: false,
      start: "2026-03-03T11:00",
      end: "2026-03-03T12:00",
      tz: "America/New_York",
    },
  });
  assert.equal(r.status, 200, r.text);
  assert.equal(r.json.seriesId, id);
  const after = await occurrences(id);
  assert.equal(after.length, 10);
  const walls = after.map((o) => o.startWall);
  assert.deepEqual(walls, [
    "2026-02-10T11:00:00",
    "2026-02-17T11:00:00",
    "2026-02-24T11:00:00",
    "2026-03-03T11:00:00",
    "2026-03-10T11:00:00",
    "2026-03-17T11:00:00",
    "2026-03-24T17:00:00", // its own move, offset too
    "2026-03-31T11:00:00",
    "2026-04-07T11:00:00",
    "2026-04-14T11:00:00",
  ]);
  assert.ok(after.every((o) => o.title === "Retro (new slot)"));
  assert.equal(r.json.id, after[3].id);
});

test("a new zone for every occurrence keeps their wall clock there", async () => {
  const { id, all } = await weekly("Zoned");
  const r = await svc.call("PATCH", `/api/events/${all[3].id}?scope=all`, {
    token: alex,
    body: {
      allDay: false,
      start: "2026-03-02T09:00",
      end: "2026-03-02T10:00",
      tz: "Europe/London",
    },
  });
  assert.equal(r.status, 200, r.text);
  const after = await occurrences(id);
  assert.equal(after.length, 10);
  for (const o of after) {
    assert.equal(o.startTz, "Europe/London");
    assert.equal(o.startWall.slice(11), "09:00:00");
  }
  // London keeps winter time until 29 March, New York's change has no say.
  assert.equal(after[4].startUtc, "2026-03-09T09:00:00Z");
  assert.equal(after[7].startUtc, "2026-03-30T08:00:00Z");
});

test('a moved occurrence dragged again with "following" starts the new series where it is dropped', async () => {
  const { id, all } = await weekly("Dragged");
  let r = await svc.call("PATCH", `/api/events/${all[4].id}`, {
    token: alex,
    body: {
      allDay: false,
      start: "2026-03-09T15:00",
      end: "2026-03-09T16:00",
      tz: "America/New_York",
    },
  });
  assert.equal(r.status, 200, r.text);
  r = await svc.call("PATCH", `/api/events/${all[4].id}?scope=following`, {
    token: alex,
    body: {
      allDay: false,
      start: "2026-03-09T16:00",
      end: "2026-03-09T17:00",
      tz: "America/New_York",
    },
  });
  assert.equal(r.status, 200, r.text);
  assert.equal((await occurrences(id)).length, 4);
  const fresh = await occurrences(r.json.seriesId);
  assert.equal(fresh.length, 6);
  assert.ok(
    fresh.every((o) => o.startWall.endsWith("T16:00:00")),
    JSON.stringify(fresh.map((o) => o.startWall)),
  );
});

test("moving every occurrence a day on moves the weekdays and the end of the rule too", async () => {
  const r = await svc.call("POST", "/api/events", {
    token: alex,
    body: {
      calendarId: ids.calendars.primary,
      title: "Swim",
      allDay: false,
      busy: true,
      start: "2026-02-09T10:00",
      end: "2026-02-09T11:00",
      tz: "UTC",
      recurrence: ["RRULE:FREQ=WEEKLY;BYDAY=MO,WE;UNTIL=20260225T235959Z"],
    },
  });
  assert.equal(r.status, 201, r.text);
  const days = async () =>
    (await occurrences(r.json.id)).map((o) => o.startWall.slice(0, 10));
  assert.deepEqual(await days(), [
    "2026-02-09",
    "2026-02-11",
    "2026-02-16",
    "2026-02-18",
    "2026-02-23",
    "2026-02-25",
  ]);
  const second = (await occurrences(r.json.id))[1];
  const moved = await svc.call("PATCH", `/api/events/${second.id}?scope=all`, {
    token: alex,
    body: {
      allDay: false,
      start: "2026-02-12T10:00",
      end: "2026-02-12T11:00",
      tz: "UTC",
    },
  });
  assert.equal(moved.status, 200, moved.text);
  assert.deepEqual(await days(), [
    "2026-02-10",
    "2026-02-12",
    "2026-02-17",
    "2026-02-19",
    "2026-02-24",
    "2026-02-26",
  ]);
});

test('"following" on an all-day series ends the old one the day before', async () => {
  const r = await svc.call("POST", "/api/events", {
    token: alex,
    body: {
      calendarId: ids.calendars.primary,
      title: "Bins",
      allDay: true,
      busy: false,
      start: "2026-02-10",
      end: "2026-02-11",
      recurrence: ["RRULE:FREQ=WEEKLY;COUNT=6"],
    },
  });
  assert.equal(r.status, 201, r.text);
  const all = await occurrences(r.json.id);
  assert.equal(all.length, 6);
  const split = await svc.call(
    "PATCH",
    `/api/events/${all[2].id}?scope=following`,
    {
      token: alex,
      body: { allDay: true, start: "2026-02-25", end: "2026-02-26" },
    },
  );
  assert.equal(split.status, 200, split.text);
  const day = (o) => o.startWall + "/" + o.endWall;
  assert.deepEqual((await occurrences(r.json.id)).map(day), [
    "2026-02-10/2026-02-11",
    "2026-02-17/2026-02-18",
  ]);
  assert.deepEqual((await occurrences(split.json.seriesId)).map(day), [
    "2026-02-25/2026-02-26",
    "2026-03-04/2026-03-05",
    "2026-03-11/2026-03-12",
    "2026-03-18/2026-03-19",
  ]);
});

test('"following" can make the rest of a timed series all-day; "all" cannot', async () => {
  const { id, all } = await weekly("Offsite");
  const moved = await svc.call("PATCH", `/api/events/${all[5].id}`, {
    token: alex,
    body: {
      allDay: false,
      start: "2026-03-16T13:00",
      end: "2026-03-16T14:00",
      tz: "America/New_York",
    },
  });
  assert.equal(moved.status, 200, moved.text);
  const refused = await svc.call(
    "PATCH",
    `/api/events/${all[3].id}?scope=all`,
    {
      token: alex,
      body: { allDay: true, start: "2026-03-02", end: "2026-03-03" },
    },
  );
  assert.equal(refused.status, 400);
  const r = await svc.call(
    "PATCH",
    `/api/events/${all[3].id}?scope=following`,
    {
      token: alex,
      body: { allDay: true, start: "2026-03-02", end: "2026-03-03" },
    },
  );
  assert.equal(r.status, 200, r.text);
  assert.equal((await occurrences(id)).length, 3);
  const fresh = await occurrences(r.json.seriesId);
  assert.deepEqual(
    fresh.map((o) => [o.allDay, o.startWall]),
    [2, 9, 16, 23, 30]
      .map((d) => [true, `2026-03-${String(d).padStart(2, "0")}`])
      .concat([
        [true, "2026-04-06"],
        [true, "2026-04-13"],
      ]),
  );
});

test("a scope is refused unless it is this, following or all", async () => {
  const { all } = await weekly("Scoped");
  for (const method of ["PATCH", "DELETE"]) {
    const r = await svc.call(method, `/api/events/${all[1].id}?scope=every`, {
      token: alex,
      body: method === "PATCH" ? { title: "x" } : undefined,
    });
    assert.equal(r.status, 400, method);
    assert.match(r.json.error, /scope/);
  }
  assert.equal((await occurrences(all[0].seriesId)).length, 10);
});

test("the invitation in the user's other account follows both kinds of series change", async () => {
  const { id, all } = await weekly("Board", {
    attendees: ["alex@workmail.example"],
  });
  const inSecond = async () => {
    const out = [];
    for (const start of ["2026-02-09", "2026-03-16"]) {
      const r = await svc.call(
        "GET",
        `/api/events?start=${start}&days=35&tz=${NY}`,
        {
          token: alex,
        },
      );
      out.push(
        ...r.json.events.filter(
          (e) =>
            e.calendarId === ids.calendars.second &&
            e.title.startsWith("Board"),
        ),
      );
    }
    return out.map((e) => e.startWall);
  };
  assert.deepEqual(
    await inSecond(),
    all.map((o) => o.startWall),
  );
  let r = await svc.call("PATCH", `/api/events/${all[2].id}?scope=all`, {
    token: alex,
    body: {
      allDay: false,
      start: "2026-02-23T08:00",
      end: "2026-02-23T09:00",
      tz: "America/New_York",
    },
  });
  assert.equal(r.status, 200, r.text);
  const moved = (await occurrences(id)).map((o) => o.startWall);
  assert.ok(moved.every((w) => w.endsWith("T08:00:00")));
  assert.deepEqual(await inSecond(), moved);

  const now = await occurrences(id);
  r = await svc.call("PATCH", `/api/events/${now[5].id}?scope=following`, {
    token: alex,
    body: { title: "Board (new format)" },
  });
  assert.equal(r.status, 200, r.text);
  const mine = [
    ...(await occurrences(id)),
    ...(await occurrences(r.json.seriesId)),
  ].map((o) => o.startWall);
  assert.equal(mine.length, 10);
  assert.deepEqual((await inSecond()).sort(), mine.sort());
});

test("deleting with a scope, and restoring what each delete took", async () => {
  const { id, all } = await weekly("Sync");
  const count = async () => (await occurrences(id)).length;

  let r = await svc.call("DELETE", `/api/events/${all[2].id}?scope=this`, {
    token: alex,
  });
  assert.equal(r.status, 200, r.text);
  assert.equal(await count(), 9);
  r = await svc.call("POST", `/api/events/${all[2].id}/restore`, {
    token: alex,
  });
  assert.equal(r.status, 200, r.text);
  assert.equal(r.json.id, all[2].id);
  assert.equal(r.json.seriesId, id);
  assert.equal(await count(), 10);

  r = await svc.call("DELETE", `/api/events/${all[4].id}?scope=following`, {
    token: alex,
  });
  assert.equal(r.status, 200, r.text);
  assert.deepEqual(
    (await occurrences(id)).map((o) => o.id),
    all.slice(0, 4).map((o) => o.id),
  );
  r = await svc.call("POST", `/api/events/${all[4].id}/restore`, {
    token: alex,
  });
  assert.equal(r.status, 200, r.text);
  assert.equal(await count(), 10);

  r = await svc.call("DELETE", `/api/events/${all[7].id}?scope=all`, {
    token: alex,
  });
  assert.equal(r.status, 200, r.text);
  assert.equal(await count(), 0);
  r = await svc.call("POST", `/api/events/${all[7].id}/restore`, {
    token: alex,
  });
  assert.equal(r.status, 200, r.text);
  assert.deepEqual(
    (await occurrences(id)).map((o) => o.id),
    all.map((o) => o.id),
  );

  // From the first on is the whole series.
  r = await svc.call("DELETE", `/api/events/${all[0].id}?scope=following`, {
    token: alex,
  });
  assert.equal(r.status, 200, r.text);
  assert.equal(await count(), 0);
  r = await svc.call("POST", `/api/events/${all[0].id}/restore`, {
    token: alex,
  });
  assert.equal(r.status, 200, r.text);
  assert.equal(await count(), 10);

  r = await svc.call("DELETE", `/api/events/${all[1].id}?scope=some`, {
    token: alex,
  });
  assert.equal(r.status, 400);
  assert.match(r.json.error, /scope/);
});
