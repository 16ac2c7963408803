#!/usr/bin/env node
// Times the built tasks rail bench page in Debian's Chromium: the rail body with
// 1,000 open tasks, every section unfolded, from mount to the first painted
// frame (median of 7 fresh tabs), with the renderer main thread's CPU time for
// one traced mount (on a busy machine the wall-clock figure grows with the load,
// the CPU time much less). `--profile <file>` also writes a CPU profile of one
// mount for DevTools. Prints `name: value` lines and the ratio to the budget.
// Usage: node bench/tasks-run.mjs <built page dir> [--profile <file.cpuprofile>]
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { createServer } from "node:http";
import { extname, join, normalize, resolve } from "node:path";
import { chromium } from "playwright-core";

const root = resolve(process.argv[2] ?? "");
if (!process.argv[2] || !existsSync(join(root, "index.html"))) {
  console.error("usage: tasks-run.mjs <dir holding the built index.html> [--profile <file>]");
  process.exit(2);
}
const profileAt = process.argv.indexOf("--profile");
const profileFile = profileAt > 0 ? process.argv[profileAt + 1] : undefined;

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

const COUNT = 1000;
const RUNS = 7;
const BUDGETS = { rail_1000_mount_ms: 200 };

const browser = await chromium.launch({
  executablePath: process.env.FERROWIN_CHROMIUM ?? "/usr/bin/chromium",
  args: [
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-frame-rate-limit",
    "--disable-gpu-vsync",
  ],
});
const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });

async function freshPage() {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.tasksBench !== undefined);
  return page;
}

function mountOnce(page) {
  return page.evaluate(async (count) => {
    const container = document.getElementById("stage");
    const t0 = performance.now();
    window.tasksBench.mount(container, count);
    await new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
    return {
      ms: performance.now() - t0,
      rendered: window.tasksBench.countRendered(container),
    };
  }, COUNT);
}

/** Tasks listed once the page is idle: the text of rows away from the view comes then. */
function listedWhenIdle(page) {
  return page.evaluate(async (count) => {
    const container = document.getElementById("stage");
    const until = performance.now() + 5000;
    while (window.tasksBench.countListed(container) < count && performance.now() < until) {
      await new Promise((ok) => setTimeout(ok, 20));
    }
    return window.tasksBench.countListed(container);
  }, COUNT);
}

const traceDir = mkdtempSync(join(tmpdir(), "tasks-bench-"));

/** CPU time of the renderer's main thread while `work` runs, from a trace. */
async function mainThreadCpuMs(page, work) {
  const path = join(traceDir, "trace.json");
  await browser.startTracing(page, {
    path,
    categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "toplevel"],
  });
  await work();
  await browser.stopTracing();
  const events = JSON.parse(readFileSync(path, "utf8")).traceEvents;
  const tasks = events.filter((e) => e.ph === "X" && e.name === "RunTask" && e.tdur);
  const style = events.find((e) => e.name === "UpdateLayoutTree");
  const main = events.find(
    (e) => e.name === "thread_name" && e.args?.name === "CrRendererMain" && e.pid === style?.pid,
  );
  if (!main) return NaN;
  return (
    tasks
      .filter((e) => e.pid === main.pid && e.tid === main.tid)
      .reduce((sum, e) => sum + e.tdur, 0) / 1000
  );
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const print = (name, value) => {
  console.log(`${name}: ${Math.round(value * 10) / 10}`);
  if (BUDGETS[name]) console.log(`${name}_budget_ratio: ${(value / BUDGETS[name]).toFixed(2)}`);
};

let code = 0;
try {
  const times = [];
  let rendered = 0;
  let listed = 0;
  for (let run = 0; run < RUNS; run++) {
    const page = await freshPage();
    const r = await mountOnce(page);
    times.push(r.ms);
    rendered = r.rendered;
    listed = await listedWhenIdle(page);
    await page.close();
  }
  // Rows away from the view may stand in for themselves, but every task is listed
  // and the view's rows are built.
  if (listed < COUNT) throw new Error(`only ${listed} of ${COUNT} tasks listed`);
  if (rendered === 0) throw new Error("no task row built");
  print(`rail_${COUNT}_mount_ms`, median(times));
  const traced = await freshPage();
  print(`rail_${COUNT}_mount_cpu_ms`, await mainThreadCpuMs(traced, () => mountOnce(traced)));
  await traced.close();
  print(`rail_${COUNT}_rendered`, rendered);
  if (profileFile) {
    const page = await freshPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
    await cdp.send("Profiler.start");
    await mountOnce(page);
    const { profile } = await cdp.send("Profiler.stop");
    writeFileSync(profileFile, JSON.stringify(profile));
    await page.close();
  }
} catch (e) {
  console.error(e);
  code = 1;
} finally {
  await browser.close();
  server.close();
  rmSync(traceDir, { recursive: true, force: true });
}
process.exit(code);
