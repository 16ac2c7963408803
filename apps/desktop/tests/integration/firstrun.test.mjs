// A new user's first run of the real host under Xvfb: the build registered as
// the ferrowin:// handler, the browser sign-in coming back into the running
// app, the service address handed over at launch, the address shown when no
// browser can open it, and the window's own conventions (drag regions, class).
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, it } from "node:test";
import { startCloud } from "./cloud_service.mjs";
import {
  HOST_BIN,
  SIGN_IN,
  childrenOf,
  cleanupAfterEach,
  freePort,
  hostSession,
  instanceSocket,
  isolatedHome,
  linesOf,
  mainWindowId,
  registerStandInBrowser,
  runToEnd,
  signInButton,
  waitFor,
} from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, "../../../..");
const DEV_HANDLER = join(repo, "scripts/dev-handler");

// Each test ends what it started before the next one begins.
const defer = cleanupAfterEach();

/**
 * Real pointer input one step at a time: `step("move X Y" | "down" | "up")`
 * resolves once the X server has it. `defer` registers its end.
 */
function pointerSteps(defer) {
  const child = spawn("python3", [join(here, "xtest_pointer.py"), "serve"], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const ended = new Promise((resolve) => child.on("exit", resolve));
  defer(() => {
    child.stdin.end();
    return ended;
  });
  let buffered = "";
  const waiting = [];
  child.stdout.on("data", (d) => {
    buffered += d;
    let end;
    while ((end = buffered.indexOf("\n")) >= 0) {
      buffered = buffered.slice(end + 1);
      waiting.shift()?.();
    }
  });
  return {
    step: (line) =>
      new Promise((resolve, reject) => {
        if (child.exitCode !== null)
          return reject(new Error("the pointer helper ended"));
        waiting.push(resolve);
        child.stdin.write(`${line}\n`);
      }),
  };
}

/** Registers the stand-in browser; returns what it has logged so far. */
function standInBrowser(h) {
  const log = join(h.root, "browser.log");
  registerStandInBrowser(
    h,
    `"${process.execPath}" "${join(here, "stand_in_browser.mjs")}"`,
  );
  h.env.FERROWIN_TEST_BROWSER_LOG = log;
  h.env.FERROWIN_TEST_BROWSER_EMAIL = "first.run@example.com";
  return () => linesOf(log);
}

describe("first run", () => {
  it("make run's handler brings the browser sign-in back into the running app", async () => {
    const h = isolatedHome(defer);
    const cloud = await startCloud(h, defer);
    const browserLog = standInBrowser(h);
    // What `make run` does before it opens the app.
    execFileSync(DEV_HANDLER, [HOST_BIN, cloud], { env: h.env });
    h.env.FERROWIN_CLOUD_URL = cloud;

    const s = await hostSession(h.env, defer);
    assert.equal(
      await s.exec("return window.__FERROWIN__.config.apiBase;"),
      cloud,
    );
    await signInButton(s);
    await s.click("xpath", SIGN_IN);

    const token = await waitFor(
      "the app to be signed in",
      () =>
        s
          .exec("return localStorage.getItem('desktop-token');")
          .catch(() => null),
      45_000,
    ).catch((error) => {
      throw new Error(
        `${error.message}; the browser: ${browserLog().join(" | ")}`,
      );
    });
    assert.ok(token);
    const steps = browserLog();
    assert.ok(
      steps[0].startsWith(`open ${cloud}/auth/google/start?`) &&
        steps[0].includes("client=desktop") &&
        steps[0].includes("scheme=ferrowin"),
      steps.join("\n"),
    );
    assert.ok(
      steps.some((l) => l.startsWith(`consent ${cloud}/`)),
      steps.join("\n"),
    );
    assert.ok(
      steps.some((l) => /^redirect ferrowin:\/\/auth\?.*code=/.test(l)),
      steps.join("\n"),
    );
    assert.ok(steps.includes("xdg-open 0"), steps.join("\n"));

    // The token is the service's, for the identity the browser chose.
    const me = await fetch(`${cloud}/api/me`, {
      headers: { authorization: `Bearer ${token}` },
    });
    assert.equal(me.status, 200);
    assert.match(JSON.stringify(await me.json()), /first\.run@example\.com/);
    // The sign-in screen gave way to the signed-in app.
    await waitFor("the sign-in screen to go", async () => {
      try {
        await s.find("xpath", SIGN_IN);
        return false;
      } catch {
        return true;
      }
    });
    await waitFor("the calendar", () =>
      s.exec("return !!document.querySelector('.app .sidebar');"),
    );

    // The menu's Settings accelerator, pressed on the real keyboard path,
    // opens the page's settings dialog. The app begins to listen for it
    // just after it first draws, at a moment the page does not show, so the
    // chord is pressed again until the dialog opens (a press while it is
    // open keeps it open).
    const info = execFileSync("xwininfo", ["-id", await mainWindowId(s)], {
      encoding: "utf8",
    });
    const left = Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)[1]);
    const top = Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)[1]);
    const dialog = await waitFor("the settings dialog", async () => {
      execFileSync("python3", [
        join(here, "xtest_pointer.py"),
        "key",
        String(left + 400),
        String(top + 300),
        "Control_L",
        "comma",
      ]);
      return s
        .exec(
          "const d = document.querySelector('[role=dialog] #settings-panel'); return d ? d.dataset.tab : null;",
        )
        .catch(() => null);
    });
    assert.equal(dialog, "accounts");
  });

  it("shows the address with Copy when no browser can open it", async () => {
    const h = isolatedHome(defer);
    const cloud = await startCloud(h, defer);
    h.env.FERROWIN_CLOUD_URL = cloud;
    const s = await hostSession(h.env, defer);
    await signInButton(s);
    await s.click("xpath", SIGN_IN);

    const shown = await waitFor("the address to be shown", () =>
      s
        .exec(
          "const f = document.querySelector('.open-failed input'); return f && f.value;",
        )
        .catch(() => null),
    );
    assert.ok(shown.startsWith(`${cloud}/auth/google/start?`), shown);
    assert.match(shown, /client=desktop/);
    assert.match(
      await s.exec(
        "return document.querySelector('.open-failed').textContent;",
      ),
      /Couldn't open your browser/,
    );
    await s.click("css selector", ".open-failed-copy");
    await waitFor("the copy to be confirmed", () =>
      s.exec(
        "return document.querySelector('.open-failed-copy').textContent === 'Copied';",
      ),
    );
  });

  it("hands over the service address only when it is safe for the token", async () => {
    const h = isolatedHome(defer);
    const refused = await runToEnd(HOST_BIN, [], {
      env: { ...h.env, FERROWIN_CLOUD_URL: "http://192.168.1.20:8787" },
    });
    assert.equal(refused.status, 101);
    assert.match(refused.stderr, /FERROWIN_CLOUD_URL must be an https address/);

    const s = await hostSession(h.env, defer);
    assert.equal(
      await s.exec("return window.__FERROWIN__.config.apiBase;"),
      null,
    );
  });
});

