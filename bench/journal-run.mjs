// Driven by bench/journal.sh.
import { readFileSync } from "node:fs";
import { startService } from "../apps/cloud/tests/blackbox/helpers.mjs";

const svc = await startService({ demo: false });
const percentile = (list, p) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[
    Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))
  ];
};
// The service's own CPU time in milliseconds (user + system), which the load of
// other work on the machine inflates far less than the latency.
const ticksPerMs = 100 / 1000; // USER_HZ is 100 on Linux
function serviceCpuMs() {
  const stat = readFileSync(`/proc/${svc.child.pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) / ticksPerMs;
}
async function timed(runs, call) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    const r = await call(i);
    times.push(performance.now() - t0);
    if (r.status !== 200) throw new Error(`unexpected ${r.status}: ${r.text}`);
  }
  return times;
}

try {
  await svc.hook("clock", { now: "2026-03-07T12:00:00Z" });
  await svc.hook("seed", { fixture: "empty" });
  await svc.hook("knobs", { reviewQuotaPerDay: 1000 });
  const token = await svc.session("bench@example.org");
  const me = await svc.call("GET", "/api/me", { token });
  const calendarId = me.json.accounts[0].calendars[0].id;
  for (let i = 0; i < 500; i++) {
    const day = 2 + (i % 7);
    const minute = 7 * 60 + ((i * 7) % (12 * 60));
    const wall = (m) =>
      `2026-03-0${day}T${String(Math.floor(m / 60)).padStart(2, "0")}:${String(m % 60).padStart(2, "0")}`;
    const r = await svc.call("POST", "/api/events", {
      token,
      body: {
        calendarId,
        title: `Event ${i}`,
        allDay: false,
        busy: true,
        start: wall(minute),
        end: wall(minute + 30),
        tz: "Europe/London",
      },
    });
    if (r.status !== 201) throw new Error(r.text);
  }
  for (let i = 0; i < 42; i++) {
    const date = new Date(Date.UTC(2026, 1, 2 + i)).toISOString().slice(0, 10);
    await svc.call("PUT", "/api/annotations", {
      token,
      body: { date, mood: 1 + (i % 5), note: `Day ${i}` },
    });
  }
  await svc.call("PUT", "/api/settings", {
    token,
    body: { aiReviewConsent: true },
  });

  const body = { week: "2026-03-02", tz: "Europe/London", lang: "en" };
  let cpu = serviceCpuMs();
  const review = await timed(200, () =>
    svc.call("POST", "/api/review", { token, body }),
  );
  const reviewCpu = (serviceCpuMs() - cpu) / review.length;
  cpu = serviceCpuMs();
  const loads = await timed(500, () =>
    svc.call("GET", "/api/annotations?start=2026-02-02&days=42", { token }),
  );
  const loadsCpu = (serviceCpuMs() - cpu) / loads.length;
  const ms = (v) => v.toFixed(2);
  console.log(
    `journal_review_500_events_p50_ms: ${ms(percentile(review, 50))}`,
  );
  console.log(
    `journal_review_500_events_p99_ms: ${ms(percentile(review, 99))}`,
  );
  console.log(
    `journal_review_p99_vs_50ms_target: ${(percentile(review, 99) / 50).toFixed(3)}`,
  );
  console.log(`journal_review_service_cpu_ms_per_call: ${ms(reviewCpu)}`);
  console.log(
    `journal_annotations_42_days_p50_ms: ${ms(percentile(loads, 50))}`,
  );
  console.log(
    `journal_annotations_42_days_p99_ms: ${ms(percentile(loads, 99))}`,
  );
  console.log(
    `journal_annotations_p99_vs_5ms_target: ${(percentile(loads, 99) / 5).toFixed(3)}`,
  );
  console.log(`journal_annotations_service_cpu_ms_per_call: ${ms(loadsCpu)}`);
} finally {
  await svc.stop();
}
