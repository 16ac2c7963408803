// The installed app's first run, from the unpacked package under Xvfb: when
// nothing listens at its service address it gets the packaged service going
// itself (through the user manager's socket when there is one, else as a child
// of its own) and shows the sign-in screen, not the service-down screen.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  readFileSync,
  readlinkSync,
  symlinkSync,
} from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, it } from "node:test";
import {
  HOST_BIN,
  SIGN_IN,
  childrenOf,
  cleanupAfterEach,
  freePort,
  hostSession,
  instanceSocket,
  linesOf,
  mainWindowId,
  privateHome,
  runToEnd,
  start,
  waitFor,
} from "../integration/harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const ROOT = process.env.FERROWIN_PACKAGE_ROOT;
if (!ROOT)
  throw new Error("FERROWIN_PACKAGE_ROOT must name the unpacked package");
const SERVICE = join(ROOT, "usr/bin/ferrowin-cloud");
const ENTRY = join(
  ROOT,
  "usr/share/applications/me.sorrelquint.ferrowin.desktop",
);
const UNIT = join(ROOT, "usr/lib/systemd/user/ferrowin-cloud.service");
const VERSION = process.env.FERROWIN_PACKAGE_VERSION;

const defer = cleanupAfterEach();

/**
 * A private home whose PATH finds the stand-in systemctl first; `manager`
 * says whether it plays a user manager that has the service's socket.
 */
function home({ manager }) {
  const h = privateHome();
  defer(() => h.cleanup());
  const bin = join(h.root, "bin");
  mkdirSync(bin);
  symlinkSync(join(here, "stand_in_systemctl.py"), join(bin, "systemctl"));
  h.env.PATH = `${bin}:${process.env.PATH}`;
  h.systemctlLog = join(h.root, "systemctl.log");
  h.env.STAND_IN_SYSTEMCTL_LOG = h.systemctlLog;
  h.database = join(
    h.env.XDG_DATA_HOME,
    "me.sorrelquint.ferrowin/local-cloud.sqlite",
  );
  h.systemctlCalls = () => linesOf(h.systemctlLog);
  if (manager) {
    // systemd writes a literal $ as $$ in ExecStart; the unit runs the
    // installed binary, which here lives in the unpacked tree.
    const exec = /^ExecStart=(.*)$/m
      .exec(readFileSync(UNIT, "utf8"))[1]
      .replaceAll("$$", "$")
      .replaceAll("/usr/bin/ferrowin-cloud", SERVICE);
    h.servicePidFile = join(h.root, "service.pid");
    Object.assign(h.env, {
      STAND_IN_SERVICE_EXEC: exec,
      STAND_IN_SERVICE_LOG: join(h.root, "service.log"),
      STAND_IN_SERVICE_PID: h.servicePidFile,
    });
  }
  return h;
}

async function serviceAddress(h) {
  const port = await freePort();
  h.env.FERROWIN_CLOUD_URL = `http://127.0.0.1:${port}`;
  return `127.0.0.1:${port}`;
}

async function session(h) {
  const s = await hostSession(h.env, defer);
  const host = await waitFor("the app to run", () =>
    childrenOf(s.wd.driver.child.pid).find((pid) => exe(pid) === HOST_BIN),
  );
  return { ...s, host, output: () => s.wd.driver.output().stderr };
}

/** The page settles on a session screen; it must be the sign-in screen. */
async function assertSignInScreen(s) {
  const screen = await waitFor("a session screen", () =>
    s
      .exec(
        `if (document.querySelector(".service-down")) return "service down";
        const signIn = document.evaluate(arguments[0], document, null, 9, null);
        return signIn.singleNodeValue ? "sign in" : null;`,
        [SIGN_IN],
      )
      .catch(() => null),
  );
  assert.equal(screen, "sign in", s.output());
}

/** Closes the main window, which ends the app. */
async function closeWindow(s) {
  // The driver may lose its browser before it answers.
  await s.wd.call("DELETE", `/session/${s.id}/window`).catch(() => {});
  await waitFor("the app to end", () => !alive(s.host));
}

function exe(pid) {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return null;
  }
}

function alive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}

/** The one service the app started as its child. */
function childService(s) {
  const services = childrenOf(s.host).filter((pid) => exe(pid) === SERVICE);
  assert.equal(services.length, 1, s.output());
  return services[0];
}

