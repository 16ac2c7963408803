#!/usr/bin/env node
// Times the built palette bench page in Debian's Chromium: the real palette,
// open with every command, typed into one character at a time and emptied again
// (English and Japanese queries, command-like and event-like). For every
// keystroke, the time from the input event until the rows are committed and laid
// out; the median and p95 over all keystrokes of 7 fresh tabs, with the ratio to
// the 2 ms budget, and the filter alone per query. Other work on the machine
// inflates the tail most: a keystroke's work is a fraction of a millisecond, so a
// single preemption by another process lands in the p95.
// Usage: node bench/palette-run.mjs <built page dir>
import { existsSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, resolve } from "node:path";
import { chromium } from "playwright-core";

const root = resolve(process.argv[2] ?? "");
if (!process.argv[2] || !existsSync(join(root, "index.html"))) {
  console.error("usage: palette-run.mjs <dir holding the built index.html>");
  process.exit(2);
}
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
  const file = normalize(join(root, path === "/" ? "index.html" : path));
  if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
  res.end(readFileSync(file));
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const url = `http://127.0.0.1:${server.address().port}/`;

const BUDGET_MS = 2;
const RUNS = Number(process.env.PALETTE_BENCH_RUNS ?? 7);
const TYPED = {
  en: ["week", "settings", "view in another timezone", "lunch with Sam Tue 1pm", "xyzzy"],
  ja: ["タイムゾーン", "来週金曜 午後3時 打ち合わせ", "設定"],
};

const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const fmt = (n) => n.toFixed(3);

const browser = await chromium.launch({
  executablePath: process.env.FERROWIN_CHROMIUM ?? "/usr/bin/chromium",
  args: [
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ],
});
const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });

async function freshPage() {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.paletteBench !== undefined);
  return page;
}

/** Every keystroke of every typed query in one tab; checks what was drawn. */
async function typeAll(page) {
  const out = [];
  for (const [lang, queries] of Object.entries(TYPED)) {
    await page.evaluate(
      (l) => window.paletteBench.mount(document.getElementById("stage"), l),
      lang,
    );
    for (const text of queries) {
      const steps = await page.evaluate((t) => window.paletteBench.type(t), text);
      for (const s of steps) {
        const expected = await page.evaluate((q) => window.paletteBench.expectedRows(q), s.query);
        if (s.rows !== expected) {
          throw new Error(`"${s.query}": ${s.rows} rows drawn, ${expected} expected`);
        }
      }
      out.push(...steps.map((s) => s.ms));
    }
  }
  return out;
}

try {
  const times = [];
  let commands = 0;
  for (let run = 0; run < RUNS; run += 1) {
    const page = await freshPage();
    commands = await page.evaluate(() => window.paletteBench.commandCount);
    // The first pass warms the engine's compiled code as a session's first
    // keystrokes do; the timed passes follow in the same tab.
    await typeAll(page);
    times.push(...(await typeAll(page)));
    await page.close();
  }
  const p95 = quantile(times, 0.95);
  console.log(`palette_commands: ${commands}`);
  console.log(`palette_keystrokes: ${times.length}`);
  console.log(`palette_keystroke_median_ms: ${fmt(quantile(times, 0.5))}`);
  console.log(`palette_keystroke_p95_ms: ${fmt(p95)}`);
  console.log(`palette_keystroke_max_ms: ${fmt(Math.max(...times))}`);
  console.log(
    `palette_keystroke_median_budget_ratio: ${(quantile(times, 0.5) / BUDGET_MS).toFixed(2)}`,
  );
  console.log(`palette_keystroke_p95_budget_ratio: ${(p95 / BUDGET_MS).toFixed(2)}`);

  const page = await freshPage();
  const queries = [...TYPED.en, ...TYPED.ja].flatMap((t) =>
    [...t].map((_, i) => [...t].slice(0, i + 1).join("")),
  );
  await page.evaluate((qs) => window.paletteBench.filterOnly(qs, 200), queries);
  const filterUs = await page.evaluate((qs) => window.paletteBench.filterOnly(qs, 2000), queries);
  console.log(`palette_filter_only_us: ${filterUs.toFixed(2)}`);

  await page.close();
} finally {
  await browser.close();
  server.close();
}
