// Shared helpers for the host's integration tests and the package's first-run
// test: private per-test folders, launching the real host, a minimal W3C
// WebDriver client over fetch, and what those tests do on the page and desktop.
// Nothing here assumes the build tree: the host is FERROWIN_HOST_BIN.
import { execFileSync, spawn } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach } from "node:test";

export const HOST_BIN = process.env.FERROWIN_HOST_BIN;
if (!HOST_BIN)
  throw new Error("FERROWIN_HOST_BIN must name the host executable");

export const APP_ID = "me.sorrelquint.ferrowin";

/**
 * Whether the tests run under a Wayland compositor (under_weston.sh says so)
 * rather than an X server: there is no X tree to look windows up in there,
 * and the global shortcut comes from the desktop portal instead of a key grab.
 */
export const ON_WAYLAND = process.env.FERROWIN_TEST_DISPLAY === "wayland";

/** A fresh HOME and XDG folders so nothing touches the real user's files. */
export function privateHome() {
  const root = mkdtempSync(join(tmpdir(), "ferrowin-it-"));
  const env = {
    ...process.env,
    HOME: root,
    XDG_CONFIG_HOME: join(root, "config"),
    XDG_DATA_HOME: join(root, "data"),
    XDG_CACHE_HOME: join(root, "cache"),
    XDG_RUNTIME_DIR: root,
  };
  return {
    root,
    env,
    stateFile: join(root, "config", APP_ID, ".window-state.json"),
    cleanup: () => removeHome(root),
  };
}

/** Pids of the processes (the host's web and network processes among them) whose HOME is `root`. */
function processesOfHome(root) {
  const mark = `\0HOME=${root}\0`;
  const found = [];
  for (const pid of readdirSync("/proc")) {
    if (!/^\d+$/.test(pid) || Number(pid) === process.pid) continue;
    try {
      if (`\0${readFileSync(`/proc/${pid}/environ`, "latin1")}`.includes(mark))
        found.push(pid);
    } catch {
      // ended meanwhile, or not ours to read
    }
  }
  return found;
}

/**
 * Waits until no process but those of `except` runs in the private home
 * `root` (the host's WebKit processes end a moment after it, and write its
 * caches and local storage until then); resolves with the pids of those
 * still running after a minute.
 */
export async function idleHome(root, except = []) {
  const guard = Date.now() + 60_000;
  const others = () =>
    processesOfHome(root).filter((pid) => !except.includes(Number(pid)));
  let left = others();
  while (left.length && Date.now() < guard) {
    await new Promise((r) => setTimeout(r, 50));
    left = others();
  }
  return left;
}

/**
 * Removes a private home once nothing runs in it any more: the host's WebKit
 * processes outlive it briefly and keep writing their caches there, and a
 * removal racing them fails with ENOTEMPTY. A process that never ends is
 * killed after a minute rather than hanging the suite.
 */
export async function removeHome(root) {
  const left = await idleHome(root);
  for (const pid of left) {
    try {
      process.kill(Number(pid), "SIGKILL");
    } catch {
      // already gone
    }
  }
  rmSync(root, {
    recursive: true,
    force: true,
    maxRetries: 10,
    retryDelay: 100,
  });
}

/**
 * A private home whose system data folder holds nothing: no browser or
 * installed Ferrowin of this machine can answer, only what a test registers.
 * `defer` registers its removal.
 */
export function isolatedHome(defer) {
  const h = privateHome();
  defer(() => h.cleanup());
  const system = join(h.root, "system");
  mkdirSync(join(system, "applications"), { recursive: true });
  // GTK still needs the machine's MIME database, icons, themes and schemas.
  for (const shared of ["mime", "icons", "themes", "glib-2.0", "fonts"]) {
    if (existsSync(`/usr/share/${shared}`))
      symlinkSync(`/usr/share/${shared}`, join(system, shared));
  }
  h.env.XDG_DATA_DIRS = system;
  h.system = system;
  return h;
}

