// GNOME Calendar's start with a week of events, for bench/signed-in-start.mjs
// to set beside the desktop host's: exec → window mapped, exec → week painted
// with events, and the PSS of gnome-calendar and its helpers 5 s after exec.
//
// The launches share a private home (XDG directories), each with a private
// session bus of its own, so the user's own calendars are never read or
// written; a first launch is not timed, as the desktop host's sign-in is not. The bus starts
// evolution-data-server's source registry and calendar factory before exec, as
// a desktop session has them running (the desktop host's service is running
// too). Its local calendar holds the demo account's week, drawn in a colour
// nothing else on screen uses; the week counts as painted in the first capture
// of the week view (the window right of the sidebar), taken from the X server
// back to back, with that colour in it.
import { spawn } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const COLOUR = "#ff00ff";
// A quarter-hour event in the week view is well past this many pixels.
const PAINTED_PIXELS = 1500;
// The sidebar (month and the list of coming events, in the same colour) is
// left of this share of the window's width; the week view is right of it.
const SIDEBAR_SHARE = "0.3";

// The demo account's week (day from Monday, start and end in minutes).
const TIMED = [
  ["Design review", 0, 600, 660],
  ["Roadmap sync", 0, 630, 690],
  ["1:1 with Priya", 0, 630, 660],
  ["Lunch with Sam", 0, 750, 810],
  ["Standup", 1, 540, 555],
  ["Deep work", 1, 570, 690],
  ["Vendor demo", 1, 840, 900],
  ["Read the brief", 2, 480, 510],
  ["Colleague: budget review", 2, 660, 720],
  ["Quick check-in", 2, 960, 970],
  ["Call with Tokyo office", 3, 0, 60],
  ["Out of office (Jordan)", 3, 540, 1020],
  ["Out of office", 3, 780, 1080],
  ["Quarterly business review", 3, 900, 960],
  ["School play", 3, 1080, 1170],
  ["Drive: Heathrow", 4, 360, 420],
  ["Train → 1 Canada Square", 4, 860, 890],
  ["Client workshop", 4, 900, 1020],
];
const ALL_DAY = [
  ["Team offsite", 2, 3],
  ["Grandma visiting", 5, 2],
];

const pad = (n) => String(n).padStart(2, "0");
const stamp = (d) =>
  `${d.getUTCFullYear()}${pad(d.getUTCMonth() + 1)}${pad(d.getUTCDate())}`;
const stampTime = (d) =>
  `${stamp(d)}T${pad(d.getUTCHours())}${pad(d.getUTCMinutes())}00Z`;

/** This week's events as an iCalendar file, times in UTC. */
function weekCalendar() {
  const today = new Date();
  const monday = new Date(
    Date.UTC(today.getUTCFullYear(), today.getUTCMonth(), today.getUTCDate()),
  );
  monday.setUTCDate(monday.getUTCDate() - ((monday.getUTCDay() + 6) % 7));
  const at = (day, minutes) =>
    new Date(monday.getTime() + (day * 1440 + minutes) * 60000);
  const lines = [
    "BEGIN:VCALENDAR",
    "VERSION:2.0",
    "PRODID:-//Ferrowin//signed-in-start bench//EN",
  ];
  let n = 0;
  const event = (summary, start, end) => {
    lines.push(
      "BEGIN:VEVENT",
      `UID:bench-${++n}@ferrowin`,
      `DTSTAMP:${stampTime(monday)}`,
      `SUMMARY:${summary}`,
      start,
      end,
      "END:VEVENT",
    );
  };
  for (const [title, day, from, to] of TIMED)
    event(
      title,
      `DTSTART:${stampTime(at(day, from))}`,
      `DTEND:${stampTime(at(day, to))}`,
    );
  for (const [title, day, days] of ALL_DAY)
    event(
      title,
      `DTSTART;VALUE=DATE:${stamp(at(day, 0))}`,
      `DTEND;VALUE=DATE:${stamp(at(day + days, 0))}`,
    );
  lines.push("END:VCALENDAR", "");
  return lines.join("\r\n");
}

/** A home whose only calendar is the week above, shown in the week view. */
function seedHome(home, size) {
  const dirs = {
    config: join(home, "config"),
    data: join(home, "data"),
    cache: join(home, "cache"),
    runtime: join(home, "runtime"),
  };
  for (const dir of Object.values(dirs))
    mkdirSync(dir, { recursive: true, mode: 0o700 });
  const sources = join(dirs.config, "evolution", "sources");
  mkdirSync(sources, { recursive: true });
  writeFileSync(
    join(sources, "ferrowin-bench.source"),
    [
      "[Data Source]",
      "DisplayName=Bench week",
      "Enabled=true",
      "Parent=local-stub",
      "",
      "[Calendar]",
      "BackendName=local",
      `Color=${COLOUR}`,
      "Selected=true",
      "",
    ].join("\n"),
  );
  const store = join(dirs.data, "evolution", "calendar", "ferrowin-bench");
  mkdirSync(store, { recursive: true });
  writeFileSync(join(store, "calendar.ics"), weekCalendar());
  // The built-in personal calendar would be empty; it is switched off so
  // only the bench week is queried.
  writeFileSync(
    join(sources, "system-calendar.source"),
    [
      "[Data Source]",
      "DisplayName=Personal",
      "Enabled=false",
      "Parent=local-stub",
      "",
      "[Calendar]",
      "BackendName=local",
      "",
    ].join("\n"),
  );
  const settings = join(dirs.config, "glib-2.0", "settings");
  mkdirSync(settings, { recursive: true });
  writeFileSync(
    join(settings, "keyfile"),
    [
      "[org/gnome/calendar]",
      "active-view='week'",
      `window-size=(${size.width}, ${size.height})`,
      "window-maximized=false",
      "",
    ].join("\n"),
  );
  return {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: dirs.config,
    XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache,
    XDG_RUNTIME_DIR: dirs.runtime,
    GSETTINGS_BACKEND: "keyfile",
    // GVFS's daemons are the desktop session's, not the calendar's.
    GIO_USE_VFS: "local",
  };
}

