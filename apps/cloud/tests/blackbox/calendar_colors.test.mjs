// The user's own name and colour for a calendar: what the profile and the
// event records show, the provider's values beside them, and going back.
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

const calendar = async (id) => {
  const me = await svc.call("GET", "/api/me", { token: alex });
  assert.equal(me.status, 200, me.text);
  return me.json.accounts.flatMap((a) => a.calendars).find((c) => c.id === id);
};
const patch = (id, body) =>
  svc.call("PATCH", `/api/calendars/${id}`, { token: alex, body });

test("a chosen name and colour show everywhere; null goes back to the provider's", async () => {
  const id = ids.calendars.team;
  const provider = await calendar(id);
  assert.equal(provider.providerSummary, provider.summary);
  assert.equal(provider.providerColor, provider.color);

  const created = await svc.call("POST", "/api/events", {
    token: alex,
    body: {
      calendarId: id,
      title: "Colour check",
      allDay: false,
      busy: true,
      start: "2026-03-05T09:00",
      end: "2026-03-05T10:00",
      tz: "UTC",
    },
  });
  assert.equal(created.status, 201, created.text);
  const record = async () => {
    const r = await svc.call(
      "GET",
      "/api/events?start=2026-03-05&days=1&tz=UTC",
      {
        token: alex,
      },
    );
    return r.json.events.find((e) => e.id === created.json.id);
  };

  let r = await patch(id, { name: "  Crew  ", color: "#d81b60" });
  assert.equal(r.status, 200, r.text);
  const own = await calendar(id);
  assert.equal(own.summary, "Crew");
  assert.equal(own.color, "#D81B60");
  assert.equal(own.providerSummary, provider.summary);
  assert.equal(own.providerColor, provider.color);
  assert.equal(own.hidden, provider.hidden);
  const ev = await record();
  assert.equal(ev.calendarSummary, "Crew");
  assert.equal(ev.color, "#D81B60");

  // One at a time: the other stays.
  r = await patch(id, { color: null });
  assert.equal(r.status, 200, r.text);
  assert.equal((await calendar(id)).color, provider.color);
  assert.equal((await calendar(id)).summary, "Crew");
  r = await patch(id, { name: null });
  assert.equal(r.status, 200, r.text);
  assert.deepEqual(await calendar(id), provider);
  assert.equal((await record()).calendarSummary, provider.summary);
});

test("refuses colours outside the palette and empty names, changing nothing", async () => {
  const id = ids.calendars.primary;
  const before = await calendar(id);
  for (const body of [
    { color: "#123456" },
    { color: "red" },
    { color: 5 },
    { name: "   " },
    { name: 7 },
    { name: "Fine", color: "#000000" },
    {},
  ]) {
    const r = await patch(id, body);
    assert.equal(r.status, 400, JSON.stringify(body));
    assert.ok(r.json.error, JSON.stringify(body));
  }
  assert.deepEqual(await calendar(id), before);
  // Another user's calendar is not found.
  const sam = await svc.session("sam.rivera@example.net");
  const r = await svc.call("PATCH", `/api/calendars/${id}`, {
    token: sam,
    body: { color: "#D81B60" },
  });
  assert.equal(r.status, 404);
});