describe("make run", () => {
  it("starts the service on FERROWIN_LISTEN and hands that address to the app", async () => {
    const h = isolatedHome(defer);
    const port = await freePort();
    const env = {
      ...h.env,
      FERROWIN_LISTEN: `127.0.0.1:${port}`,
      FERROWIN_DB: join(h.root, "run.sqlite"),
    };
    const run = spawn(join(repo, "scripts/run"), [], {
      cwd: repo,
      env,
      detached: true,
      stdio: ["ignore", "pipe", "pipe"],
    });
    let output = "";
    run.stdout.on("data", (d) => (output += d));
    run.stderr.on("data", (d) => (output += d));
    const ended = new Promise((r) => run.on("exit", r));
    defer(async () => {
      try {
        process.kill(-run.pid, "SIGTERM");
      } catch {
        // already gone
      }
      await ended;
    });

    const host = await waitFor(
      "the app to start",
      () => childrenOf(run.pid).find(isHost) ?? null,
      60_000,
    );
    const environ = readFileSync(`/proc/${host}/environ`, "utf8").split("\0");
    assert.ok(
      environ.includes(`FERROWIN_CLOUD_URL=http://127.0.0.1:${port}`),
      output,
    );
    // Printed before the app starts, but read here in its own time.
    const announced = new RegExp(
      `cloud service on http://127\\.0\\.0\\.1:${port}`,
    );
    await waitFor("make run to name the service's address", () =>
      announced.test(output),
    ).catch((error) => {
      throw new Error(`${error.message}\n${output}`);
    });

    const entry = readFileSync(
      join(
        h.env.XDG_DATA_HOME,
        "applications/me.sorrelquint.ferrowin.build.desktop",
      ),
      "utf8",
    );
    assert.match(
      entry,
      new RegExp(`FERROWIN_CLOUD_URL=http://127\\.0\\.0\\.1:${port}`),
    );
    assert.ok(
      entry.includes(` ${resolve(repo, "build/apps/desktop/ferrowin")} %u`),
      entry,
    );
    const handler = execFileSync(
      "xdg-mime",
      ["query", "default", "x-scheme-handler/ferrowin"],
      {
        env: h.env,
        encoding: "utf8",
      },
    );
    assert.equal(handler.trim(), "me.sorrelquint.ferrowin.build.desktop");

    // The running app is the one the handler reaches: the process a link
    // starts hands the link over to it and ends at once (a second window
    // would keep xdg-open waiting). A running app takes the links once it
    // listens for them, which it does before it draws its window.
    await waitFor("the app to listen for links", () =>
      existsSync(instanceSocket(h.env)),
    );
    const link = await runToEnd(
      "xdg-open",
      ["ferrowin://auth?error=access_denied"],
      { env: h.env },
      20_000,
    );
    assert.equal(link.status, 0, link.stderr);
    assert.ok(isHost(host), "the app still runs");
  });
});