/**
 * Runs the cleanups a test registers, last first, once it ends, so the next
 * test begins with nothing of it left. Returns the function that registers one.
 */
export function cleanupAfterEach() {
  let cleanups = [];
  async function cleanUp() {
    const pending = cleanups.reverse();
    cleanups = [];
    for (const clean of pending) await clean();
  }
  afterEach(cleanUp);
  after(cleanUp);
  return (clean) => cleanups.push(clean);
}

/** The lines a stand-in program logged to `file`; none before it wrote any. */
export function linesOf(file) {
  return existsSync(file) ? readFileSync(file, "utf8").trim().split("\n") : [];
}

/**
 * Makes a desktop entry that runs `command` with the address the default
 * http(s) handler of `h`.
 */
export function registerStandInBrowser(h, command) {
  const apps = join(h.env.XDG_DATA_HOME, "applications");
  mkdirSync(apps, { recursive: true });
  writeFileSync(
    join(apps, "stand-in-browser.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Stand-in browser",
      `Exec=${command} %u`,
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;",
      "",
    ].join("\n"),
  );
  for (const scheme of ["http", "https"]) {
    execFileSync(
      "xdg-mime",
      ["default", "stand-in-browser.desktop", `x-scheme-handler/${scheme}`],
      { env: h.env },
    );
  }
}

/**
 * Starts a process and offers promises of its end (rejected if it cannot
 * start): `exited` once it has ended, `ended` once its output is complete
 * too. A process's exit can be seen before the last of its output has been
 * read, and the processes it started keep its output open until they end.
 */
export function start(cmd, args, options = {}) {
  const child = spawn(cmd, args, {
    ...options,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (d) => (stdout += d));
  child.stderr.on("data", (d) => (stderr += d));
  const exited = new Promise((resolve, reject) => {
    child.on("error", reject);
    child.on("exit", (status, signal) => resolve({ status, signal }));
  });
  const ended = new Promise((resolve, reject) => {
    child.on("error", reject);
    child.on("close", (status, signal) =>
      resolve({ status, signal, stdout, stderr }),
    );
  });
  // Callers that never await the end must not see an unhandled start failure.
  exited.catch(() => {});
  ended.catch(() => {});
  return { child, exited, ended, output: () => ({ stdout, stderr }) };
}

/** Runs a process to its end; resolves with status, signal, stdout and stderr. */
export function runToEnd(cmd, args, options = {}, timeoutMs = 60_000) {
  const run = start(cmd, args, options);
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => {
      run.child.kill("SIGKILL");
      const { stdout, stderr } = run.output();
      reject(
        new Error(
          `${cmd} did not end within ${timeoutMs} ms\n${stdout}\n${stderr}`,
        ),
      );
    }, timeoutMs);
  });
  return Promise.race([run.ended, timeout]).finally(() => clearTimeout(timer));
}

/** Whether `port` can be listened on at 127.0.0.1 now. */
function canListen(port) {
  return new Promise((resolve) => {
    const server = createServer();
    server.on("error", () => resolve(false));
    server.listen(port, "127.0.0.1", () => server.close(() => resolve(true)));
  });
}

/**
 * A loopback port that is free now, for a program that has to be told its
 * port before it listens. It lies below the kernel's ephemeral range, which
 * every port-0 listener and outgoing connection of this machine draws from,
 * so none of those can take it before the program binds it.
 */
export async function freePort() {
  const [low] = readFileSync("/proc/sys/net/ipv4/ip_local_port_range", "utf8")
    .trim()
    .split(/\s+/)
    .map(Number);
  const first = 10_000;
  // A machine whose ephemeral range starts lower leaves no such ports; any
  // free one does there, as it would anywhere without this care.
  if (low > first + 1_000)
    for (let tries = 0; tries < 100; tries++) {
      const port = first + Math.floor(Math.random() * (low - first));
      if (await canListen(port)) return port;
    }
  return anyFreePort();
}

