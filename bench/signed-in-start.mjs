// The desktop host's signed-in start against a local ferrowin-cloud with the
// demo account, as `name: value` lines: exec → window mapped, exec → week
// painted with its events, and the proportional set size (PSS) of every
// process of the app (the host, its WebKit processes) and of the service 5 s
// after exec. Medians of 5 launches, each from the same signed-in profile.
// When gnome-calendar is installed, the same figures for it with a week of
// events follow (bench/signed-in-start-gnome.mjs), with the ratios.
//
// The session is made the way a user makes it: one launch, not timed, is
// handed the link the local consent page answers with, signs in and paints
// the week; the timed launches then start with the stored session.
//
// Environment: FERROWIN_HOST_BIN, FERROWIN_CLOUD_BIN, DISPLAY (an X server),
// DBUS_SESSION_BUS_ADDRESS (a session bus). Run by bench/signed-in-start.sh.
import { spawn, spawnSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { benchGnomeCalendar } from "./signed-in-start-gnome.mjs";

const RUNS = 5;
const SAMPLE_AFTER_MS = 5000;
const LISTENING = /ferrowin-cloud: listening on http:\/\/127\.0\.0\.1:(\d+)/;

const host = process.env.FERROWIN_HOST_BIN;
const cloudBin = process.env.FERROWIN_CLOUD_BIN;
const work = mkdtempSync(join(tmpdir(), "ferrowin-signed-in-"));
const children = new Set();

function cleanUp() {
  for (const child of children) child.kill("SIGKILL");
  rmSync(work, { recursive: true, force: true });
}
process.on("exit", cleanUp);

// The host's WebKit helpers by their (truncated) command names.
const ROLES = { WebKitWebProces: "web", WebKitNetworkPr: "network" };

const now = () => performance.timeOrigin + performance.now();
const median = (values) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mib = (kib) => (kib / 1024).toFixed(1);

function track(child) {
  children.add(child);
  child.once("exit", () => children.delete(child));
  return child;
}

function exited(child) {
  if (child.exitCode !== null || child.signalCode !== null)
    return Promise.resolve();
  return new Promise((resolve) => child.once("exit", resolve));
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function startCloud() {
  const child = track(
    spawn(
      cloudBin,
      ["--listen", "127.0.0.1:0", "--db", join(work, "cloud.sqlite"), "--demo"],
      { stdio: ["ignore", "ignore", "pipe"] },
    ),
  );
  let log = "";
  const port = await new Promise((resolve, reject) => {
    child.stderr.on("data", (d) => {
      log += d;
      const found = LISTENING.exec(log);
      if (found) resolve(Number(found[1]));
    });
    child.once("exit", (code) =>
      reject(new Error(`ferrowin-cloud exited (${code}):\n${log}`)),
    );
  });
  child.stderr.resume();
  return { child, url: `http://127.0.0.1:${port}` };
}

/** The link the local consent page hands back for the demo account: ferrowin://auth?code=… */
async function signInLink(url) {
  let at = `${url}/auth/google/start?client=desktop&scheme=ferrowin`;
  let reply;
  for (let hops = 0; hops < 10; hops++) {
    reply = await fetch(at, { redirect: "manual" });
    const next = reply.headers.get("location");
    if (reply.status < 300 || reply.status >= 400 || !next) break;
    at = new URL(next, at).href;
  }
  const page = await reply.text();
  const action = /<form method="post" action="([^"]+)"/.exec(page)?.[1];
  if (!action) throw new Error(`no consent form at ${at} (${reply.status})`);
  const fields = {};
  for (const m of page.matchAll(
    /<input type="hidden" name="([^"]+)" value="([^"]*)">/g,
  ))
    fields[m[1]] = m[2].replaceAll("&amp;", "&").replaceAll("&quot;", '"');
  const decided = await fetch(new URL(action, at), {
    method: "POST",
    redirect: "manual",
    headers: { "content-type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams({
      ...fields,
      email: "alex.morgan@example.com",
      calendar: "1",
      contacts: "1",
      offline: "1",
      action: "allow",
    }),
  });
  const link = decided.headers.get("location");
  if (!link?.startsWith("ferrowin://"))
    throw new Error(`the consent gave no app link (${link})`);
  return link;
}

