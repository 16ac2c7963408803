// Quick add against a real ferrowin-cloud: request latency over the phrase table
// (median and p99, one connection, loopback) and the OCR time of a 1600 × 1000
// screenshot drawn in Chromium and sent as the client sends it (JPEG 0.8).
import { createRequire } from "node:module";
import { existsSync } from "node:fs";
import { startService } from "../apps/cloud/tests/blackbox/helpers.mjs";
import {
  NOW,
  PHRASES,
  differences,
} from "../apps/cloud/tests/blackbox/capture_phrases.mjs";

const require = createRequire(new URL("../web/package.json", import.meta.url));
const CHROMIUM = process.env.FERROWIN_CHROMIUM ?? "/usr/bin/chromium";
const ROUNDS = 20;

const quantile = (sorted, q) =>
  sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

const svc = await startService({ demo: false });
try {
  await svc.hook("clock", { now: NOW });
  await svc.hook("seed", { fixture: "demo" });
  const token = await svc.session("alex.morgan@example.com");
  const knobs = await svc.hook("knobs", { quickaddQuotaPerDay: 100000 });
  const post = (body) => svc.call("POST", "/api/quickadd", { token, body });

  // Exactly right: every field of the row (start, end, all-day, zone, title,
  // location, guests, repeat) as the table expects.
  for (const lang of ["en", "ja"]) {
    const rows = PHRASES.filter((p) => p.lang === lang);
    let exact = 0;
    for (const { body, want } of rows) {
      const r = await post(body);
      if (r.status === 200 && differences(r.json.draft, want).length === 0)
        exact += 1;
      else console.log(`# not exact (${lang}): ${body.text}`);
    }
    console.log(`quickadd_exact_${lang}: ${exact}/${rows.length}`);
    console.log(
      `quickadd_exact_${lang}_share: ${(exact / rows.length).toFixed(3)}`,
    );
  }

  const times = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const { body } of PHRASES) {
      const t0 = performance.now();
      const r = await post(body);
      times.push(performance.now() - t0);
      if (r.status !== 200) throw new Error(`${body.text}: ${r.status}`);
    }
  }
  times.sort((a, b) => a - b);
  console.log(`quickadd_text_requests: ${times.length}`);
  console.log(`quickadd_text_median_ms: ${quantile(times, 0.5).toFixed(2)}`);
  console.log(`quickadd_text_p99_ms: ${quantile(times, 0.99).toFixed(2)}`);
  console.log(
    `quickadd_text_p99_budget_ratio: ${(quantile(times, 0.99) / 5).toFixed(2)}`,
  );

  if (knobs.vision === "ocr" && existsSync(CHROMIUM)) {
    const { chromium } = require("playwright-core");
    const browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: ["--no-sandbox"],
    });
    const page = await browser.newPage();
    const data = await page.evaluate(() => {
      const canvas = document.createElement("canvas");
      canvas.width = 1600;
      canvas.height = 1000;
      const ctx = canvas.getContext("2d");
      ctx.fillStyle = "#f4f5f7";
      ctx.fillRect(0, 0, 1600, 1000);
      ctx.fillStyle = "#fff";
      ctx.fillRect(200, 120, 1200, 760);
      ctx.fillStyle = "#222";
      ctx.font = "600 44px sans-serif";
      ctx.fillText("Invitation: Quarterly planning", 260, 220);
      ctx.font = "32px sans-serif";
      const lines = [
        "When: Thursday 31 December, 3pm - 4:30pm",
        "Where: Marunouchi Building, 2-4-1 Marunouchi",
        "Organizer: Hana",
        "Please confirm by replying to this message.",
        "Agenda: goals, hiring, budget, open questions",
      ];
      lines.forEach((line, i) => ctx.fillText(line, 260, 320 + i * 70));
      return canvas.toDataURL("image/jpeg", 0.8).split(",")[1];
    });
    await browser.close();
    const ocr = [];
    for (let i = 0; i < 5; i += 1) {
      const t0 = performance.now();
      const r = await post({
        image: { mediaType: "image/jpeg", data },
        tz: "Europe/London",
        lang: "en",
      });
      ocr.push(performance.now() - t0);
      if (r.status !== 200) throw new Error(`ocr: ${r.status} ${r.text}`);
    }
    // The first request also loads the engine's language data.
    console.log(`quickadd_ocr_first_ms: ${ocr[0].toFixed(0)}`);
    const rest = ocr.slice(1).sort((a, b) => a - b);
    const median = quantile(rest, 0.5);
    console.log(`quickadd_ocr_1600x1000_median_ms: ${median.toFixed(0)}`);
    console.log(`quickadd_ocr_budget_ratio: ${(median / 3000).toFixed(2)}`);
  } else {
    console.log("# quickadd OCR skipped: no OCR engine or no Chromium");
  }
} finally {
  await svc.stop();
}
