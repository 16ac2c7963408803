// The host against hostile input from outside, under Xvfb: raw channel messages,
// command names and arguments, links with invalid UTF-8, special files at the
// window-state path, idle peers on the instance socket, and diagnostic launches
// beside a running instance.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  readFileSync,
  symlinkSync,
  truncateSync,
  writeFileSync,
} from "node:fs";
import { connect } from "node:net";
import { dirname, join } from "node:path";
import { describe, it } from "node:test";
import {
  APP_ID,
  HOST_BIN,
  ON_WAYLAND,
  childrenOf,
  cleanupAfterEach,
  instanceSocket,
  privateHome,
  reportingPage,
  runToEnd,
  shownWindowOf,
  start,
  startDriver,
  waitFor,
} from "./harness.mjs";
import { inPage, invoke, pageSession } from "./services_support.mjs";

// Each test ends what it started before the next one begins.
const defer = cleanupAfterEach();

function home() {
  const h = privateHome();
  defer(() => h.cleanup());
  return h;
}

/**
 * Starts the host and waits until its shell is being built. The wait is
 * only a guard against a host that never gets there, so it is generous.
 */
async function running(h, args = [], timeoutMs = 30_000) {
  const app = start(HOST_BIN, args, { env: h.env });
  defer(() => app.child.kill("SIGKILL"));
  await waitFor(
    "the shell to start",
    () => existsSync(join(h.env.XDG_DATA_HOME, APP_ID)),
    timeoutMs,
  );
  return app;
}

/**
 * Ends a host with SIGTERM and resolves with its end, failing past
 * `timeoutMs`: a guard against a host that never ends, so it is generous.
 */
async function stop(app, timeoutMs = 30_000) {
  app.child.kill("SIGTERM");
  let timer;
  const ended = await Promise.race([
    app.ended,
    new Promise((resolve) => (timer = setTimeout(resolve, timeoutMs, null))),
  ]).finally(() => clearTimeout(timer));
  assert.ok(ended, `the host did not end within ${timeoutMs} ms of SIGTERM`);
  return ended;
}

