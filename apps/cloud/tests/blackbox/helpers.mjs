// Starts the real ferrowin-cloud on a free loopback port with a fresh database:
// a SQLite file, or a new database on the PostgreSQL cluster named by
// FERROWIN_TEST_POSTGRES (see with_postgres.mjs).
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createRequire } from "node:module";
import { createDatabase, psql } from "./pg_cluster.mjs";
import { serviceLog } from "./service_log.mjs";

const require = createRequire(
  new URL("../../../../web/package.json", import.meta.url),
);
export const WebSocket = require("ws");

export const BIN =
  process.env.FERROWIN_CLOUD_BIN ??
  new URL("../../../../build/apps/cloud/ferrowin-cloud", import.meta.url)
    .pathname;

// The cluster the suite runs against, or undefined for SQLite.
export const POSTGRES = process.env.FERROWIN_TEST_POSTGRES || undefined;

// A fresh database for one service: its --db value.
export function freshDatabase(dir) {
  return POSTGRES ? createDatabase(POSTGRES) : join(dir, "cloud.sqlite");
}

// Everything a test file made in the temporary folder goes when its process
// ends, however it ends its tests; so do the services it left running.
const made = new Set();
const running = new Set();
process.on("exit", () => {
  for (const child of running) child.kill("SIGKILL");
  for (const dir of made) rmSync(dir, { recursive: true, force: true });
});

export function tempDir() {
  const dir = mkdtempSync(join(tmpdir(), "fw-cloud-bb-"));
  made.add(dir);
  return dir;
}

export function removeDir(dir) {
  rmSync(dir, { recursive: true, force: true });
  made.delete(dir);
}

// Keeps a child process in the list killed at exit until it has exited.
export function tracked(child) {
  running.add(child);
  child.on("exit", () => running.delete(child));
  return child;
}

// A pause for pacing a loop that asks again; never a wait for something to happen.
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Resolves with the first truthy value of `check`, asked again and again. Tests
// wait on a condition, never for a time; the long guard only turns a hang into
// a failure that says what never happened.
export async function waitFor(check, what = "the condition") {
  const guard = Date.now() + 60_000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > guard) throw new Error(`gave up waiting for ${what}`);
    await sleep(10);
  }
}

// Whether a promise has settled, read without waiting for it.
export function settled(promise) {
  const flag = { done: false };
  promise.then(
    () => (flag.done = true),
    () => (flag.done = true),
  );
  return flag;
}

// Runs the service's command line to its end. Answers once its output is all
// read ('close', not 'exit': the pipes may still hold the last lines then). The
// kill only turns a hang into a failure; a run that opens and migrates a
// database takes seconds on a loaded machine.
export function run(args, { timeoutMs = 60_000 } = {}) {
  return new Promise((resolve) => {
    const child = tracked(spawn(BIN, args, { stdio: ["ignore", "pipe", "pipe"] }));
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    const timer = setTimeout(() => child.kill("SIGKILL"), timeoutMs);
    child.on("close", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr });
    });
  });
}

