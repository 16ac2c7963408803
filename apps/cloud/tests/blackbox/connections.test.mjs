// Connection floods: a full descriptor table must not spin the accept loop, and
// the connection caps turn extra sockets away while the others are served.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { connect } from "node:net";
import { join } from "node:path";
import { BIN, removeDir, sleep, tempDir, tracked, waitFor } from "./helpers.mjs";
import { serviceLog } from "./service_log.mjs";

// Starts the service through a shell that lowers the descriptor limit first.
async function startLimited(nofile, extra = []) {
  const dir = tempDir();
  const args = ["--listen", "127.0.0.1:0", "--db", join(dir, "cloud.sqlite"), ...extra];
  const quoted = [BIN, ...args].map((a) => `'${a}'`).join(" ");
  const child = tracked(
    spawn("sh", ["-c", `ulimit -n ${nofile} && exec ${quoted}`], { stdio: ["ignore", "ignore", "pipe"] }),
  );
  const closed = new Promise((resolve) => child.on("close", resolve));
  const stderr = serviceLog(child, "the limited service");
  const port = await stderr.port;
  return {
    port,
    pid: child.pid,
    log: stderr.text,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await closed;
      removeDir(dir);
    },
  };
}

function cpuTicks(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return Number(fields[11]) + Number(fields[12]); // utime + stime
}

async function openIdle(port, n) {
  const sockets = [];
  for (let i = 0; i < n; i += 1) {
    const s = connect(port, "127.0.0.1");
    s.on("error", () => {});
    sockets.push(s);
  }
  await Promise.all(sockets.map((s) => new Promise((r) => (s.connecting ? s.once("connect", r).once("error", r) : r()))));
  return sockets;
}

// Connections that have each had a request answered, and stay open after it:
// every one of them was admitted and is counted.
async function openAdmitted(port, n) {
  const one = () =>
    new Promise((resolve, reject) => {
      const s = connect(port, "127.0.0.1", () =>
        s.write("GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
      );
      let head = "";
      s.on("data", (d) => {
        head += d;
        if (head.includes("\r\n\r\n")) resolve({ socket: s, status: Number(head.split(" ")[1]) });
      });
      s.on("error", reject);
      s.on("close", () => reject(new Error("closed before an answer")));
    });
  const open = await Promise.all(Array.from({ length: n }, one));
  assert.deepEqual(
    open.map((o) => o.status),
    Array(n).fill(401),
  );
  return open.map((o) => o.socket);
}

function openDescriptors(pid) {
  return readdirSync(`/proc/${pid}/fd`).length;
}

// 0 when the connection was closed without an answer. The abort only ends an
// attempt that waits unaccepted in the queue, to be tried again.
async function status(port) {
  try {
    const r = await fetch(`http://127.0.0.1:${port}/api/me`, { signal: AbortSignal.timeout(3000) });
    return r.status;
  } catch {
    return 0;
  }
}

test("a full descriptor table backs off instead of spinning, and recovers", async () => {
  const svc = await startLimited(64, ["--max-connections", "10000", "--max-connections-per-peer", "10000"]);
  try {
    const idle = await openIdle(svc.port, 120);
    // More are waiting than it has descriptors for: once the table is full,
    // every accept fails.
    await waitFor(() => openDescriptors(svc.pid) >= 64, "the descriptor table to fill");
    // A spinning accept loop burns whatever CPU it gets (on a busy machine that
    // can be a tenth of a core); backing off leaves the process nearly idle,
    // however slow the machine: a few wake-ups a second cost next to nothing.
    const before = cpuTicks(svc.pid);
    await sleep(2000); // the span measured, not a wait for anything
    const used = cpuTicks(svc.pid) - before; // clock ticks, 100 a second
    assert.ok(used < 6, `the service used ${used} ticks of CPU in two idle seconds`);
    for (const s of idle) s.destroy();
    // Accepting again once descriptors are free, at its next try.
    await waitFor(async () => (await status(svc.port)) === 401, "the service to answer again");
  } finally {
    await svc.stop();
  }
});

test("connections over the cap are turned away while the rest are served", async () => {
  const svc = await startLimited(1024, ["--max-connections", "40", "--max-connections-per-peer", "30"]);
  try {
    const idle = await openAdmitted(svc.port, 30);
    // This peer (loopback) is at its cap: a new connection is answered 503 or closed.
    assert.ok([0, 503].includes(await status(svc.port)));
    idle.pop().destroy();
    // Its place is given back once the service has seen it close.
    await waitFor(async () => {
      const s = await status(svc.port);
      assert.ok([0, 503, 401].includes(s), `answered ${s}`);
      return s === 401;
    }, "a place to be given back");
    for (const s of idle) s.destroy();
  } finally {
    await svc.stop();
  }
});
