// The real host under Xvfb: self-test, a WebDriver session against the shipped
// page, the way out through signals, and a launch without a display.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { createServer } from "node:http";
import { describe, it } from "node:test";
import {
  APP_ID,
  HOST_BIN,
  childrenOf,
  cleanupAfterEach,
  idleHome,
  privateHome,
  reportingPage,
  runToEnd,
  start,
  startDriver,
  waitFor,
} from "./harness.mjs";

// Each test ends what it started before the next one begins.
const defer = cleanupAfterEach();
function home() {
  const h = privateHome();
  defer(() => h.cleanup());
  return h;
}

describe("host shell", () => {
  it("passes its self-test against the embedded page", async () => {
    const h = home();
    const result = await runToEnd(HOST_BIN, ["--self-test"], { env: h.env });
    const lines = result.stdout.trim().split("\n");
    assert.equal(result.status, 0, `${result.stdout}\n${result.stderr}`);
    assert.ok(lines.length >= 5, result.stdout);
    for (const line of lines) assert.match(line, /^ok: /);
    assert.ok(
      lines.some((l) => l.startsWith("ok: API object injected before")),
    );
    assert.ok(
      lines.some((l) =>
        /^ok: script \/assets\/.*\.js is text\/javascript/.test(l),
      ),
    );
  });

  it("fails clearly without a display", async () => {
    const h = home();
    const env = { ...h.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const result = await runToEnd(HOST_BIN, [], { env }, 20_000);
    assert.notEqual(result.status, 0);
    assert.match(
      result.stderr,
      /^error while running Ferrowin: cannot open a display/m,
    );
    assert.equal(existsSync(h.stateFile), false);
  });

  it("serves the page to WebDriver and ends when the session ends", async () => {
    const h = home();
    const wd = await startDriver(h.env);
    defer(() => wd.stop());
    const session = await wd.newSession();
    const hosts = await waitFor("the host process", () => {
      const found = childrenOf(wd.driver.child.pid);
      return found.length ? found : null;
    });
    assert.equal(hosts.length, 1);

    const url = await wd.call("GET", `/session/${session}/url`);
    assert.match(url, /^ferrowin-app:\/\/localhost\//);
    // The client re-renders while it boots (splash, then a session screen),
    // so finding the element and reading its text are retried together.
    const text = await waitFor("the splash text", async () => {
      try {
        const element = await wd.call("POST", `/session/${session}/element`, {
          using: "xpath",
          value: "//body//*[normalize-space(text())='Ferrowin']",
        });
        const id = Object.values(element)[0];
        return await wd.call("GET", `/session/${session}/element/${id}/text`);
      } catch {
        return null;
      }
    });
    assert.equal(text, "Ferrowin");

    const types = await wd.call("POST", `/session/${session}/execute/async`, {
      script: `const done = arguments[arguments.length - 1];
        Promise.all([...document.querySelectorAll("script[src]")].map((s) =>
          fetch(s.src + "?v=4").then((r) => r.headers.get("content-type"))))
          .then(done, (e) => done(String(e)));`,
      args: [],
    });
    assert.ok(types.length > 0);
    for (const type of types) assert.equal(type, "text/javascript");

    // Device preferences live in local storage and must survive a restart.
    await wd.call("POST", `/session/${session}/execute/sync`, {
      script: "localStorage.setItem('it-marker', 'kept'); return true;",
      args: [],
    });
    const refusal = await wd.call("POST", `/session/${session}/execute/async`, {
      script: `const done = arguments[arguments.length - 1];
        window.__FERROWIN__.core.invoke("Get_Current_Position", {}).then(
          () => done("resolved"), (e) => done(typeof e + ":" + e));`,
      args: [],
    });
    assert.equal(refusal, "string:Command Get_Current_Position not found");

    await wd.call("DELETE", `/session/${session}`);
    await waitFor(
      "the host to end",
      () => childrenOf(wd.driver.child.pid).length === 0,
    );
    assert.ok(existsSync(h.stateFile), "window state saved on the way out");
    const saved = JSON.parse(readFileSync(h.stateFile, "utf8"));
    assert.equal(typeof saved.main.width, "number");

    // Local storage is written by the host's WebKit processes, which end a
    // moment after it: the next host starts once they have.
    assert.deepEqual(
      await idleHome(h.root, [wd.driver.child.pid]),
      [],
      "the WebKit processes end",
    );
    const again = await wd.newSession();
    const marker = await waitFor("local storage after a restart", async () => {
      try {
        return await wd.call("POST", `/session/${again}/execute/sync`, {
          script:
            "return document.readyState === 'complete' ? localStorage.getItem('it-marker') ?? 'missing' : null;",
          args: [],
        });
      } catch {
        return null;
      }
    });
    assert.equal(marker, "kept");
    await wd.call("DELETE", `/session/${again}`);
    await waitFor(
      "the host to end",
      () => childrenOf(wd.driver.child.pid).length === 0,
    );
  });

  for (const signal of ["SIGTERM", "SIGINT"]) {
    it(`ends with status 0 on ${signal} after saving the window state`, async () => {
      const h = home();
      const app = start(HOST_BIN, [], { env: h.env });
      // The website-data folder appears once the shell is being built, well
      // after the process watches for signals.
      await waitFor("the shell to start", () =>
        existsSync(join(h.env.XDG_DATA_HOME, APP_ID)),
      );
      assert.equal(existsSync(h.stateFile), false);
      app.child.kill(signal);
      const result = await app.ended;
      assert.equal(result.status, 0, result.stderr);
      const saved = JSON.parse(readFileSync(h.stateFile, "utf8"));
      assert.deepEqual(Object.keys(saved.main).sort(), [
        "decorated",
        "fullscreen",
        "height",
        "maximized",
        "prev_x",
        "prev_y",
        "visible",
        "width",
        "x",
        "y",
      ]);
      assert.equal(saved.main.width, 1280);
      assert.equal(saved.main.height, 840);
    });
  }

  it("restores the saved window and replaces a damaged file", async () => {
    const h = home();
    mkdirSync(dirname(h.stateFile), { recursive: true });
    const saved = {
      width: 1000,
      height: 700,
      x: 120,
      y: 90,
      prev_x: 120,
      prev_y: 90,
      maximized: false,
      visible: true,
      decorated: true,
      fullscreen: false,
    };
    writeFileSync(h.stateFile, JSON.stringify({ main: saved }));
    const wd = await startDriver(h.env);
    defer(() => wd.stop());
    let session = await wd.newSession();
    const rect = await wd.call("GET", `/session/${session}/window/rect`);
    assert.equal(rect.width, 1000);
    assert.equal(rect.height, 700);
    await wd.call("DELETE", `/session/${session}`);
    await waitFor(
      "the host to end",
      () => childrenOf(wd.driver.child.pid).length === 0,
    );

    for (const damaged of [
      '{"main":{"width":1000,"hei',
      "\u0000\u0001garbage",
      "[]",
    ]) {
      writeFileSync(h.stateFile, damaged);
      session = await wd.newSession();
      const fresh = await wd.call("GET", `/session/${session}/window/rect`);
      assert.equal(fresh.width, 1280, `after ${JSON.stringify(damaged)}`);
      assert.equal(fresh.height, 840);
      await wd.call("DELETE", `/session/${session}`);
      await waitFor(
        "the host to end",
        () => childrenOf(wd.driver.child.pid).length === 0,
      );
      const rewritten = JSON.parse(readFileSync(h.stateFile, "utf8"));
      assert.equal(rewritten.main.width, 1280);
    }
  });

  it("keeps the window at least 800 by 560", async () => {
    const h = home();
    const wd = await startDriver(h.env);
    defer(() => wd.stop());
    const session = await wd.newSession();
    const rect = await wd.call("POST", `/session/${session}/window/rect`, {
      width: 400,
      height: 300,
    });
    assert.ok(rect.width >= 800, JSON.stringify(rect));
    assert.ok(rect.height >= 560, JSON.stringify(rect));
    await wd.call("DELETE", `/session/${session}`);
    await waitFor(
      "the host to end",
      () => childrenOf(wd.driver.child.pid).length === 0,
    );
  });

  it("loads the development server in development mode, and only it gets the channel", async () => {
    const server = createServer((req, res) => {
      res.writeHead(200, { "content-type": "text/html" });
      res.end(
        "<!doctype html><title>dev</title><p id=dev>Ferrowin dev page</p>",
      );
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    defer(() => server.close());
    const { port } = server.address();
    const h = home();
    const wd = await startDriver({
      ...h.env,
      FERROWIN_DEV_URL: `http://127.0.0.1:${port}`,
    });
    defer(() => wd.stop());
    const session = await wd.newSession();
    const probe = `const done = arguments[arguments.length - 1];
      const api = window.__FERROWIN__;
      const direct = window.webkit?.messageHandlers?.ferrowin;
      (api ? api.core.invoke("nope") : direct.postMessage(JSON.stringify({ cmd: "nope" })))
        .then(() => done([location.href, Boolean(api), "resolved"]),
              (e) => done([location.href, Boolean(api), typeof e === "string" ? e : e.message]));`;
    const dev = await wd.call("POST", `/session/${session}/execute/async`, {
      script: probe,
      args: [],
    });
    assert.deepEqual(dev, [
      `http://127.0.0.1:${port}/`,
      true,
      "Command nope not found",
    ]);

    // Another origin in the same view (here: the same server by another name)
    // gets neither the API object nor answers on the channel.
    await wd.call("POST", `/session/${session}/url`, {
      url: `http://localhost:${port}/`,
    });
    const foreign = await wd.call("POST", `/session/${session}/execute/async`, {
      script: probe,
      args: [],
    });
    assert.deepEqual(foreign, [
      `http://localhost:${port}/`,
      false,
      "commands are only accepted from the application page",
    ]);
    await wd.call("DELETE", `/session/${session}`);
    await waitFor(
      "the host to end",
      () => childrenOf(wd.driver.child.pid).length === 0,
    );
  });

  it("refuses a development address that is not on this machine", async () => {
    const h = home();
    const result = await runToEnd(HOST_BIN, [], {
      env: { ...h.env, FERROWIN_DEV_URL: "http://example.com:5100/" },
    });
    assert.equal(result.status, 101);
    assert.match(result.stderr, /FERROWIN_DEV_URL/);
    assert.equal(result.stderr.trim().split("\n").length, 1);
  });

  it("loads the page again when its web process crashes", async () => {
    const h = home();
    const page = await reportingPage(defer);
    const app = start(HOST_BIN, [], {
      env: { ...h.env, FERROWIN_DEV_URL: page.url },
    });
    defer(() => app.child.kill("SIGKILL"));
    const webProcess = () =>
      childrenOf(app.child.pid).filter((pid) => {
        try {
          return readFileSync(`/proc/${pid}/cmdline`, "utf8").includes(
            "WebKitWebProcess",
          );
        } catch {
          return false; // ended since it was listed
        }
      });
    // A crash during the very first load is a failed load, not a lost page.
    await waitFor("the page to load", () => page.reports("/loaded").length);
    const [first] = webProcess();
    assert.ok(first, "a web process shows the page");
    process.kill(first, "SIGKILL");
    const [second] = await waitFor("a new web process", () => {
      const now = webProcess().filter((pid) => pid !== first);
      return now.length && now;
    });
    assert.notEqual(second, first);
    await waitFor(
      "the page to load again",
      () => page.reports("/loaded").length > 1,
    );
    app.child.kill("SIGTERM");
    const result = await app.ended;
    assert.equal(result.status, 0);
    assert.match(result.stderr, /web process ended unexpectedly; reloading/);
  });
});