function isHost(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8")
      .split("\0")[0]
      .endsWith("/ferrowin");
  } catch {
    return false;
  }
}

describe("dev handler", () => {
  it("gives way to an installed Ferrowin and takes over again once it is gone", async () => {
    const h = isolatedHome(defer);
    const query = () =>
      execFileSync(
        "xdg-mime",
        ["query", "default", "x-scheme-handler/ferrowin"],
        {
          env: h.env,
          encoding: "utf8",
        },
      ).trim();
    const devEntry = join(
      h.env.XDG_DATA_HOME,
      "applications/me.sorrelquint.ferrowin.build.desktop",
    );
    execFileSync(DEV_HANDLER, [HOST_BIN], { env: h.env });
    assert.equal(query(), "me.sorrelquint.ferrowin.build.desktop");
    assert.doesNotMatch(readFileSync(devEntry, "utf8"), /FERROWIN_CLOUD_URL/);

    const installed = join(
      h.system,
      "applications/me.sorrelquint.ferrowin.desktop",
    );
    writeFileSync(
      installed,
      "[Desktop Entry]\nType=Application\nName=Ferrowin\nExec=/usr/bin/ferrowin %u\nMimeType=x-scheme-handler/ferrowin;\n",
    );
    execFileSync(DEV_HANDLER, [HOST_BIN], { env: h.env });
    assert.equal(query(), "me.sorrelquint.ferrowin.desktop");
    assert.equal(existsSync(devEntry), false);
  });
});