function lines(stream, onLine) {
  let rest = "";
  stream.on("data", (d) => {
    rest += d;
    let at;
    while ((at = rest.indexOf("\n")) >= 0) {
      onLine(rest.slice(0, at));
      rest = rest.slice(at + 1);
    }
  });
}

/** The processes started with `address` as their session bus: the helpers the
 * bus started on demand leave its process tree (they are re-parented to init). */
function onBus(address) {
  const needle = `\0DBUS_SESSION_BUS_ADDRESS=${address}\0`;
  const found = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (
        `\0${readFileSync(`/proc/${name}/environ`, "latin1")}`.includes(needle)
      )
        found.push(Number(name));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

// The accessibility bus and the session bus itself are the desktop's, not
// the calendar's: the desktop host's session has them too, uncounted.
const DESKTOP = new Set(["dbus-daemon", "at-spi-bus-laun", "at-spi2-registr"]);

/**
 * Medians of `runs` launches of gnome-calendar. `proc` gives processTree,
 * pss, commandOf, median, track, exited and delay from the caller.
 */
export async function benchGnomeCalendar({
  work,
  runs,
  sampleAfterMs,
  size,
  probe,
  proc,
}) {
  const { processTree, pss, commandOf, median, track, exited, delay } = proc;
  const results = [];
  let first;
  // One home for every launch, as the desktop host keeps one profile; a first
  // launch, not timed, leaves the caches a used calendar has.
  const home = join(work, "gnome-calendar");
  const seeded = seedHome(home, size);
  for (let i = -1; i < runs; i++) {
    const env = { ...seeded };
    const bus = track(
      spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
        env,
        stdio: ["ignore", "pipe", "ignore"],
      }),
    );
    const address = await new Promise((resolve, reject) => {
      lines(bus.stdout, (line) => line && resolve(line.trim()));
      bus.once("exit", (code) =>
        reject(new Error(`dbus-daemon exited (${code})`)),
      );
    });
    env.DBUS_SESSION_BUS_ADDRESS = address;
    for (const name of [
      "org.gnome.evolution.dataserver.Sources5",
      "org.gnome.evolution.dataserver.Calendar8",
    ]) {
      const start = track(
        spawn(
          "gdbus",
          [
            "call",
            "--session",
            "--dest",
            "org.freedesktop.DBus",
            "--object-path",
            "/org/freedesktop/DBus",
            "--method",
            "org.freedesktop.DBus.StartServiceByName",
            name,
            "0",
          ],
          { env, stdio: "ignore" },
        ),
      );
      await exited(start);
    }

    const marks = {};
    let painted;
    const paintedOnce = new Promise((resolve) => (painted = resolve));
    const child = track(
      spawn(
        "python3",
        [
          probe,
          COLOUR,
          String(PAINTED_PIXELS),
          SIDEBAR_SHARE,
          "--",
          "gnome-calendar",
        ],
        { env, stdio: ["ignore", "pipe", "pipe"] },
      ),
    );
    let err = "";
    child.stderr.on("data", (d) => (err += d));
    lines(child.stdout, (line) => {
      const m = /^(\w+): (\d+)$/.exec(line);
      if (!m) return;
      marks[m[1]] = m[1] === "pid" ? Number(m[2]) : Number(m[2]) / 1e6;
      if (marks.week_painted_epoch_ns) painted();
    });
    const ended = exited(child).then(() => {
      throw new Error(`gnome-calendar ended before it drew its week:\n${err}`);
    });
    await Promise.race([paintedOnce, ended]);
    ended.catch(() => {});
    const begin = marks.exec_epoch_ns;
    await delay(Math.max(0, begin + sampleAfterMs - Date.now()));

    const sample = {};
    let anon = 0;
    const counted = new Set([...processTree(marks.pid), ...onBus(address)]);
    counted.delete(child.pid);
    for (const pid of counted) {
      const name = pid === marks.pid ? "gnome-calendar" : commandOf(pid);
      if (DESKTOP.has(name)) continue;
      sample[name] = (sample[name] ?? 0) + pss(pid);
      anon += pss(pid, "Pss_Anon");
    }
    const run = {
      mapped: marks.window_mapped_epoch_ns - begin,
      painted: marks.week_painted_epoch_ns - begin,
      sample,
      anon,
    };
    if (i >= 0) results.push(run);
    else first = run;

    const stop = (pid) => {
      try {
        process.kill(pid, "SIGTERM");
      } catch {
        // gone already
      }
    };
    stop(marks.pid);
    await exited(child);
    for (const pid of onBus(address)) stop(pid);
    bus.kill("SIGTERM");
    await exited(bus);
    // The next launch starts with none of these helpers left.
    for (let waited = 0; onBus(address).length > 0; waited += 50) {
      if (waited > 5000)
        for (const pid of onBus(address)) process.kill(pid, "SIGKILL");
      await delay(50);
    }
  }
  const total = (r) => Object.values(r.sample).reduce((a, b) => a + b, 0);
  const names = [
    ...new Set(results.flatMap((r) => Object.keys(r.sample))),
  ].sort();
  return {
    mapped: median(results.map((r) => r.mapped)),
    painted: median(results.map((r) => r.painted)),
    firstPainted: first.painted,
    pss: median(results.map(total)),
    anon: median(results.map((r) => r.anon)),
    byName: Object.fromEntries(
      names.map((n) => [n, median(results.map((r) => r.sample[n] ?? 0))]),
    ),
  };
}
