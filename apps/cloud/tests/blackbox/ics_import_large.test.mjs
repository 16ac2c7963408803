// A file at the size limit the import promises: 100,000 events, made here.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "./helpers.mjs";

let svc;
let alex;
let calendarId;
before(async () => {
  svc = await startService({ demo: false });
  await svc.hook("clock", { now: "2026-03-04T12:00:00Z" });
  const ids = await svc.hook("seed", { fixture: "demo" });
  calendarId = ids.calendars.primary;
  alex = await svc.session("alex.morgan@example.com");
});
after(() => svc.stop());

const COUNT = 100_000;

// One event an hour from 2026-01-01, with one broken component in the middle.
function bigFile() {
  const parts = ["BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"];
  const base = Date.UTC(2026, 0, 1);
  const stamp = (ms) => new Date(ms).toISOString().replace(/[-:]/g, "").slice(0, 15) + "Z";
  for (let i = 0; i < COUNT; i++) {
    const start = base + i * 3_600_000;
    parts.push(
      `BEGIN:VEVENT\r\nUID:big-${i}@test\r\nDTSTART:${stamp(start)}\r\n` +
        `DTEND:${stamp(start + 1_800_000)}\r\nSUMMARY:Event ${i}\r\n` +
        `DESCRIPTION:Imported event number ${i} of a large file\r\nEND:VEVENT\r\n`,
    );
    if (i === COUNT / 2) parts.push("BEGIN:VEVENT\r\nUID:bad@test\r\nSUMMARY:x\r\nEND:VEVENT\r\n");
  }
  parts.push("END:VCALENDAR\r\n");
  return parts.join("");
}

test("100,000 events import in one step, with the one bad component reported", async () => {
  const body = bigFile();
  const res = await fetch(`${svc.base}/api/calendars/${calendarId}/import`, {
    method: "POST",
    headers: { authorization: `Bearer ${alex}`, "content-type": "text/calendar" },
    body,
  });
  const r = await res.json();
  assert.equal(res.status, 201, JSON.stringify(r));
  assert.equal(r.imported, COUNT);
  assert.deepEqual(r.skipped, [{ uid: "bad@test", reason: "it has no start time" }]);
  assert.equal(r.first, "2026-01-01");
  const stored = svc.sql(`SELECT count(*) FROM events WHERE ical_uid LIKE 'big-%';`).trim();
  assert.equal(Number(stored), COUNT);
  // The last one lies 99,999 hours on.
  const day = await svc.call("GET", "/api/events?start=2037-05-29&days=2&tz=UTC", { token: alex });
  assert.ok(day.json.events.some((e) => e.title === `Event ${COUNT - 1}`), day.text.slice(0, 300));

  const undo = await svc.call("DELETE", `/api/imports/${r.importId}`, { token: alex });
  assert.equal(undo.status, 200);
  assert.equal(svc.sql(`SELECT count(*) FROM events WHERE ical_uid LIKE 'big-%';`).trim(), "0");
});
