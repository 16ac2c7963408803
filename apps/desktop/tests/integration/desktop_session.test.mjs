// The host in a desktop session, on X11 (Xvfb) and on Wayland (headless
// Weston, where FERROWIN_TEST_DISPLAY is "wayland"): the global shortcut
// granted through the desktop portal, the hand-over of a second launch and
// the palette's link, and the window's size and state across a restart.
// Nothing here looks at the X tree: the page and the host's own output tell.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { describe, it } from "node:test";
import {
  HOST_BIN,
  ON_WAYLAND as onWayland,
  cleanupAfterEach,
  hostSession,
  privateHome,
  reportingPage,
  runToEnd,
  start,
  waitFor,
} from "./harness.mjs";
import { privateBus, shortcutPortal } from "./services_support.mjs";

const defer = cleanupAfterEach();
const UNAVAILABLE = "global shortcut unavailable (owned by another Ferrowin build?): ";

// What the page tells the test: the palette's event with what the host says
// of the global shortcut then, forwarded links and the size it is drawn at.
const PAGE_SCRIPT = `
  addEventListener("app:open-palette", async () =>
    report("/palette", await window.__FERROWIN__.globalShortcut.state()));
  const size = () => report("/size", [innerWidth, innerHeight]);
  size();
  addEventListener("resize", size);
  await window.__FERROWIN__.deepLink.onOpenUrl((links) => report("/links", links));
  await report("/listening");
`;

/** A private home and session bus, and a page that reports what happens in it. */
async function session() {
  const home = privateHome();
  defer(() => home.cleanup());
  const bus = await privateBus();
  defer(() => bus.stop());
  const page = await reportingPage(defer, PAGE_SCRIPT);
  const env = {
    ...home.env,
    DBUS_SESSION_BUS_ADDRESS: bus.address,
    FERROWIN_DEV_URL: page.url,
  };
  return { home, env, page };
}

/** Starts the host and waits until its page listens for links. */
async function running({ env, page }) {
  const app = start(HOST_BIN, [], { env });
  defer(() => app.child.kill("SIGKILL"));
  await waitFor("the host's page", () => {
    assert.equal(app.child.exitCode, null, app.output().stderr);
    return page.reports("/listening").length > 0;
  });
  return app;
}

async function stop(app) {
  app.child.kill("SIGTERM");
  const ended = await app.ended;
  assert.equal(ended.status, 0, ended.stderr);
  return ended;
}

/**
 * Gtk and Gdk warnings in `stderr`. A headless compositor has no seat, and
 * GTK's own focus handling asks for one's keyboard and pointer; those
 * complaints are about the test's compositor, not about the host.
 */
function toolkitComplaints(stderr) {
  return stderr
    .split("\n")
    .filter((line) => /(Gtk|Gdk|GLib-GObject)-(CRITICAL|WARNING)/.test(line))
    .filter((line) => !/assertion 'GDK_IS_(SEAT \(seat\)|DEVICE \(device\))' failed/.test(line));
}

