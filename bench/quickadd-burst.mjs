// The bystander's reads while another user floods the screenshot reader: one
// user keeps 16 image quick adds in flight (each answer, a draft or a 429, is
// followed at once by the next send, ignoring Retry-After: the pool stays full
// and the refusals add load of their own), the bystander makes READS requests
// one after another, alternating GET /api/me with a week not listed before.
import { createRequire } from "node:module";
import { existsSync, readFileSync } from "node:fs";
import { startService } from "../apps/cloud/tests/blackbox/helpers.mjs";

const require = createRequire(new URL("../web/package.json", import.meta.url));
const CHROMIUM = process.env.FERROWIN_CHROMIUM ?? "/usr/bin/chromium";
const IN_FLIGHT = 16;
const READS = 400;

const quantile = (sorted, q) =>
  sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

// A 1600 × 1000 invitation drawn in Chromium and encoded as the client does.
async function screenshot() {
  const { chromium } = require("playwright-core");
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ["--no-sandbox"],
  });
  try {
    const page = await browser.newPage();
    return await page.evaluate(() => {
      const canvas = document.createElement("canvas");
      canvas.width = 1600;
      canvas.height = 1000;
      const ctx = canvas.getContext("2d");
      ctx.fillStyle = "#fff";
      ctx.fillRect(0, 0, 1600, 1000);
      ctx.fillStyle = "#222";
      ctx.font = "600 44px sans-serif";
      ctx.fillText("Invitation: Quarterly planning", 200, 200);
      ctx.font = "32px sans-serif";
      [
        "When: Thursday 31 December, 3pm - 4:30pm",
        "Where: Marunouchi Building",
        "Organizer: Hana",
      ].forEach((line, i) => ctx.fillText(line, 200, 300 + i * 70));
      return canvas.toDataURL("image/jpeg", 0.8).split(",")[1];
    });
  } finally {
    await browser.close();
  }
}

const svc = await startService({ demo: false });
try {
  await svc.hook("clock", { now: "2026-12-30T10:00:00Z" });
  await svc.hook("seed", { fixture: "demo" });
  const heavy = await svc.session("alex.morgan@example.com");
  const bystander = await svc.session("sam.rivera@example.net");
  let knobs = await svc.hook("knobs", { quickaddQuotaPerDay: 100000 });
  let data;
  if (knobs.vision === "ocr" && existsSync(CHROMIUM)) {
    data = await screenshot();
  } else {
    // Without the engine the pool's path is measured with the canned reader.
    console.log(
      "# quickadd-burst: no OCR engine or no Chromium; images are canned",
    );
    knobs = await svc.hook("knobs", { vision: "canned" });
    // A blank 64 × 32 PNG: canned reading never looks at it.
    data =
      "iVBORw0KGgoAAAANSUhEUgAAAEAAAAAgCAAAAACH9iFYAAAAH0lEQVR4nGP4TyFgGDVg1IBRA0YNGDVg1IBRA4abAQBtz/hqJ7dAOwAAAABJRU5ErkJggg==";
  }
  const mediaType = knobs.vision === "ocr" ? "image/jpeg" : "image/png";
  const image = { image: { mediaType, data }, tz: "Europe/London", lang: "en" };

  let stop = false;
  const outcomes = new Map();
  const sender = async () => {
    while (!stop) {
      const r = await svc.call("POST", "/api/quickadd", {
        token: heavy,
        body: image,
      });
      outcomes.set(r.status, (outcomes.get(r.status) ?? 0) + 1);
    }
  };
  const senders = Array.from({ length: IN_FLIGHT }, sender);

  const times = [];
  const monday = Date.parse("2020-01-06T00:00:00Z");
  for (let i = 0; i < READS; i += 1) {
    const path =
      i % 2 === 0
        ? "/api/me"
        : `/api/events?start=${new Date(monday + (i >> 1) * 7 * 86_400_000).toISOString().slice(0, 10)}&days=7&tz=UTC`;
    const t0 = performance.now();
    const r = await svc.call("GET", path, { token: bystander });
    times.push(performance.now() - t0);
    if (r.status !== 200) throw new Error(`${path}: ${r.status} ${r.text}`);
  }
  stop = true;
  await Promise.all(senders);

  times.sort((a, b) => a - b);
  console.log(`quickadd_burst_vision: ${knobs.vision}`);
  console.log(`quickadd_burst_bystander_reads: ${times.length}`);
  console.log(
    `quickadd_burst_bystander_median_ms: ${quantile(times, 0.5).toFixed(2)}`,
  );
  console.log(
    `quickadd_burst_bystander_p99_ms: ${quantile(times, 0.99).toFixed(2)}`,
  );
  console.log(
    `quickadd_burst_bystander_p99_budget_ratio: ${(quantile(times, 0.99) / 100).toFixed(2)}`,
  );
  console.log(`quickadd_burst_images_read: ${outcomes.get(200) ?? 0}`);
  console.log(`quickadd_burst_images_refused_busy: ${outcomes.get(429) ?? 0}`);
  // The service's peak resident memory over the whole run (VmHWM).
  const status = readFileSync(`/proc/${svc.child.pid}/status`, "utf8");
  const peak = /VmHWM:\s+(\d+) kB/.exec(status);
  if (peak)
    console.log(
      `quickadd_burst_service_peak_rss_mb: ${(Number(peak[1]) / 1024).toFixed(0)}`,
    );
} finally {
  await svc.stop();
}
