// Helpers for the services' integration tests: a private session bus, a recording
// notification server, an "installed" copy of the host, and page-side invocation.
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { HOST_BIN, waitFor } from "./harness.mjs";

/** A session bus of our own, so tests never see each other's servers. */
export async function privateBus() {
  const child = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  const address = await waitFor("the private bus", () => out.split("\n")[0].trim() || null);
  return { address, stop: () => child.kill("SIGTERM") };
}

function busCall(env, args, bus = "--session") {
  return execFileSync("gdbus", ["call", bus, ...args], { env, encoding: "utf8" });
}

/** Whether a service has taken its name on the bus yet (false while the bus is not up). */
function nameOwned(env, name, bus = "--session") {
  try {
    return busCall(
      env,
      [
        "--dest",
        "org.freedesktop.DBus",
        "--object-path",
        "/org/freedesktop/DBus",
        "--method",
        "org.freedesktop.DBus.NameHasOwner",
        name,
      ],
      bus,
    ).includes("true");
  } catch {
    return false;
  }
}

/** Debian's dbusmock notification daemon, recording every Notify call. */
export async function notificationServer(env) {
  const child = spawn("/usr/bin/python3", ["-m", "dbusmock", "--template", "notification_daemon"], {
    env,
    stdio: ["ignore", "ignore", "inherit"],
  });
  await waitFor("the notification server", () =>
    nameOwned(env, "org.freedesktop.Notifications"),
  );
  return {
    /** The recorded Notify calls, as GVariant text, one per call. */
    notifyCalls() {
      const text = busCall(env, [
        "--dest",
        "org.freedesktop.Notifications",
        "--object-path",
        "/org/freedesktop/Notifications",
        "--method",
        "org.freedesktop.DBus.Mock.GetCalls",
      ]);
      // Only the first record carries the "uint64" annotation; split on the method name.
      return text.split("'Notify', ").slice(1);
    },
    /** Reports an action on notification `id` (the server numbers them from 1). */
    invokeAction(id, action) {
      busCall(env, [
        "--dest",
        "org.freedesktop.Notifications",
        "--object-path",
        "/org/freedesktop/Notifications",
        "--method",
        "org.freedesktop.DBus.Mock.EmitSignal",
        "org.freedesktop.Notifications",
        "ActionInvoked",
        "us",
        `[<uint32 ${id}>, <'${action}'>]`,
      ]);
    },
    stop: () => child.kill("SIGTERM"),
  };
}

/** A copy of the host laid out as an installed prefix with its desktop entry. */
export function installedCopy(root) {
  const prefix = join(root, "prefix");
  mkdirSync(join(prefix, "bin"), { recursive: true });
  mkdirSync(join(prefix, "share", "applications"), { recursive: true });
  const bin = join(prefix, "bin", "ferrowin");
  copyFileSync(HOST_BIN, bin);
  writeFileSync(
    join(prefix, "share", "applications", "me.sorrelquint.ferrowin.desktop"),
    `[Desktop Entry]\nType=Application\nName=Ferrowin\nExec=${bin} %u\n` +
      "MimeType=x-scheme-handler/ferrowin;\n",
  );
  return bin;
}

/** A WebDriver session on `binary` whose page has finished loading. */
export async function pageSession(wd, binary, extraArgs = []) {
  const value = await wd.call("POST", "/session", {
    capabilities: {
      alwaysMatch: {
        "webkitgtk:browserOptions": { binary, args: ["--automation", ...extraArgs] },
      },
    },
  });
  const session = value.sessionId;
  await waitFor("the page", async () => {
    try {
      return await wd.call("POST", `/session/${session}/execute/sync`, {
        script: "return document.readyState === 'complete' && !!window.__FERROWIN__;",
        args: [],
      });
    } catch {
      return false;
    }
  });
  return session;
}

/** Runs an async page function `body` (source text using `args`), resolving with its value. */
export function inPage(wd, session, body, ...args) {
  return wd.call("POST", `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, -1);
      Promise.resolve().then(async () => { ${body} }).then(
        (value) => done({ ok: true, value: value === undefined ? null : value }),
        (error) => done({ ok: false, error: typeof error === "string" ? error : "not a string: " + String(error) }));`,
    args,
  });
}

/** Invokes a command through the injected object. */
export function invoke(wd, session, command, args) {
  return inPage(
    wd,
    session,
    "return window.__FERROWIN__.core.invoke(args[0], args[1]);",
    command,
    args ?? {},
  );
}

/** A private system bus, where a stand-in GeoClue can run without privileges. */
export async function privateSystemBus(root) {
  const config = join(root, "system-bus.conf");
  writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:tmpdir=${root}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow send_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
`,
  );
  const child = spawn("dbus-daemon", ["--config-file", config, "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  const address = await waitFor("the private system bus", () => out.split("\n")[0].trim() || null);
  return { address, stop: () => child.kill("SIGTERM") };
}

/** The stand-in GeoClue service on the system bus named by `env`. */
export async function geoclueService(env, parameters) {
  const template = new URL("./services_geoclue_template.py", import.meta.url).pathname;
  const child = spawn(
    "/usr/bin/python3",
    [
      "-m",
      "dbusmock",
      "--system",
      "--template",
      template,
      "--parameters",
      JSON.stringify(parameters),
    ],
    { env, stdio: ["ignore", "ignore", "inherit"] },
  );
  await waitFor("the GeoClue stand-in", () =>
    nameOwned(env, "org.freedesktop.GeoClue2", "--system"),
  );
  return { stop: () => child.kill("SIGTERM") };
}

const PORTAL = [
  "--dest",
  "org.freedesktop.portal.Desktop",
  "--object-path",
  "/org/freedesktop/portal/desktop",
];

/**
 * The stand-in desktop portal with its GlobalShortcuts interface on the
 * session bus named by `env`; `parameters.refuse` makes it decline bindings.
 */
export async function shortcutPortal(env, parameters = {}) {
  const template = new URL("./portal_shortcuts_template.py", import.meta.url).pathname;
  const child = spawn(
    "/usr/bin/python3",
    [
      "-m",
      "dbusmock",
      "--session",
      "--template",
      template,
      "--parameters",
      JSON.stringify(parameters),
    ],
    { env, stdio: ["ignore", "ignore", "inherit"] },
  );
  await waitFor("the portal stand-in", () => nameOwned(env, "org.freedesktop.portal.Desktop"));
  return {
    /** Each BindShortcuts call as GVariant text: its session and its shortcuts. */
    bound() {
      const text = busCall(env, [...PORTAL, "--method", "org.freedesktop.DBus.Mock.Bound"]);
      return [...text.matchAll(/\(objectpath '([^']+)', \[(.*?)\]\)/g)].map((m) => ({
        session: m[1],
        shortcuts: m[2],
      }));
    },
    /** Sends Activated for shortcut `id` of `session`, as the desktop does on a press. */
    activate(session, id) {
      busCall(env, [
        ...PORTAL,
        "--method",
        "org.freedesktop.DBus.Mock.EmitSignal",
        "org.freedesktop.portal.GlobalShortcuts",
        "Activated",
        "osta{sv}",
        `[<objectpath '${session}'>, <'${id}'>, <uint64 0>, <@a{sv} {}>]`,
      ]);
    },
    stop: () => child.kill("SIGTERM"),
  };
}