describe("the global shortcut through the desktop portal", { skip: !onWayland }, () => {
  it("binds Super+Shift+K with a description and opens the palette on each activation", async () => {
    const s = await session();
    const portal = await shortcutPortal(s.env);
    defer(() => portal.stop());
    const app = await running(s);
    const [binding] = await waitFor("the binding", () => {
      const bound = portal.bound();
      return bound.length ? bound : null;
    });
    assert.match(binding.shortcuts, /^\('show-palette', \{/);
    assert.match(binding.shortcuts, /'preferred_trigger': <'SHIFT\+LOGO\+k'>/);
    assert.match(
      binding.shortcuts,
      /'description': <'Show Ferrowin and open its command palette'>/,
    );

    // Another session's activation is not ours; the one after it is.
    portal.activate(`${binding.session}_other`, "show-palette");
    portal.activate(binding.session, "show-palette");
    await waitFor("the palette", () => s.page.reports("/palette").length === 1);
    portal.activate(binding.session, "show-palette");
    await waitFor("the palette again", () => s.page.reports("/palette").length === 2);

    const ended = await stop(app);
    assert.deepEqual(s.page.reports("/palette"), ["granted", "granted"]);
    assert.equal(portal.bound().length, 1, "bound once");
    assert.doesNotMatch(ended.stderr, new RegExp(UNAVAILABLE.replace(/[()?]/g, "\\$&")));
  });

  for (const [title, parameters, reason] of [
    ["no portal offers the interface", null, /^the desktop offers no global-shortcut portal \(/],
    [
      "the desktop declines the binding",
      { refuse: true },
      /^the desktop did not grant the shortcut$/,
    ],
  ])
    it(`says once when ${title}, and runs on`, async () => {
      const s = await session();
      if (parameters) {
        const portal = await shortcutPortal(s.env, parameters);
        defer(() => portal.stop());
      }
      const app = await running(s);
      await waitFor("the diagnostic", () => app.output().stderr.includes(UNAVAILABLE));
      // The app otherwise works: a second launch still reaches the page, and
      // the palette's link, which a shortcut of the user's own can open,
      // opens the palette where the page learns the shortcut is missing.
      const second = await runToEnd(HOST_BIN, ["ferrowin://auth?code=z"], { env: s.env });
      assert.equal(second.status, 0, second.stderr);
      await waitFor("the link", () => s.page.reports("/links").length === 1);
      const palette = await runToEnd(HOST_BIN, ["ferrowin://palette"], { env: s.env });
      assert.equal(palette.status, 0, palette.stderr);
      await waitFor("the palette", () => s.page.reports("/palette").length === 1);
      assert.deepEqual(s.page.reports("/palette"), ["unavailable"]);
      const ended = await stop(app);
      const lines = ended.stderr.split("\n").filter((l) => l.startsWith(UNAVAILABLE));
      assert.equal(lines.length, 1, ended.stderr);
      assert.match(lines[0].slice(UNAVAILABLE.length), reason);
      assert.deepEqual(toolkitComplaints(ended.stderr), []);
    });
});

describe("a second launch", () => {
  it("hands its links to the running window, and the palette's link opens the palette", async () => {
    const s = await session();
    const app = await running(s);
    const launch = (args) =>
      runToEnd(HOST_BIN, args, {
        env: { ...s.env, XDG_ACTIVATION_TOKEN: "launcher-token-1" },
      });

    const first = await launch(["ferrowin://auth?code=x"]);
    assert.equal(first.status, 0, first.stderr);
    await waitFor("the link", () => s.page.reports("/links").length === 1);

    const palette = await launch(["ferrowin://palette"]);
    assert.equal(palette.status, 0, palette.stderr);
    await waitFor("the palette", () => s.page.reports("/palette").length === 1);
    // Under X11 the grab's answer is known at start; on Wayland this session has no portal.
    assert.deepEqual(s.page.reports("/palette"), [onWayland ? "unavailable" : "granted"]);

    // The palette's link is the host's own: the page never gets it as a link.
    const last = await launch(["ferrowin://auth?code=y"]);
    assert.equal(last.status, 0, last.stderr);
    await waitFor("the last link", () => s.page.reports("/links").length === 2);
    assert.deepEqual(s.page.reports("/links"), [
      ["ferrowin://auth?code=x"],
      ["ferrowin://auth?code=y"],
    ]);
    const ended = await stop(app);
    assert.deepEqual(toolkitComplaints(ended.stderr), []);
  });
});

describe("the window's size and state", () => {
  function saveState(h, record) {
    mkdirSync(dirname(h.stateFile), { recursive: true });
    writeFileSync(
      h.stateFile,
      JSON.stringify({
        main: {
          prev_x: record.x,
          prev_y: record.y,
          visible: true,
          decorated: true,
          fullscreen: false,
          ...record,
        },
      }),
    );
  }

  it("reopens at the saved size and saves it again", async () => {
    const s = await session();
    saveState(s.home, {
      width: 1000,
      height: 700,
      x: 120,
      y: 90,
      maximized: false,
    });
    const app = await running(s);
    await waitFor("the saved size", () =>
      s.page.reports("/size").some(([w, h]) => w === 1000 && h === 700),
    );
    const ended = await stop(app);
    const saved = JSON.parse(readFileSync(s.home.stateFile, "utf8")).main;
    assert.equal(saved.width, 1000);
    assert.equal(saved.height, 700);
    assert.equal(saved.maximized, false);
    if (onWayland) {
      // The compositor placed the window; the position on file stays as it was.
      assert.equal(saved.x, 120);
      assert.equal(saved.y, 90);
    }
    assert.deepEqual(toolkitComplaints(ended.stderr), []);
  });

  it(
    "reopens maximised wherever the saved position was, and keeps the size to return to",
    {
      skip: !onWayland && "X11 drops a position on no monitor, as the hardening tests show",
    },
    async () => {
      const s = await session();
      saveState(s.home, {
        width: 1000,
        height: 700,
        x: 5000,
        y: 5000,
        maximized: true,
      });
      const app = await running(s);
      // Weston's output is 1600 by 1000; its panel takes a strip of it.
      await waitFor("the maximised window", () =>
        s.page.reports("/size").some(([w, h]) => w === 1600 && h > 900),
      );
      const ended = await stop(app);
      const saved = JSON.parse(readFileSync(s.home.stateFile, "utf8")).main;
      assert.equal(saved.maximized, true);
      assert.deepEqual([saved.width, saved.height, saved.x, saved.y], [1000, 700, 5000, 5000]);
      assert.deepEqual(toolkitComplaints(ended.stderr), []);
    },
  );
});

describe("the window buttons", () => {
  it("sit on the side the desktop's decoration layout puts them", async () => {
    for (const [layout, side] of [
      ["appmenu:minimize,close", "right"],
      ["close,maximize:", "left"],
      ["appmenu:", "none"],
    ]) {
      const h = privateHome();
      defer(() => h.cleanup());
      // GTK takes the layout from the X settings file on X11 and from the
      // desktop's own settings on Wayland; a session has one or the other.
      mkdirSync(join(h.env.XDG_CONFIG_HOME, "gtk-3.0"), { recursive: true });
      writeFileSync(
        join(h.env.XDG_CONFIG_HOME, "gtk-3.0/settings.ini"),
        `[Settings]\ngtk-decoration-layout=${layout}\n`,
      );
      mkdirSync(join(h.env.XDG_CONFIG_HOME, "glib-2.0/settings"), { recursive: true });
      writeFileSync(
        join(h.env.XDG_CONFIG_HOME, "glib-2.0/settings/keyfile"),
        `[org/gnome/desktop/wm/preferences]\nbutton-layout='${layout}'\n`,
      );
      const s = await hostSession({ ...h.env, GSETTINGS_BACKEND: "keyfile" }, defer);
      assert.equal(await s.exec("return window.__FERROWIN__.config.windowButtons;"), side, layout);
      await s.wd.call("DELETE", `/session/${s.id}`);
    }
  });
});