/** A loopback port the kernel hands out as free now. */
function anyFreePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/**
 * Whether process `pid` itself holds a socket listening on TCP `port`, so a
 * test talks to the program it started and not to another on that port.
 */
export function listensOn(pid, port) {
  const inodes = new Set();
  for (const table of ["/proc/net/tcp", "/proc/net/tcp6"]) {
    let text;
    try {
      text = readFileSync(table, "utf8");
    } catch {
      continue; // no IPv6
    }
    for (const line of text.trim().split("\n").slice(1)) {
      const fields = line.trim().split(/\s+/);
      const local = fields[1];
      // State 0A is LISTEN; the port is the hex after the address.
      if (
        fields[3] === "0A" &&
        parseInt(local.slice(local.indexOf(":") + 1), 16) === port
      )
        inodes.add(`socket:[${fields[9]}]`);
    }
  }
  if (!inodes.size) return false;
  let fds;
  try {
    fds = readdirSync(`/proc/${pid}/fd`);
  } catch {
    return false; // ended
  }
  return fds.some((fd) => {
    try {
      return inodes.has(readlinkSync(`/proc/${pid}/fd/${fd}`));
    } catch {
      return false;
    }
  });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(
  what,
  predicate,
  timeoutMs = 20_000,
  stepMs = 100,
) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(stepMs);
  }
}

/**
 * A page for FERROWIN_DEV_URL that tells the test what happens in it: once
 * loaded it posts to "/loaded", then runs `script`, which may `report(path,
 * value)` more. `reports(path)` lists the values posted to `path` so far, one
 * per post. `defer` registers the server's end.
 */