describe("host hardening", () => {
  it("refuses hostile channel messages with the channel's error and keeps serving", async () => {
    const h = home();
    // A fixed position: these checks are about the channel, not GeoClue.
    const wd = await startDriver({
      ...h.env,
      FERROWIN_TEST_POSITION: "35.6812,139.7671",
    });
    defer(() => wd.stop());
    const session = await pageSession(wd, HOST_BIN);

    // About 120 KB nested 60,000 deep, sent past invoke straight to the channel.
    const nested = await inPage(
      wd,
      session,
      `const depth = 60000;
      const text =
        '{"cmd":"get_current_position","args":{"a":' + "[".repeat(depth) + "]".repeat(depth) + "}}";
      try {
        await window.webkit.messageHandlers.ferrowin.postMessage(text);
        return "answered";
      } catch (error) {
        return error.message;
      }`,
    );
    assert.deepEqual(nested, {
      ok: true,
      value: "invalid command message: nested deeper than 128 levels",
    });

    // A NUL in a name stays in the refusal; arguments of any type reach a command
    // that ignores them.
    assert.deepEqual(await invoke(wd, session, "get_current\u0000position"), {
      ok: false,
      error: "Command get_current\u0000position not found",
    });
    assert.deepEqual(await invoke(wd, session, "back\\slash\\0"), {
      ok: false,
      error: "Command back\\slash\\0 not found",
    });
    for (const args of [[1, 2], "text", 7]) {
      assert.deepEqual(
        await invoke(wd, session, "get_current_position", args),
        {
          ok: true,
          value: { lat: 35.6812, lng: 139.7671 },
        },
      );
    }
    const refused = await invoke(wd, session, "send_native_notification", [
      "Leave now",
      "",
    ]);
    assert.deepEqual(refused, {
      ok: false,
      error:
        "invalid args `title` for command `send_native_notification`: command " +
        "send_native_notification missing required key title",
    });
    assert.equal(
      childrenOf(wd.driver.child.pid).length,
      1,
      "the host still runs",
    );
  });

  it("starts from a link with invalid UTF-8 and keeps running", async () => {
    const h = home();
    // The page asks for the start links as soon as it runs, and says what it got.
    const page = await reportingPage(
      (stop) => defer(stop),
      `report("/links", await window.__FERROWIN__.deepLink.getCurrent());`,
    );
    // node cannot pass bytes that are not UTF-8 as an argument; the shell can.
    const app = start(
      "/bin/sh",
      ["-c", 'exec "$0" "$(printf "ferrowin://auth?code=\\377")"', HOST_BIN],
      { env: { ...h.env, FERROWIN_DEV_URL: page.url } },
    );
    defer(() => app.child.kill("SIGKILL"));
    const [links] = await waitFor("the page to get the start links", () => {
      assert.equal(app.child.exitCode, null, app.output().stderr);
      return page.reports("/links").length && page.reports("/links");
    });
    assert.deepEqual(links, ["ferrowin://auth?code=\uFFFD"]);
    assert.equal(app.child.exitCode, null, app.output().stderr);
    const ended = await stop(app);
    assert.equal(ended.status, 0, ended.stderr);
  });

  it("starts in bounded time whatever sits at the window-state path", async () => {
    const cases = {
      directory: (file) => mkdirSync(file),
      fifo: (file) => execFileSync("mkfifo", [file]),
      "link to /dev/zero": (file) => symlinkSync("/dev/zero", file),
      "512 MiB file": (file) => {
        writeFileSync(file, "{}");
        truncateSync(file, 512 * 1024 * 1024);
      },
    };
    for (const [name, make] of Object.entries(cases)) {
      const h = home();
      mkdirSync(dirname(h.stateFile), { recursive: true });
      make(h.stateFile);
      const app = await running(h);
      const ended = await stop(app);
      assert.equal(ended.status, 0, `${name}: ${ended.stderr}`);
    }
  });

  it(
    "opens an oversized saved window within the screen and saves it so",
    { skip: ON_WAYLAND && "it looks at the window in the X tree" },
    async () => {
      const h = home();
      mkdirSync(dirname(h.stateFile), { recursive: true });
      const main = {
        width: 100000,
        height: 100000,
        x: 0,
        y: 0,
        prev_x: 0,
        prev_y: 0,
        maximized: false,
        visible: true,
        decorated: true,
        fullscreen: false,
      };
      writeFileSync(h.stateFile, JSON.stringify({ main }));
      const app = await running(h);
      // The test screen is 1600 by 1000. The window has transparent margins
      // around what a user sees of it, for GTK's own frame's resize borders.
      const visible = await waitFor(
        "the window on screen",
        () => shownWindowOf(app.child.pid)?.visible,
      );
      assert.ok(
        visible.x >= 0 &&
          visible.y >= 0 &&
          visible.x + visible.width <= 1600 &&
          visible.y + visible.height <= 1000,
        JSON.stringify(visible),
      );
      const ended = await stop(app);
      assert.equal(ended.status, 0, ended.stderr);
      const saved = JSON.parse(readFileSync(h.stateFile, "utf8")).main;
      assert.ok(
        saved.width <= 1600 && saved.height <= 1000,
        JSON.stringify(saved),
      );
      assert.ok(
        saved.width >= 800 && saved.height >= 560,
        JSON.stringify(saved),
      );
    },
  );

  it("hands a second launch over while idle peers hold the socket", async () => {
    const h = home();
    const app = await running(h);
    const socketPath = instanceSocket(h.env);
    await waitFor("the instance socket", () => existsSync(socketPath));
    // Ten silent peers: served one after another, each would hold the socket for its
    // whole 2 s patience, far past the 5 s a second launch waits for its answer.
    const idle = [];
    for (let i = 0; i < 10; i++) {
      const peer = connect(socketPath);
      peer.on("error", () => {});
      defer(() => peer.destroy());
      await new Promise((resolve) => peer.once("connect", resolve));
      idle.push(peer);
    }

    const second = await runToEnd(
      HOST_BIN,
      ["ferrowin://auth?code=x"],
      { env: h.env },
      20_000,
    );
    assert.equal(second.status, 0, second.stderr);
    idle.forEach((peer) => peer.destroy());
    assert.equal((await stop(app)).status, 0);
  });

  it("runs --self-test on its own beside a running instance", async () => {
    const h = home();
    const app = await running(h);
    await waitFor("the instance socket", () =>
      existsSync(instanceSocket(h.env)),
    );
    const result = await runToEnd(HOST_BIN, ["--self-test"], { env: h.env });
    assert.equal(result.status, 0, `${result.stdout}\n${result.stderr}`);
    const lines = result.stdout.trim().split("\n");
    assert.ok(lines.length >= 5, result.stdout);
    for (const line of lines) assert.match(line, /^ok: /);
    assert.equal(app.child.exitCode, null, "the running instance is untouched");
    assert.equal((await stop(app)).status, 0);
  });
});
