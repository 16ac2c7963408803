// `scripts/run` (what `make run` does after building) against the real service
// it starts, with a stand-in for the desktop app that records how it was opened.
// The stand-in and every file the script writes live in a temporary home.
import { spawn } from "node:child_process";
import { once } from "node:events";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { createConnection } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { serviceLog } from "../../apps/cloud/tests/blackbox/service_log.mjs";

const ROOT = new URL("../..", import.meta.url).pathname;
const SCRIPT = join(ROOT, "scripts/run");
const CLOUD_BIN =
  process.env.FERROWIN_CLOUD_BIN ??
  join(ROOT, "build/apps/cloud/ferrowin-cloud");
// A hang guard only: every wait below is on a process event, never on a clock.
const HANG = { timeout: 120_000 };

let home;
before(() => {
  home = mkdtempSync(join(tmpdir(), "fw-run-"));
});
after(() => rmSync(home, { recursive: true, force: true }));

// A fresh folder of the temporary home with a stand-in app in it: it writes its
// service address, its arguments and the status of GET /api/me to opened.json.
function standIn(name) {
  const dir = join(home, name);
  const app = join(dir, "ferrowin");
  const record = join(dir, "opened.json");
  mkdirSync(dir);
  writeFileSync(
    app,
    `#!/bin/sh
status=$(curl -s -o /dev/null -w '%{http_code}' "$FERROWIN_CLOUD_URL/api/me")
printf '{"url":"%s","status":"%s","args":"%s"}\\n' "$FERROWIN_CLOUD_URL" "$status" "$*" > "${record}"
`,
    { mode: 0o755 },
  );
  return { dir, app, record };
}

// Runs scripts/run with a display named (so it goes on to open the app), the
// stand-in as the app and everything it writes below dir; resolves once the
// script and every process holding its output have ended.
async function runScript({ dir, app }, listen, args = []) {
  const env = {
    PATH: process.env.PATH,
    HOME: dir,
    XDG_DATA_HOME: join(dir, "data"),
    XDG_CONFIG_HOME: join(dir, "config"),
    DISPLAY: ":ferrowin-test",
    FERROWIN_LISTEN: listen,
    FERROWIN_DB: join(dir, "cloud.sqlite"),
    FERROWIN_CLOUD_BIN: CLOUD_BIN,
    FERROWIN_HOST_BIN: app,
  };
  const child = spawn(SCRIPT, args, {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  const [code] = await once(child, "close");
  return { code, output };
}

// The real service on a free port, as another checkout's `make run` or the
// installed one would be; resolves once it has said where it listens.
async function startOtherService(dir) {
  const child = spawn(
    CLOUD_BIN,
    ["--listen", "127.0.0.1:0", "--db", join(dir, "other.sqlite"), "--demo"],
    { stdio: ["ignore", "ignore", "pipe"] },
  );
  const port = await serviceLog(child, "the other service").port;
  return {
    port,
    pid: child.pid,
    // As the system names the process (its file name, cut to 15 characters),
    // whatever FERROWIN_CLOUD_BIN is called.
    name: readFileSync(`/proc/${child.pid}/comm`, "utf8").trim(),
    async stop() {
      child.kill("SIGTERM");
      await once(child, "exit");
    },
  };
}

// A plain HTTP server of this process that answers 401 to everything, as any
// service behind a sign-in would.
async function startPlainServer() {
  const server = createHttpServer((_, res) => {
    res.writeHead(401, { "content-type": "application/json" });
    res.end('{"error":"Sign in first."}');
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  return {
    port: server.address().port,
    pid: process.pid,
    name: "node",
    async stop() {
      server.closeAllConnections();
      server.close();
      await once(server, "close");
    },
  };
}

function refusesConnections(port) {
  return new Promise((resolve) => {
    const socket = createConnection({ host: "127.0.0.1", port });
    socket.on("connect", () => {
      socket.destroy();
      resolve(false);
    });
    socket.on("error", () => resolve(true));
  });
}

describe("scripts/run", () => {
  it(
    "opens the app against the service it started, and stops that service after",
    HANG,
    async () => {
      const app = standIn("free-port");
      const { code, output } = await runScript(app, "127.0.0.1:0", [
        "--page",
        "week",
      ]);
      assert.equal(code, 0, output);
      const opened = JSON.parse(readFileSync(app.record, "utf8"));
      const m = /^http:\/\/127\.0\.0\.1:(\d+)$/.exec(opened.url);
      assert.ok(m, `app address ${opened.url}`);
      const port = Number(m[1]);
      assert.notEqual(port, 0);
      assert.match(
        output,
        new RegExp(`listening on http://127\\.0\\.0\\.1:${port}\\b`),
      );
      assert.equal(opened.status, "401", "the service answers /api/me");
      assert.equal(opened.args, "--page week");
      // The script has ended and its service with it: the port is closed again.
      assert.ok(await refusesConnections(port), `port ${port} still open`);
    },
  );

  for (const [label, start] of [
    ["another ferrowin-cloud", () => startOtherService(home)],
    ["a server that answers 401 to anything", startPlainServer],
  ]) {
    it(
      `stops with the port and its holder named when ${label} holds the port`,
      HANG,
      async () => {
        const holder = await start();
        try {
          const app = standIn(`taken-${holder.name}`);
          const { code, output } = await runScript(
            app,
            `127.0.0.1:${holder.port}`,
          );
          assert.notEqual(code, 0, output);
          assert.match(output, new RegExp(`port ${holder.port} is taken`));
          assert.match(
            output,
            new RegExp(`by ${holder.name} \\(pid ${holder.pid}\\)`),
          );
          assert.match(output, /FERROWIN_LISTEN=/);
          assert.equal(existsSync(app.record), false, "the app was opened");
          // Not even registered as the ferrowin:// handler.
          assert.equal(existsSync(join(app.dir, "data/applications")), false);
        } finally {
          await holder.stop();
        }
      },
    );
  }
});