export async function reportingPage(defer, script = "") {
  const posted = new Map();
  const page = `<!doctype html><title>Ferrowin</title><p>reporting page</p><script>
    const report = (path, value) =>
      fetch(path, { method: "POST", body: JSON.stringify(value === undefined ? null : value) });
    addEventListener("load", async () => {
      await report("/loaded");
      ${script}
    });
  </script>`;
  const server = createHttpServer((req, res) => {
    if (req.method !== "POST") {
      res.writeHead(200, { "content-type": "text/html" });
      res.end(page);
      return;
    }
    let body = "";
    req.on("data", (d) => (body += d));
    req.on("end", () => {
      const list = posted.get(req.url) ?? [];
      list.push(JSON.parse(body || "null"));
      posted.set(req.url, list);
      res.writeHead(204);
      res.end();
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  defer(() => new Promise((resolve) => server.close(resolve)));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    reports: (path) => posted.get(path) ?? [],
  };
}

/**
 * The X id and size of the largest window that process `pid` shows on
 * screen, and `visible`, where on the screen the part a user sees is (null
 * until GTK says); null while it shows none. Only that process's windows are
 * looked at, so another test's window going away meanwhile changes nothing.
 */
export function shownWindowOf(pid) {
  const lines = execFileSync(
    "python3",
    [new URL("./x_windows.py", import.meta.url).pathname, "shown", String(pid)],
    { encoding: "utf8" },
  )
    .trim()
    .split("\n")
    .filter(Boolean);
  const windows = lines.map((line) => {
    const [id, width, height, visible] = line.split(" ");
    const [x, y, w, h] = visible.split(",").map(Number);
    return {
      id,
      width: Number(width),
      height: Number(height),
      visible: visible === "-" ? null : { x, y, width: w, height: h },
    };
  });
  // The main window, should GTK show a small helper window too.
  windows.sort((a, b) => b.width * b.height - a.width * a.height);
  return windows[0] ?? null;
}

/** Pids of the live processes whose parent is `pid`. */
export function childrenOf(pid) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (Number(fields[1]) === pid && fields[0] !== "Z")
        found.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

/**
 * WebKitWebDriver listening on a loopback port of its own; one that finds
 * its port taken meanwhile ends, and another is started on another port.
 */
async function listeningDriver(env) {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const driver = start(
      "WebKitWebDriver",
      [`--port=${port}`, "--host=127.0.0.1"],
      { env },
    );
    const listening = await waitFor("WebKitWebDriver to listen", () =>
      driver.child.exitCode !== null || driver.child.signalCode !== null
        ? "ended"
        : listensOn(driver.child.pid, port) && "listening",
    );
    if (listening === "listening") return { driver, port };
    await driver.ended;
    if (attempt === 3)
      throw new Error(
        `WebKitWebDriver ended without listening:\n${driver.output().stderr}`,
      );
  }
}

/** WebKitWebDriver on a free loopback port, with a tiny W3C client. */
export async function startDriver(env) {
  const { driver, port } = await listeningDriver(env);
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const response = await fetch(base + path, {
      method,
      headers: body ? { "content-type": "application/json" } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const json = await response.json().catch(() => ({}));
    if (!response.ok) {
      const error = new Error(
        `${method} ${path}: ${response.status} ${JSON.stringify(json)}`,
      );
      error.status = response.status;
      error.value = json.value;
      throw error;
    }
    return json.value;
  };
  await waitFor("WebKitWebDriver to answer", async () => {
    try {
      await call("GET", "/status");
      return true;
    } catch {
      return false;
    }
  });
  return {
    driver,
    call,
    async newSession(args = ["--automation"]) {
      const value = await call("POST", "/session", {
        capabilities: {
          alwaysMatch: {
            "webkitgtk:browserOptions": { binary: HOST_BIN, args },
          },
        },
      });
      return value.sessionId;
    },
    /** Ends the driver and any host it left running. */
    async stop() {
      for (const pid of childrenOf(driver.child.pid)) {
        try {
          process.kill(pid, "SIGKILL");
        } catch {
          // already gone
        }
      }
      driver.child.kill("SIGTERM");
      // Not its output's end: a browser the host started may hold that open.
      await driver.exited;
    },
  };
}

/**
 * The host started by WebKitWebDriver in `env`, and calls on its page;
 * `defer` registers the driver's end.
 */
export async function hostSession(env, defer) {
  const wd = await startDriver(env);
  defer(() => wd.stop());
  const id = await wd.newSession();
  const exec = (script, args = []) =>
    wd.call("POST", `/session/${id}/execute/sync`, { script, args });
  // The host's page, not a blank one before it, with the host's object.
  await waitFor("the host's page", () =>
    exec(
      "return document.readyState === 'complete' && !!window.__FERROWIN__;",
    ).catch(() => false),
  );
  const execAsync = (script, args = []) =>
    wd.call("POST", `/session/${id}/execute/async`, { script, args });
  const find = async (using, value) => {
    const element = await wd.call("POST", `/session/${id}/element`, {
      using,
      value,
    });
    return Object.values(element)[0];
  };
  const click = async (using, value) =>
    wd.call(
      "POST",
      `/session/${id}/element/${await find(using, value)}/click`,
      {},
    );
  return { wd, id, exec, execAsync, find, click };
}

export const SIGN_IN = "//a[normalize-space(.)='Sign in with Google']";

/** Waits for the sign-in screen; resolves with its button. */
export function signInButton(s) {
  return waitFor("the sign-in screen", async () => {
    try {
      return await s.find("xpath", SIGN_IN);
    } catch {
      return null;
    }
  });
}

/**
 * The X id of the main window of session `s`'s host, once it shows one.
 * Found by the host's pid rather than by walking the whole tree, which fails
 * when another test's window goes away mid-walk.
 */
export function mainWindowId(s) {
  return waitFor("the host's Ferrowin window", () => {
    for (const pid of childrenOf(s.wd.driver.child.pid)) {
      const shown = shownWindowOf(pid);
      if (shown && shown.width >= 400) return shown.id;
    }
    return null;
  });
}

/** The single-instance socket of a host whose XDG_RUNTIME_DIR is `env`'s. */
export function instanceSocket(env) {
  return join(env.XDG_RUNTIME_DIR, `${APP_ID.replaceAll(".", "_")}_si.sock`);
}
