// Driven by bench/undo.sh.
import { startService } from "../apps/cloud/tests/blackbox/helpers.mjs";

const COUNT = 1000;

// A file of COUNT events, one an hour.
function file(count) {
  const parts = ["BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n"];
  const base = Date.UTC(2026, 0, 1);
  const stamp = (ms) => new Date(ms).toISOString().replace(/[-:]/g, "").slice(0, 15);
  for (let i = 0; i < count; i++) {
    const start = base + i * 3_600_000;
    parts.push(
      `BEGIN:VEVENT\r\nUID:undo-bench-${i}@example.org\r\nDTSTAMP:20260101T000000Z\r\n` +
        `DTSTART;TZID=Europe/Berlin:${stamp(start)}\r\n` +
        `DTEND;TZID=Europe/Berlin:${stamp(start + 1_800_000)}\r\n` +
        `SUMMARY:Event ${i}\r\nEND:VEVENT\r\n`,
    );
  }
  parts.push("END:VCALENDAR\r\n");
  return parts.join("");
}

const svc = await startService({ demo: false });
try {
  await svc.hook("clock", { now: "2026-01-01T12:00:00Z" });
  const ids = await svc.hook("seed", { fixture: "demo" });
  const token = await svc.session("alex.morgan@example.com");
  const calendarId = ids.calendars.primary;
  const res = await fetch(`${svc.base}/api/calendars/${calendarId}/import`, {
    method: "POST",
    headers: { authorization: `Bearer ${token}`, "content-type": "text/calendar" },
    body: file(COUNT),
  });
  const imported = await res.json();
  if (res.status !== 201 || imported.imported !== COUNT || !imported.importId) {
    throw new Error(JSON.stringify(imported));
  }
  const t0 = performance.now();
  const undo = await svc.call("DELETE", `/api/imports/${imported.importId}`, { token });
  const undoMs = performance.now() - t0;
  if (undo.status >= 300) throw new Error(`undo answered ${undo.status}: ${undo.text}`);
  const left = await svc.call("GET", `/api/events?start=2026-01-01&days=42&tz=UTC`, { token });
  const stillThere = JSON.parse(left.text).events.filter((e) => /^Event \d+$/.test(e.title));
  if (stillThere.length > 0) throw new Error(`${stillThere.length} imported events left`);
  console.log(`undo_import_${COUNT}_ms: ${undoMs.toFixed(0)}`);
} finally {
  await svc.stop();
}