describe("the installed app with its service not running", () => {
  it("starts the packaged service as its child without a user manager, and the child ends with the app", async () => {
    const h = home({ manager: false });
    const listen = await serviceAddress(h);
    const s = await session(h);
    await assertSignInScreen(s);

    const service = childService(s);
    assert.ok(existsSync(h.database), "the unit's database location");
    // Said before the page can load, but read here in its own time.
    const said = new RegExp(
      `ferrowin: nothing answers at http://${listen}; starting ${SERVICE}`,
    );
    await waitFor("the app to say it starts the service", () =>
      said.test(s.output()),
    ).catch((error) => {
      throw new Error(`${error.message}\n${s.output()}`);
    });
    assert.deepEqual(h.systemctlCalls(), [
      "--user show --property=LoadState --property=Listen ferrowin-cloud.socket",
    ]);

    // Closing the window ends the app, and the service with it.
    await closeWindow(s);
    await waitFor("the service to end", () => !alive(service));
  });

  it("takes its child service along when it crashes", async () => {
    const h = home({ manager: false });
    await serviceAddress(h);
    const s = await session(h);
    await assertSignInScreen(s);
    const service = childService(s);
    process.kill(s.host, "SIGKILL");
    await waitFor("the service to end", () => !alive(service));
  });

  it("asks the user manager to start the service's socket, and the service outlives the app", async () => {
    const h = home({ manager: true });
    h.env.STAND_IN_SOCKET_LISTEN = await serviceAddress(h);
    const s = await session(h);
    await assertSignInScreen(s);

    assert.deepEqual(h.systemctlCalls(), [
      "--user show --property=LoadState --property=Listen ferrowin-cloud.socket",
      "--user start ferrowin-cloud.socket",
    ]);
    const service = Number(readFileSync(h.servicePidFile, "utf8"));
    defer(() => process.kill(service, "SIGTERM"));
    assert.equal(exe(service), SERVICE);
    assert.ok(existsSync(h.database), "the unit's database location");
    assert.deepEqual(
      childrenOf(s.host).filter((pid) => exe(pid) === SERVICE),
      [],
    );

    await closeWindow(s);
    assert.ok(alive(service), "the socket's service runs on");
  });
});

describe("the installed app with its service running", () => {
  it("leaves it be and says nothing", async () => {
    const h = home({ manager: true });
    const listen = await serviceAddress(h);
    h.env.STAND_IN_SOCKET_LISTEN = listen;
    const running = start(
      SERVICE,
      ["--listen", listen, "--db", join(h.root, "running.sqlite")],
      { env: h.env },
    );
    defer(async () => {
      running.child.kill("SIGTERM");
      await running.ended;
    });
    await waitFor("the service to listen", () =>
      running.output().stderr.includes(`listening on http://${listen}`),
    );

    const s = await session(h);
    await assertSignInScreen(s);
    assert.deepEqual(h.systemctlCalls(), []);
    assert.deepEqual(
      childrenOf(s.host).filter((pid) => exe(pid) === SERVICE),
      [],
    );
    assert.doesNotMatch(s.output(), /nothing answers/);
  });
});

describe("the installed app's desktop entry and command line", () => {
  it("names the window's X class as StartupWMClass", async () => {
    const h = home({ manager: false });
    await serviceAddress(h);
    const s = await session(h);
    const window = await mainWindowId(s);
    const props = execFileSync("xprop", ["-id", window, "WM_CLASS"], {
      encoding: "utf8",
    });
    const [, instance, klass] =
      /WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"/.exec(props);
    const entry = /^StartupWMClass=(.*)$/m.exec(readFileSync(ENTRY, "utf8"));
    assert.ok(entry, "the entry has a StartupWMClass");
    assert.equal(entry[1], klass);
    assert.equal(instance, klass);
  });

  it("prints its version and help at once, without a display, beside a running copy", async () => {
    const h = home({ manager: false });
    await serviceAddress(h);
    await session(h);
    // The running copy holds the single-instance socket of this XDG_RUNTIME_DIR.
    await waitFor("the running copy's instance socket", () =>
      existsSync(instanceSocket(h.env)),
    );
    const env = { ...h.env, DISPLAY: "", WAYLAND_DISPLAY: "" };
    const version = await runToEnd(HOST_BIN, ["--version"], { env });
    assert.equal(version.status, 0, version.stderr);
    assert.equal(version.stdout, `ferrowin ${VERSION}\n`);
    const help = await runToEnd(HOST_BIN, ["--help"], { env });
    assert.equal(help.status, 0, help.stderr);
    assert.match(help.stdout, /^Usage: ferrowin /);
    assert.match(help.stdout, /FERROWIN_CLOUD_URL/);
    assert.equal(help.stderr, "");
  });
});
