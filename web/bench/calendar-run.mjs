#!/usr/bin/env node
// Times the built calendar bench page in Debian's Chromium: week view with 100,
// 1,000 and 5,000 timed events and month view with 1,000, each from mount to
// the first painted frame (median of 7 fresh tabs), the JS heap after mount,
// and the p95 time of a drag step across a week with 1,000 events. Prints
// `name: value` lines and each figure's ratio to its budget. Each case also
// reports the renderer main thread's CPU time for one traced mount: on a busy
// machine the wall-clock figures grow with the load, the CPU time much less.
// Every tab is fresh, but timed only once its page load has settled (`settle`).
// Usage: node bench/calendar-run.mjs <built page dir>
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { createServer } from "node:http";
import { extname, join, normalize, resolve } from "node:path";
import { chromium } from "playwright-core";

const root = resolve(process.argv[2] ?? "");
if (!process.argv[2] || !existsSync(join(root, "index.html"))) {
  console.error("usage: calendar-run.mjs <dir holding the built index.html>");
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
  const body = readFileSync(file);
  res.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
  res.end(body);
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const url = `http://127.0.0.1:${server.address().port}/`;

const WEEK = "2026-03-02"; // a Monday
const RUNS = 7;
const BUDGETS = {
  week_100_mount_ms: 150,
  week_1000_mount_ms: 500,
  week_5000_mount_ms: 1600,
  month_1000_mount_ms: 250,
  week_drag_frame_p95_ms: 16,
};

// mulberry32: a small seeded generator, so every run lays out the same events.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const int = (rnd, lo, hi) => lo + Math.floor(rnd() * (hi - lo + 1));

/** Days uniform over `days` from `first`, starts on 15-minute steps 07:00–20:00, 15–180 minutes long. */
function makeEvents(count, first, days, seed = 42) {
  const rnd = generator(seed);
  const base = Date.parse(`${first}T00:00:00Z`);
  return Array.from({ length: count }, (_, i) => {
    const start =
      base + int(rnd, 0, days - 1) * 86_400_000 + (7 * 60 + 15 * int(rnd, 0, 52)) * 60_000;
    return {
      id: `e${i}`,
      title: `Event ${i}`,
      start: new Date(start).toISOString(),
      end: new Date(start + int(rnd, 15, 180) * 60_000).toISOString(),
    };
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
const fmt = (n) => (Math.round(n * 10) / 10).toString();

const browser = await chromium.launch({
  executablePath: process.env.FERROWIN_CHROMIUM ?? "/usr/bin/chromium",
  args: [
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    // Frames are produced as soon as they are ready instead of on the 60 Hz
    // beat, so a measured frame is the work it took, not the wait for vsync.
    "--disable-frame-rate-limit",
    "--disable-gpu-vsync",
  ],
});
const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });

/** CPU time in clock ticks, by process, of every process started under this one (Chromium's). */
function browserTicks() {
  const children = new Map();
  const ticks = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, "utf8");
    } catch {
      continue; // gone meanwhile
    }
    // Fields after the command's closing parenthesis: state, ppid, ... utime (12th), stime (13th).
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const parent = Number(fields[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
    ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
  }
  const mine = new Map();
  const stack = [process.pid];
  while (stack.length > 0) {
    for (const child of children.get(stack.pop()) ?? []) {
      mine.set(child, ticks.get(child) ?? 0);
      stack.push(child);
    }
  }
  return mine;
}

/**
 * Waits until Chromium's processes have used at most 20 ms of CPU over a quarter
 * second (10 s at most). A tab's page load leaves work running after its script
 * has run (compiling the page's code, collecting its garbage, presenting its
 * first frame), and the browser starts pages of its own in its first seconds;
 * without this wait that work fell inside the timed mounts, on a machine with
 * two cores.
 */
async function settle() {
  if (!existsSync("/proc/self/stat")) return;
  const until = Date.now() + 10_000;
  let before = browserTicks();
  while (Date.now() < until) {
    await new Promise((ok) => setTimeout(ok, 250));
    const now = browserTicks();
    let used = 0;
    for (const [pid, t] of now) used += t - (before.get(pid) ?? 0);
    if (used <= 2) return;
    before = now;
  }
}

/** A new tab with the page loaded, its first frame drawn and the browser idle; no view has mounted. */
async function freshPage() {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.calendarBench !== undefined);
  await page.evaluate(
    () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => ok()))),
  );
  await settle();
  return page;
}

async function mountOnce(page, events, view, date) {
  return page.evaluate(
    async ({ events, view, date }) => {
      const list = events.map((e) => ({ ...e, start: new Date(e.start), end: new Date(e.end) }));
      const container = document.getElementById("stage");
      const t0 = performance.now();
      window.calendarBench.mount(container, list, { view, date });
      await new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
      return {
        ms: performance.now() - t0,
        rendered: window.calendarBench.countRendered(container),
      };
    },
    { events, view, date },
  );
}

const traceDir = mkdtempSync(join(tmpdir(), "calendar-bench-"));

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
  // The page's renderer is the process whose main thread did the style work.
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