describe("window", () => {
  it("is Ferrowin with the application id as its class", async () => {
    const h = isolatedHome(defer);
    h.env.FERROWIN_CLOUD_URL = await startCloud(h, defer);
    const s = await hostSession(h.env, defer);
    await signInButton(s);
    const props = execFileSync(
      "xprop",
      ["-id", await mainWindowId(s), "WM_CLASS", "WM_NAME"],
      {
        encoding: "utf8",
      },
    );
    assert.match(
      props,
      /WM_CLASS\(STRING\) = "me\.sorrelquint\.ferrowin", "me\.sorrelquint\.ferrowin"/,
    );
    assert.match(props, /WM_NAME\(\w+\) = "Ferrowin"/);
  });

  it("tells the page the side of the window buttons from the desktop's layout", async () => {
    for (const [layout, side] of [
      ["menu:minimize,maximize,close", "right"],
      ["close,maximize:", "left"],
    ]) {
      const h = isolatedHome(defer);
      mkdirSync(join(h.env.XDG_CONFIG_HOME, "gtk-3.0"), { recursive: true });
      writeFileSync(
        join(h.env.XDG_CONFIG_HOME, "gtk-3.0/settings.ini"),
        `[Settings]\ngtk-decoration-layout=${layout}\n`,
      );
      const s = await hostSession(h.env, defer);
      assert.equal(
        await s.exec("return window.__FERROWIN__.config.windowButtons;"),
        side,
      );
      await s.wd.call("DELETE", `/session/${s.id}`);
    }
  });

  it("moves when a drag region is dragged, and not when a control in it is", async () => {
    const h = isolatedHome(defer);
    h.env.FERROWIN_CLOUD_URL = await startCloud(h, defer);
    const s = await hostSession(h.env, defer);
    await signInButton(s);
    const windowId = await mainWindowId(s);
    const where = () => {
      const info = execFileSync("xwininfo", ["-id", windowId], {
        encoding: "utf8",
      });
      const x = Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)[1]);
      const y = Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)[1]);
      return { x, y };
    };
    // A point of the sign-in screen that is the drag region itself, and the
    // sign-in button inside it, in page coordinates.
    const points = await s.exec(
      `
      const region = document.querySelector("[data-drag-region]");
      const r = region.getBoundingClientRect();
      // Clear of the window buttons in the top corners.
      let empty = null;
      for (let y = 8; y < r.height && !empty; y += 12)
        for (let x = 140; x < r.width - 140 && !empty; x += 12)
          for (const el of [document.elementFromPoint(x, y)])
            if (el && region.contains(el) && !el.closest("a, button, input, [role], [tabindex]"))
              empty = [x, y];
      const b = document.evaluate(arguments[0], document, null, 9, null).singleNodeValue
        .getBoundingClientRect();
      return { empty, button: [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)] };
    `,
      [SIGN_IN],
    );
    assert.ok(points.empty, "an empty point of the drag region");

    // The pointer events that reach the page; a press on a link and a glide
    // off it become the link's drag rather than a mouseup.
    await s.exec(`
      window.__seen = [];
      for (const type of ["mousedown", "mousemove", "mouseup", "dragstart"])
        addEventListener(type, () => window.__seen.push(type), true);
      return true;`);
    const seen = () =>
      s.exec("const seen = window.__seen; window.__seen = []; return seen;");
    const pointer = pointerSteps(defer);
    const glide = async (from, dx, dy) => {
      const steps = 10;
      for (let i = 1; i <= steps; i++)
        await pointer.step(
          `move ${Math.round(from.x + (dx * i) / steps)} ${Math.round(from.y + (dy * i) / steps)}`,
        );
      await pointer.step("up");
    };

    const before = where();
    // The page starts at the window's top-left corner (no native title bar).
    const empty = {
      x: before.x + points.empty[0],
      y: before.y + points.empty[1],
    };
    await pointer.step(`move ${empty.x} ${empty.y}`);
    await seen();
    await pointer.step("down");
    // The page asks for the move once it has seen the press; until the host
    // begins it the pointer stays within a pixel of the press, so the window
    // then follows the glide by the whole distance.
    let jiggle = 0;
    await waitFor("the window to follow the pointer", async () => {
      await pointer.step(`move ${empty.x + (++jiggle % 2)} ${empty.y}`);
      const now = where();
      return now.x !== before.x || now.y !== before.y;
    });
    await glide(empty, 120, 70);
    const target = { x: before.x + 120, y: before.y + 70 };
    const moved = await waitFor(
      `the window to move from ${JSON.stringify(before)} to about ${JSON.stringify(target)}`,
      () => {
        const now = where();
        return Math.abs(now.x - target.x) <= 4 &&
          Math.abs(now.y - target.y) <= 4
          ? now
          : null;
      },
    );

    // Pressing the sign-in button and moving off it does not move the window.
    // The move has ended once the pointer's motion reaches the page again.
    const button = {
      x: moved.x + points.button[0],
      y: moved.y + points.button[1],
    };
    let nudge = 0;
    await waitFor("the page to see the pointer again", async () => {
      await pointer.step(`move ${button.x + (nudge++ % 2)} ${button.y}`);
      return (await seen()).includes("mousemove");
    });
    await pointer.step(`move ${button.x} ${button.y}`);
    await seen();
    await pointer.step("down");
    await waitFor("the press to reach the page", async () =>
      (await seen()).includes("mousedown"),
    );
    await glide(button, 60, 40);
    const events = [];
    await waitFor(
      "the page to take the glide as its own, or the window to move",
      async () => {
        events.push(...(await seen()));
        const now = where();
        const kept = events.includes("mouseup") || events.includes("dragstart");
        return kept || now.x !== moved.x || now.y !== moved.y;
      },
    );
    assert.deepEqual(where(), moved);
  });
});
