// Shared helpers for the host's integration tests: private per-test folders,
// launching the real host, and a minimal W3C WebDriver client over fetch.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const HOST_BIN = process.env.FERROWIN_HOST_BIN;
if (!HOST_BIN)
  throw new Error("FERROWIN_HOST_BIN must name the host executable");

export const APP_ID = "me.sorrelquint.ferrowin";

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
    cleanup: () => rmSync(root, { recursive: true, force: true }),
  };
}

/** Starts a process and offers a promise of its end (rejected if it cannot start). */
export function start(cmd, args, options = {}) {
  const child = spawn(cmd, args, {
    ...options,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (d) => (stdout += d));
  child.stderr.on("data", (d) => (stderr += d));
  const ended = new Promise((resolve, reject) => {
    child.on("error", reject);
    child.on("exit", (status, signal) =>
      resolve({ status, signal, stdout, stderr }),
    );
  });
  // Callers that never await the end must not see an unhandled start failure.
  ended.catch(() => {});
  return { child, ended, output: () => ({ stdout, stderr }) };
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

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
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

/** WebKitWebDriver on a free loopback port, with a tiny W3C client. */
export async function startDriver(env) {
  const port = await freePort();
  const driver = start(
    "WebKitWebDriver",
    [`--port=${port}`, "--host=127.0.0.1"],
    { env },
  );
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
  await waitFor("WebKitWebDriver to listen", async () => {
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
      await driver.ended;
    },
  };
}