async function heapBytes(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("HeapProfiler.collectGarbage");
  const { usedSize } = await cdp.send("Runtime.getHeapUsage");
  await cdp.detach();
  return usedSize;
}

/** Drags an event of Monday across the week in 90 pointer moves, each to a new slot; the time of each step. */
function dragSteps(page) {
  return page.evaluate(async () => {
    const frame = () => new Promise((ok) => requestAnimationFrame(() => ok()));
    const task = () =>
      new Promise((ok) => {
        const ch = new MessageChannel();
        ch.port1.onmessage = () => ok();
        ch.port2.postMessage(0);
      });
    const container = document.getElementById("stage");
    const scroll = container.querySelector(".grid-scroll");
    const columns = container.querySelector(".day-columns").getBoundingClientRect();
    const visible = scroll.getBoundingClientRect();
    const target = [
      ...container.querySelectorAll(".day-column")[0].querySelectorAll(".timed-event"),
    ].find((el) => {
      const r = el.getBoundingClientRect();
      return r.top > visible.top + 10 && r.bottom < visible.bottom - 10;
    });
    if (!target) throw new Error("no visible event on Monday");
    const r = target.getBoundingClientRect();
    const x0 = r.left + r.width / 2;
    const y0 = r.top + Math.min(8, r.height / 2);
    const opts = (x, y) => ({
      bubbles: true,
      clientX: x,
      clientY: y,
      button: 0,
      isPrimary: true,
      pointerId: 1,
    });
    target.dispatchEvent(new PointerEvent("pointerdown", opts(x0, y0)));
    await frame();
    const times = [];
    const count = 90;
    // Every step moves the pointer 12 pixels up or down, more than the 11 of a
    // 15-minute step at 44 pixels an hour, so every step proposes a new slot and
    // draws a frame. A step that changes nothing draws no frame: its time would
    // be the wait for the display's next beat, not work, and a smooth path that
    // lingers near its turning points made a fifth of the steps such waits.
    for (let i = 1; i <= count; i++) {
      const x = x0 + ((columns.width * 6) / 7) * (i / count);
      const wave = i % 14 < 7 ? i % 14 : 14 - (i % 14);
      const y = y0 + 12 * wave;
      const t0 = performance.now();
      window.dispatchEvent(new PointerEvent("pointermove", opts(x, y)));
      await frame();
      await task();
      void container.getBoundingClientRect().height;
      void document.body.offsetHeight;
      times.push(performance.now() - t0);
    }
    window.dispatchEvent(new PointerEvent("pointerup", opts(x0, y0)));
    return times;
  });
}

const out = [];
const print = (name, value, unit = "") => {
  out.push(name);
  const budget = BUDGETS[name];
  console.log(`${name}: ${fmt(value)}${unit}`);
  if (budget) console.log(`${name}_budget_ratio: ${(value / budget).toFixed(2)}`);
};

let code = 0;
try {
  const cases = [
    ["week", 100, WEEK, 7],
    ["week", 1000, WEEK, 7],
    ["week", 5000, WEEK, 7],
    ["month", 1000, "2026-02-23", 42], // the 42 days shown for March 2026
  ];
  for (const [view, count, first, days] of cases) {
    const events = makeEvents(count, first, days);
    const times = [];
    let heap = 0;
    let rendered = 0;
    for (let run = 0; run < RUNS; run++) {
      const page = await freshPage();
      const r = await mountOnce(page, events, view, view === "week" ? WEEK : "2026-03-01");
      times.push(r.ms);
      rendered = r.rendered;
      if (run === RUNS - 1) heap = await heapBytes(page);
      await page.close();
    }
    print(`${view}_${count}_mount_ms`, median(times));
    const traced = await freshPage();
    const cpu = await mainThreadCpuMs(traced, () =>
      mountOnce(traced, events, view, view === "week" ? WEEK : "2026-03-01"),
    );
    await traced.close();
    print(`${view}_${count}_mount_cpu_ms`, cpu);
    print(`${view}_${count}_heap_mb`, heap / 1048576);
    print(`${view}_${count}_rendered`, rendered);
  }

  // Drag one event across the week with 1,000 loaded; time each step from the
  // pointer move to the laid-out frame. A second, traced drag gives the CPU time.
  const dragged = async () => {
    const page = await freshPage();
    await mountOnce(page, makeEvents(1000, WEEK, 7), "week", WEEK);
    return page;
  };
  const page = await dragged();
  const steps = await dragSteps(page);
  await page.close();
  const tracedPage = await dragged();
  let tracedSteps = 0;
  const dragCpu = await mainThreadCpuMs(tracedPage, async () => {
    tracedSteps = (await dragSteps(tracedPage)).length;
  });
  await tracedPage.close();
  const sorted = [...steps].sort((a, b) => a - b);
  print("week_drag_frame_p95_ms", sorted[Math.floor(sorted.length * 0.95)]);
  print("week_drag_frame_median_ms", median(steps));
  print("week_drag_step_cpu_ms", dragCpu / tracedSteps);
} catch (error) {
  console.error(String(error?.stack ?? error));
  code = 1;
} finally {
  await browser.close();
  server.close();
  rmSync(traceDir, { recursive: true, force: true });
}
process.exit(code);