export async function startService({
  args = [],
  demo = true,
  hooks = true,
  db: shared,
} = {}) {
  const dir = tempDir();
  const db = shared ?? freshDatabase(dir);
  const full = ["--listen", "127.0.0.1:0", "--db", db, ...args];
  if (demo) full.push("--demo");
  if (hooks) full.push("--test-hooks");
  const child = tracked(spawn(BIN, full, { stdio: ["ignore", "ignore", "pipe"] }));
  // Once the process has gone and its log is read to the end.
  const closed = new Promise((resolve) => child.on("close", resolve));
  const stderr = serviceLog(child);
  const port = await stderr.port;
  const base = `http://127.0.0.1:${port}`;
  let users = 0;
  const service = {
    base,
    port,
    db,
    child,
    log: stderr.text,
    // Waits until the log has a line matching `pattern`: it is written when a
    // request is answered, and reaches this process some time after the reply.
    logged: (pattern, what = String(pattern)) =>
      waitFor(() => pattern.test(stderr.text()), `the log to show ${what}`),
    // Runs SQL on the service's database behind its back; answers the output.
    sql(text) {
      if (db.startsWith("postgresql:")) return psql(db, text);
      return execFileSync("sqlite3", ["-cmd", ".timeout 10000", db, text], {
        encoding: "utf8",
      });
    },
    // Stops the service and reads its log to the end.
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await closed;
      removeDir(dir);
    },
    async call(method, path, { token, body, headers = {}, raw = false } = {}) {
      const h = { ...headers };
      if (token) h.authorization = `Bearer ${token}`;
      let payload = body;
      if (body !== undefined && typeof body !== "string") {
        payload = JSON.stringify(body);
        h["content-type"] = "application/json";
      }
      const res = await fetch(base + path, {
        method,
        headers: h,
        body: payload,
        redirect: "manual",
      });
      const text = await res.text();
      let json = null;
      try {
        json = JSON.parse(text);
      } catch {
        /* not JSON */
      }
      return raw
        ? { res, text, json }
        : { status: res.status, json, headers: res.headers, text };
    },
    async hook(path, body = {}) {
      const r = await service.call("POST", "/_local/" + path, { body });
      if (r.status !== 200)
        throw new Error(`hook ${path} failed: ${r.status} ${r.text}`);
      return r.json;
    },
    async session(email) {
      return (await service.hook("session", { email })).token;
    },
    // A user of its own for one test, so that no notice of another test's
    // changes can reach its sockets: {email, token, userId}.
    async newUser(name = "someone") {
      const email = `${name}.${++users}@example.org`;
      const { token, userId } = await service.hook("session", { email });
      return { email, token, userId };
    },
    // Holds the next request matching `rule` ({method, path}) where its handler
    // would run, until releaseHeld(); `send` makes that request. Resolves once
    // it is held with {answer, answered}: its answer to come, and a flag set
    // when it is in.
    async sendHeld(rule, send) {
      await service.hook("faults", { ...rule, hold: true });
      const before = (await service.call("GET", "/_local/holds")).json.released;
      const answer = send();
      const answered = settled(answer);
      await waitFor(async () => {
        const holds = (await service.call("GET", "/_local/holds")).json;
        if (holds.held.length > 0) return true;
        if (answered.done || holds.released > before) {
          throw new Error(`${rule.method} ${rule.path} was answered without being held`);
        }
        return false;
      }, `${rule.method} ${rule.path} to be held`);
      return { answer, answered };
    },
    async releaseHeld() {
      const r = await service.call("POST", "/_local/holds/release");
      assert.equal(r.status, 200, r.text);
      return r.json.releasedNow;
    },
    // Live-sync notices: counted per user, and held until released (see
    // /_local/notices). noticesOf answers how many were reported for a user.
    async notices() {
      return (await service.call("GET", "/_local/notices")).json;
    },
    async noticesOf(userId) {
      return (await service.notices()).changed[userId] ?? 0;
    },
    async holdNotices() {
      assert.equal((await service.call("POST", "/_local/notices/hold")).status, 200);
    },
    async releaseNotices() {
      assert.equal((await service.call("POST", "/_local/notices/release")).status, 200);
    },
  };
  return service;
}

// A service of its own with the demo data seeded at `now` and Alex signed in:
// {svc, ids, alex}. `args` go to the service. Stops the service if the set-up
// fails, as no after() hook would know of it.
export async function startDemo({ now = "2026-03-04T12:00:00Z", args = [] } = {}) {
  const svc = await startService({ demo: false, args });
  try {
    await svc.hook("clock", { now });
    const ids = await svc.hook("seed", { fixture: "demo" });
    const alex = await svc.session("alex.morgan@example.com");
    return { svc, ids, alex };
  } catch (e) {
    await svc.stop();
    throw e;
  }
}

// A socket that records every frame; `next` waits for the next one.
export function openSocket(base, token, headers = undefined) {
  const url =
    base.replace("http:", "ws:") +
    "/api/ws" +
    (token ? `?token=${encodeURIComponent(token)}` : "");
  const ws = new WebSocket(url, headers ? { headers } : undefined);
  const frames = [];
  const closed = new Promise((resolve) =>
    ws.on("close", (code) => resolve(code)),
  );
  const opened = new Promise((resolve, reject) => {
    ws.on("open", resolve);
    ws.on("unexpected-response", (_req, res) =>
      reject(Object.assign(new Error("refused"), { status: res.statusCode })),
    );
    ws.on("error", reject);
  });
  ws.on("message", (data) => frames.push(JSON.parse(String(data))));
  // Resolves when the service answers a ping: it had not closed the socket
  // before it read the ping. Rejects if the socket closes first.
  const answers = () =>
    new Promise((resolve, reject) => {
      const gone = () => reject(new Error("the socket was closed"));
      ws.once("close", gone);
      ws.once("pong", () => {
        ws.off("close", gone);
        resolve();
      });
      ws.ping();
    });
  return { ws, frames, opened, closed, answers };
}

