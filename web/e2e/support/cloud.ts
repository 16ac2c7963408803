// Starts a real ferrowin-cloud for a test file: a free loopback port, a fresh
// database in a temporary folder, the demo data and the test surface, and the
// built client served from the same origin (so the page and the API share it).
// FERROWIN_CLOUD_BIN names the binary; FERROWIN_WEB_ROOT may point at another
// build of the client than web/dist.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach } from "vitest";
import { steadyClock } from "./clock";
import { DIST_DIR } from "./static-server";

export interface Cloud {
  /** The service's origin, e.g. http://127.0.0.1:41234. */
  readonly url: string;
  /** Calls the test surface (paths under /_local/) and returns the parsed answer. */
  hook<T = unknown>(path: string, body?: unknown, method?: string): Promise<T>;
  /** Kills the process (as a crash would); the database stays. */
  kill(): Promise<void>;
  /** Starts it again on the same port and database. */
  restart(): Promise<void>;
  /** Stops it and removes its database. */
  stop(): Promise<void>;
}

function cloudBinary(): string {
  const bin = process.env.FERROWIN_CLOUD_BIN;
  if (!bin) throw new Error("FERROWIN_CLOUD_BIN is not set: point it at the built ferrowin-cloud");
  return bin;
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function waitUntilAnswering(url: string, child: ChildProcess, log: string[]): Promise<void> {
  const deadline = Date.now() + 20_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) {
      throw new Error(`ferrowin-cloud exited with ${child.exitCode}:\n${log.join("")}`);
    }
    try {
      await fetch(`${url}/api/me`);
      return; // any status, 401 included, means it is serving
    } catch {
      await sleep(50);
    }
  }
  throw new Error(`ferrowin-cloud did not answer within 20 s:\n${log.join("")}`);
}

function waitForExit(child: ChildProcess, signal: NodeJS.Signals): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const force = setTimeout(() => child.kill("SIGKILL"), 3_000);
    child.once("exit", () => {
      clearTimeout(force);
      resolve();
    });
    child.kill(signal);
  });
}

export async function startCloud(options: { webRoot?: string | null } = {}): Promise<Cloud> {
  const dir = mkdtempSync(join(tmpdir(), "ferrowin-e2e-"));
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  const webRoot =
    options.webRoot === undefined ? (process.env.FERROWIN_WEB_ROOT ?? DIST_DIR) : options.webRoot;
  const args = [
    "--listen",
    `127.0.0.1:${port}`,
    "--db",
    join(dir, "cloud.sqlite"),
    "--demo",
    "--test-hooks",
  ];
  if (webRoot) args.push("--web-root", webRoot);
  const log: string[] = [];
  let child: ChildProcess;

  const launch = async () => {
    child = spawn(cloudBinary(), args, { stdio: ["ignore", "pipe", "pipe"] });
    child.stdout?.on("data", (d: Buffer) => log.push(d.toString()));
    child.stderr?.on("data", (d: Buffer) => log.push(d.toString()));
    await waitUntilAnswering(url, child, log);
  };
  await launch();

  return {
    url,
    async hook<T>(path: string, body?: unknown, method = body === undefined ? "GET" : "POST") {
      const reply = await fetch(`${url}/_local/${path.replace(/^\//, "")}`, {
        method,
        headers: body === undefined ? {} : { "content-type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await reply.text();
      if (!reply.ok) throw new Error(`/_local/${path} answered ${reply.status}: ${text}`);
      return (text ? JSON.parse(text) : {}) as T;
    },
    kill: () => waitForExit(child, "SIGKILL"),
    restart: launch,
    async stop() {
      await waitForExit(child, "SIGTERM");
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** The demo fixture's signed-in user. */
export const DEMO_EMAIL = "alex.morgan@example.com";

/**
 * One service for the calling test file, reseeded with the demo fixture before
 * each test. The returned handle forwards to the running service, so it can be
 * taken at module load before the service exists.
 */
export function demoCloudForFile(): Cloud {
  let cloud: Cloud | undefined;
  beforeAll(async () => {
    cloud = await startCloud();
  });
  afterAll(async () => {
    await cloud?.stop();
  });
  beforeEach(async () => {
    // The demo week is laid out around the service's "now".
    if (steadyClock.pinned) {
      await cloud?.hook("clock", { now: steadyClock.now().getTime(), frozen: false });
    }
    await cloud?.hook("seed", { fixture: "demo" });
  });
  return new Proxy({} as Cloud, {
    get(_target, key) {
      if (!cloud) throw new Error("the cloud service is not started yet");
      const value: unknown = Reflect.get(cloud, key);
      return typeof value === "function" ? value.bind(cloud) : value;
    },
  });
}
