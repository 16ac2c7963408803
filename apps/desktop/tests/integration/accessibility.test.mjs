// The host's accessibility tree as assistive technology reads it over AT-SPI,
// on a private session bus with the accessibility bus turned on: the window is
// named "Ferrowin", the sign-in screen's button is found by its name, and,
// signed in to a real ferrowin-cloud with the demo data, an event of the week
// is found by the name it reads out.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, it } from "node:test";
import { startCloud } from "./cloud_service.mjs";
import {
  childrenOf,
  cleanupAfterEach,
  privateHome,
  startDriver,
  waitFor,
} from "./harness.mjs";
import { privateBus } from "./services_support.mjs";

const defer = cleanupAfterEach();
const TREE = join(dirname(fileURLToPath(import.meta.url)), "atspi_tree.py");

/** Asks the session bus to start the accessibility bus and marks it enabled. */
function enableAccessibility(env) {
  execFileSync(
    "gdbus",
    [
      "call",
      "--session",
      "--dest",
      "org.a11y.Bus",
      "--object-path",
      "/org/a11y/bus",
      "--method",
      "org.freedesktop.DBus.Properties.Set",
      "org.a11y.Status",
      "IsEnabled",
      "<true>",
    ],
    { env, encoding: "utf8" },
  );
}

/** The nodes the host process shows on the accessibility bus, as { depth, role, name }. */
function treeOf(env, pid) {
  // Debian's own interpreter: python3-pyatspi is installed for it, not for
  // another python3 that may come first on the PATH.
  const out = execFileSync("/usr/bin/python3", [TREE, String(pid)], {
    env,
    encoding: "utf8",
    timeout: 60_000,
  });
  return out
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line));
}

/**
 * Waits until the tree of one of the driver's hosts holds a node `match`
 * accepts; on a time-out the error shows the last tree read.
 */
async function findInTree(what, env, wd, match) {
  let last = [];
  try {
    return await waitFor(
      what,
      () => {
        for (const pid of childrenOf(wd.driver.child.pid)) {
          last = treeOf(env, pid);
          const found = last.find(match);
          if (found) return found;
        }
        return null;
      },
      60_000,
      250,
    );
  } catch (error) {
    const shown = last.map((n) => `${"  ".repeat(n.depth)}${n.role} "${n.name}"`).join("\n");
    throw new Error(`${error.message}; the last tree read:\n${shown.slice(0, 8000)}`);
  }
}

describe("accessibility in the host", () => {
  it("names the window, the sign-in button and, signed in, an event", async () => {
    const home = privateHome();
    defer(() => home.cleanup());
    const bus = await privateBus();
    defer(() => bus.stop());
    const env = { ...home.env, DBUS_SESSION_BUS_ADDRESS: bus.address, TZ: "UTC" };
    // The toolkit's bridge to the accessibility bus must not be turned off.
    delete env.NO_AT_BRIDGE;
    enableAccessibility(env);

    const base = await startCloud({ root: home.root, env }, defer, ["--demo", "--test-hooks"]);
    env.FERROWIN_CLOUD_URL = base;
    const wd = await startDriver(env);
    defer(() => wd.stop());
    const session = (
      await wd.call("POST", "/session", {
        capabilities: {
          alwaysMatch: {
            "webkitgtk:browserOptions": {
              binary: process.env.FERROWIN_HOST_BIN,
              args: ["--automation"],
            },
          },
        },
      })
    ).sessionId;
    const run = (script, args = []) =>
      wd.call("POST", `/session/${session}/execute/sync`, { script, args });

    const window = await findInTree(
      "the window named Ferrowin",
      env,
      wd,
      (n) => n.depth === 1 && n.name === "Ferrowin",
    );
    assert.match(window.role, /frame|window/);

    const button = await findInTree(
      "the sign-in button",
      env,
      wd,
      (n) => n.name === "Sign in with Google",
    );
    assert.match(button.role, /link|push button|button/);

    const reply = await fetch(`${base}/_local/session`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email: "alex.morgan@example.com" }),
    });
    assert.ok(reply.ok, `session: ${reply.status}`);
    const { token } = await reply.json();
    await run(
      "localStorage.setItem('desktop-token', arguments[0]); localStorage.setItem('view', 'week');" +
        " setTimeout(() => location.reload(), 0); return true;",
      [token],
    );
    const event = await findInTree(
      "an event read out by its name",
      env,
      wd,
      (n) => /^Standup[^,]*, \w+day \d+ \w+, .+ to .+, .+ calendar, accepted$/.test(n.name),
    );
    assert.equal(event.role, "push button");
  });
});
