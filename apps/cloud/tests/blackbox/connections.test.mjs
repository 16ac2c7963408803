// Connection floods: a full descriptor table must not spin the accept loop, and
// the connection caps turn extra sockets away while the others are served.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFileSync, rmSync } from "node:fs";
import { connect } from "node:net";
import { join } from "node:path";
import { BIN, sleep, tempDir } from "./helpers.mjs";

// Starts the service through a shell that lowers the descriptor limit first.
async function startLimited(nofile, extra = []) {
  const dir = tempDir();
  const args = ["--listen", "127.0.0.1:0", "--db", join(dir, "cloud.sqlite"), ...extra];
  const quoted = [BIN, ...args].map((a) => `'${a}'`).join(" ");
  const child = spawn("sh", ["-c", `ulimit -n ${nofile} && exec ${quoted}`], { stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  const port = await new Promise((resolve, reject) => {
    child.stderr.on("data", (d) => {
      log += d;
      const m = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(log);
      if (m) resolve(Number(m[1]));
    });
    child.on("exit", (code) => reject(new Error(`exited ${code}: ${log}`)));
  });
  return {
    port,
    pid: child.pid,
    log: () => log,
    async stop() {
      const exited = new Promise((r) => child.on("exit", r));
      child.kill("SIGTERM");
      await exited;
      rmSync(dir, { recursive: true, force: true });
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
    await sleep(200);
    // A spinning accept loop burns whatever CPU it gets (on a busy machine that
    // can be a tenth of a core); backing off leaves the process nearly idle.
    const before = cpuTicks(svc.pid);
    await sleep(2000);
    const used = cpuTicks(svc.pid) - before; // clock ticks, 100 a second
    assert.ok(used < 6, `the service used ${used} ticks of CPU in two idle seconds`);
    for (const s of idle) s.destroy();
    await sleep(1500);
    assert.equal(await status(svc.port), 401);
  } finally {
    await svc.stop();
  }
});

test("connections over the cap are turned away while the rest are served", async () => {
  const svc = await startLimited(1024, ["--max-connections", "40", "--max-connections-per-peer", "30"]);
  try {
    const idle = await openIdle(svc.port, 30);
    await sleep(200);
    // This peer (loopback) is at its cap: a new connection is answered 503 or closed.
    assert.ok([0, 503].includes(await status(svc.port)));
    idle.pop().destroy();
    await sleep(200);
    assert.equal(await status(svc.port), 401);
    for (const s of idle) s.destroy();
  } finally {
    await svc.stop();
  }
});
