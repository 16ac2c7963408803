// Driven by bench/ics.sh.
import { readFileSync } from "node:fs";
import { startService } from "../apps/cloud/tests/blackbox/helpers.mjs";

// A file of `count` events, one an hour, with the fields a real export carries.
function file(count) {
  const parts = ["BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n"];
  const base = Date.UTC(2026, 0, 1);
  const stamp = (ms) => new Date(ms).toISOString().replace(/[-:]/g, "").slice(0, 15) + "Z";
  for (let i = 0; i < count; i++) {
    const start = base + i * 3_600_000;
    parts.push(
      `BEGIN:VEVENT\r\nUID:bench-${i}@example.org\r\nDTSTAMP:20260101T000000Z\r\n` +
        `DTSTART;TZID=Europe/Berlin:${stamp(start).slice(0, 15)}\r\n` +
        `DTEND;TZID=Europe/Berlin:${stamp(start + 1_800_000).slice(0, 15)}\r\n` +
        `SUMMARY:Event ${i}\r\nLOCATION:Room ${i % 40}\r\n` +
        `DESCRIPTION:Imported event number ${i}\r\nEND:VEVENT\r\n`,
    );
  }
  parts.push("END:VCALENDAR\r\n");
  return parts.join("");
}

// The service's peak resident memory so far, in MiB.
const peakMb = (pid) =>
  Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) / 1024;

async function importRun(count, exportToo) {
  const svc = await startService({ demo: false });
  try {
    await svc.hook("clock", { now: "2026-01-01T12:00:00Z" });
    const ids = await svc.hook("seed", { fixture: "demo" });
    const token = await svc.session("alex.morgan@example.com");
    const calendarId = ids.calendars.primary;
    const body = file(count);
    const before = peakMb(svc.child.pid);
    const t0 = performance.now();
    const res = await fetch(`${svc.base}/api/calendars/${calendarId}/import`, {
      method: "POST",
      headers: { authorization: `Bearer ${token}`, "content-type": "text/calendar" },
      body,
    });
    const ms = performance.now() - t0;
    const r = await res.json();
    if (res.status !== 201 || r.imported !== count) throw new Error(JSON.stringify(r));
    console.log(`ics_import_${count}_ms: ${ms.toFixed(0)}`);
    console.log(`ics_import_${count}_peak_rss_mb: ${peakMb(svc.child.pid).toFixed(0)}`);
    console.log(`ics_import_${count}_rss_before_mb: ${before.toFixed(0)}`);
    if (exportToo) {
      const t1 = performance.now();
      const out = await svc.call("GET", `/api/calendars/${calendarId}/export.ics`, { token });
      const exportMs = performance.now() - t1;
      if (out.status !== 200) throw new Error(out.text);
      const events = out.text.split("BEGIN:VEVENT").length - 1;
      if (events < count) throw new Error(`exported ${events} events`);
      console.log(`ics_export_${count}_ms: ${exportMs.toFixed(0)}`);
    }
  } finally {
    await svc.stop();
  }
}

await importRun(10_000, true);
await importRun(100_000, false);