/** Every process below `root`, `root` included, from /proc. */
function processTree(root) {
  const parents = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      parents.set(Number(name), ppid);
    } catch {
      // gone meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++)
    for (const [pid, ppid] of parents) if (ppid === tree[i]) tree.push(pid);
  return tree;
}

function commandOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
}

/**
 * PSS in KiB of one process, 0 when it is gone; `field` "Pss_Anon" gives its
 * anonymous part only, which other programs mapping the same libraries (on a
 * shared machine) do not lower as they do the part in files.
 */
function pss(pid, field = "Pss") {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return Number(
      new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(rollup)?.[1] ?? 0,
    );
  } catch {
    return 0;
  }
}

function profileEnv(home, extra = {}) {
  for (const dir of ["config", "data", "cache", "runtime"])
    mkdirSync(join(home, dir), { recursive: true });
  return {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_RUNTIME_DIR: join(home, "runtime"),
    FERROWIN_HARDWARE_ACCELERATION: "never",
    ...extra,
  };
}

/** One launch of the host; resolves with its marks (epoch ms) and the PSS sample. */
async function launchHost(env, args, sampleCloudPid) {
  const begin = now();
  const child = track(
    spawn(host, ["--bench-startup", ...args], {
      env,
      stdio: ["ignore", "pipe", "pipe"],
    }),
  );
  const marks = {};
  let out = "";
  let err = "";
  let painted;
  const paintedOnce = new Promise((resolve) => (painted = resolve));
  child.stdout.on("data", (d) => {
    out += d;
    for (const m of out.matchAll(/^(\w+)_epoch_ns: (\d+)$/gm))
      marks[m[1]] = Number(m[2]) / 1e6;
    if (marks.week_painted) painted();
  });
  child.stderr.on("data", (d) => (err += d));
  const ended = exited(child).then(() => {
    throw new Error(`the host ended before it painted the week:\n${out}${err}`);
  });
  await Promise.race([paintedOnce, ended]);
  ended.catch(() => {});
  await delay(Math.max(0, begin + SAMPLE_AFTER_MS - now()));
  const sample = {};
  let anon = 0;
  for (const pid of processTree(child.pid)) {
    const name = pid === child.pid ? "ui" : (ROLES[commandOf(pid)] ?? "other");
    sample[name] = (sample[name] ?? 0) + pss(pid);
    anon += pss(pid, "Pss_Anon");
  }
  if (sampleCloudPid) {
    sample.service = pss(sampleCloudPid);
    anon += pss(sampleCloudPid, "Pss_Anon");
  }
  child.kill("SIGTERM");
  await exited(child);
  return {
    loaded: marks.load_finished - begin,
    mapped: marks.window_mapped - begin,
    painted: marks.week_painted - begin,
    sample,
    anon,
  };
}

