// Starts a real ferrowin-cloud for a test file: a free loopback port, a fresh
// database in a temporary folder, the demo data and the test surface, and the
// built client served from the same origin (so the page and the API share it).
// FERROWIN_CLOUD_BIN names the binary; FERROWIN_WEB_ROOT may point at another
// build of the client than web/dist.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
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

const LISTENING = /ferrowin-cloud: listening on http:\/\/127\.0\.0\.1:(\d+)/;

/**
 * Resolves with the port the child announces once it serves (it binds before it
 * says so); fails when it exits first. Only a hang guard is timed.
 */
function announcedPort(child: ChildProcess, log: string[]): Promise<number> {
  return new Promise((resolve, reject) => {
    const done = (settle: () => void) => {
      clearTimeout(guard);
      child.stderr?.off("data", onData);
      child.off("exit", onExit);
      settle();
    };
    const onData = () => {
      const found = LISTENING.exec(log.join(""));
      if (found) done(() => resolve(Number(found[1])));
    };
    const onExit = (code: number | null, signal: NodeJS.Signals | null) =>
      done(() =>
        reject(new Error(`ferrowin-cloud exited with ${code ?? signal}:\n${log.join("")}`)),
      );
    const guard = setTimeout(
      () =>
        done(() => reject(new Error(`ferrowin-cloud did not start within 60 s:\n${log.join("")}`))),
      60_000,
    );
    child.stderr?.on("data", onData);
    child.once("exit", onExit);
  });
}

/** Signals the child and resolves once it is gone; SIGKILL if SIGTERM is not heeded. */
function waitForExit(child: ChildProcess, signal: NodeJS.Signals): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const force = setTimeout(() => child.kill("SIGKILL"), 10_000);
    child.once("exit", () => {
      clearTimeout(force);
      resolve();
    });
    child.kill(signal);
  });
}

export async function startCloud(
  options: { webRoot?: string | null; args?: readonly string[] } = {},
): Promise<Cloud> {
  const dir = mkdtempSync(join(tmpdir(), "ferrowin-e2e-"));
  const webRoot =
    options.webRoot === undefined ? (process.env.FERROWIN_WEB_ROOT ?? DIST_DIR) : options.webRoot;
  const args = (port: number) => {
    const list = ["--listen", `127.0.0.1:${port}`, "--db", join(dir, "cloud.sqlite")];
    list.push("--demo", "--test-hooks");
    if (webRoot) list.push("--web-root", webRoot);
    list.push(...(options.args ?? []));
    return list;
  };
  const log: string[] = [];
  let child: ChildProcess;

  // The first start takes whatever port the system gives the service itself
  // (a port picked here and bound there could be taken in between); a restart
  // asks for that port again, since the pages keep the origin.
  const launch = async (port: number) => {
    log.length = 0;
    child = spawn(cloudBinary(), args(port), { stdio: ["ignore", "pipe", "pipe"] });
    child.stdout?.on("data", (d: Buffer) => log.push(d.toString()));
    child.stderr?.on("data", (d: Buffer) => log.push(d.toString()));
    try {
      return await announcedPort(child, log);
    } catch (error) {
      await waitForExit(child, "SIGKILL");
      throw error;
    }
  };
  let port: number;
  try {
    port = await launch(0);
  } catch (error) {
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }
  const url = `http://127.0.0.1:${port}`;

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
    async restart() {
      await launch(port);
    },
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
export function demoCloudForFile(args: readonly string[] = []): Cloud {
  let cloud: Cloud | undefined;
  beforeAll(async () => {
    cloud = await startCloud({ args });
  });
  afterAll(async () => {
    await cloud?.stop();
  });
  beforeEach(async () => {
    // The demo week is laid out around the service's "now"; set every time, so
    // a clock an earlier test moved never carries over.
    await cloud?.hook("clock", { now: steadyClock.now().getTime(), frozen: false });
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
