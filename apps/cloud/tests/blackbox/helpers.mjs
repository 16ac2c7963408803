// Starts the real ferrowin-cloud on a free loopback port with a fresh database:
// a SQLite file, or a new database on the PostgreSQL cluster named by
// FERROWIN_TEST_POSTGRES (see with_postgres.mjs).
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createRequire } from "node:module";
import { createDatabase, psql } from "./pg_cluster.mjs";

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

export function tempDir() {
  return mkdtempSync(join(tmpdir(), "fw-cloud-bb-"));
}

export function run(args, { timeoutMs = 10000 } = {}) {
  return new Promise((resolve) => {
    const child = spawn(BIN, args, { stdio: ["ignore", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    const timer = setTimeout(() => child.kill("SIGKILL"), timeoutMs);
    child.on("exit", (code, signal) => {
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
  const child = spawn(BIN, full, { stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error("service did not start:\n" + log)),
      15000,
    );
    let listening = false;
    child.stderr.on("data", (d) => {
      log += d;
      // Only until the address is in: scanning the whole growing log on every
      // request's line would cost the timed client more than the service.
      if (listening) return;
      const m = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(log);
      if (m) {
        listening = true;
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`service exited with ${code}:\n${log}`));
    });
  });
  const base = `http://127.0.0.1:${port}`;
  const service = {
    base,
    port,
    db,
    child,
    log: () => log,
    // Runs SQL on the service's database behind its back; answers the output.
    sql(text) {
      if (db.startsWith("postgresql:")) return psql(db, text);
      return execFileSync("sqlite3", ["-cmd", ".timeout 10000", db, text], {
        encoding: "utf8",
      });
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((r) => child.on("exit", r));
        child.kill("SIGTERM");
        await exited;
      }
      rmSync(dir, { recursive: true, force: true });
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
  };
  return service;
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
  return { ws, frames, opened, closed };
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