async function benchFerrowin() {
  const { child: cloud, url } = await startCloud();
  const home = join(work, "ferrowin-home");
  // Long enough to be sampled 5 s after exec; each launch is ended after that.
  const env = profileEnv(home, {
    FERROWIN_CLOUD_URL: url,
    FERROWIN_BENCH_STAY_MS: "60000",
  });
  await launchHost(env, [await signInLink(url)], 0);
  const runs = [];
  for (let i = 0; i < RUNS; i++)
    runs.push(await launchHost(env, [], cloud.pid));
  cloud.kill("SIGTERM");
  await exited(cloud);

  const total = (r) => Object.values(r.sample).reduce((a, b) => a + b, 0);
  const byName = (name) => median(runs.map((r) => r.sample[name] ?? 0));
  const figures = {
    mapped: median(runs.map((r) => r.mapped)),
    painted: median(runs.map((r) => r.painted)),
    pss: median(runs.map(total)),
    anon: median(runs.map((r) => r.anon)),
  };
  console.log(
    "# week painted: the second animation frame after the first timed event of the",
  );
  console.log(
    "# week grid entered the page (a probe the bench launch injects reports it)",
  );
  console.log(
    `host_signed_in_window_mapped_ms_median: ${Math.round(figures.mapped)}`,
  );
  console.log(
    `host_signed_in_load_finished_ms_median: ${Math.round(median(runs.map((r) => r.loaded)))}`,
  );
  console.log(
    `host_signed_in_week_painted_ms_median: ${Math.round(figures.painted)}`,
  );
  const names = [...new Set(runs.flatMap((r) => Object.keys(r.sample)))].sort();
  for (const name of names)
    console.log(`host_signed_in_pss_${name}_mib_median: ${mib(byName(name))}`);
  console.log(`host_signed_in_pss_total_mib_median: ${mib(figures.pss)}`);
  console.log(`host_signed_in_pss_anon_total_mib_median: ${mib(figures.anon)}`);
  return figures;
}

if (!host || !cloudBin || !existsSync(host) || !existsSync(cloudBin)) {
  console.error(
    "signed-in-start: FERROWIN_HOST_BIN and FERROWIN_CLOUD_BIN must name the built binaries",
  );
  process.exit(1);
}
const ours = await benchFerrowin();
if (spawnSync("sh", ["-c", "command -v gnome-calendar"]).status !== 0) {
  console.log("# gnome-calendar is not installed: no side-by-side figures");
  process.exit(0);
}
const theirs = await benchGnomeCalendar({
  work,
  runs: RUNS,
  sampleAfterMs: SAMPLE_AFTER_MS,
  // The desktop host's first window size.
  size: { width: 1280, height: 840 },
  probe: join(
    dirname(fileURLToPath(import.meta.url)),
    "signed-in-start-x11.py",
  ),
  proc: { processTree, pss, commandOf, median, track, exited, delay },
});
console.log(
  "# gnome-calendar: its evolution-data-server helpers on a private bus, running before exec;",
);
console.log(
  "# week painted: the first capture of its week view (X server, back to back) showing its",
);
console.log(
  "# events' colour; PSS of gnome-calendar and every helper on its bus; one home for every",
);
console.log(
  "# launch after a first one, not timed, as the host keeps its signed-in profile",
);
console.log(
  `gnome_calendar_window_mapped_ms_median: ${Math.round(theirs.mapped)}`,
);
console.log(
  `gnome_calendar_week_painted_ms_median: ${Math.round(theirs.painted)}`,
);
for (const [name, kib] of Object.entries(theirs.byName))
  console.log(
    `gnome_calendar_pss_${name.replace(/\W/g, "_")}_mib_median: ${mib(kib)}`,
  );
console.log(`gnome_calendar_pss_total_mib_median: ${mib(theirs.pss)}`);
console.log(`gnome_calendar_pss_anon_total_mib_median: ${mib(theirs.anon)}`);
// From an empty home (no caches yet): context, not part of the ratios.
console.log(
  `gnome_calendar_first_launch_week_painted_ms: ${Math.round(theirs.firstPainted)}`,
);
const ratio = (a, b) => (a / b).toFixed(2);
console.log(`signed_in_mapped_ratio: ${ratio(ours.mapped, theirs.mapped)}`);
console.log(`signed_in_paint_ratio: ${ratio(ours.painted, theirs.painted)}`);
console.log(`signed_in_pss_ratio: ${ratio(ours.pss, theirs.pss)}`);
console.log(`signed_in_pss_anon_ratio: ${ratio(ours.anon, theirs.anon)}`);
