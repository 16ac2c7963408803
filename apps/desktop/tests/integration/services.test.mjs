// The host's services under Xvfb: the page's three native commands through the injected
// object, notifications observed on a private session bus, the fall-back facility, and
// a second launch handing a sign-in link to the running instance.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import {
  HOST_BIN,
  ON_WAYLAND,
  childrenOf,
  cleanupAfterEach,
  privateHome,
  reportingPage,
  runToEnd,
  shownWindowOf,
  start,
  startDriver,
  waitFor,
} from "./harness.mjs";
import {
  inPage,
  installedCopy,
  invoke,
  notificationServer,
  pageSession,
  privateBus,
  privateSystemBus,
  geoclueService,
} from "./services_support.mjs";

// Each test ends what it started before the next one begins: a host left
// running would hold the system-wide shortcut, among others.
const defer = cleanupAfterEach();

const TOKYO = { lat: 35.6812, lng: 139.7671 };

async function environment(geoclue) {
  const home = privateHome();
  defer(() => home.cleanup());
  const bus = await privateBus();
  defer(() => bus.stop());
  const env = { ...home.env, DBUS_SESSION_BUS_ADDRESS: bus.address };
  if (geoclue) {
    const system = await privateSystemBus(home.root);
    defer(() => system.stop());
    env.DBUS_SYSTEM_BUS_ADDRESS = system.address;
    const service = await geoclueService(env, geoclue);
    defer(() => service.stop());
  } else {
    env.FERROWIN_TEST_POSITION = `${TOKYO.lat},${TOKYO.lng}`;
  }
  const wd = await startDriver(env);
  defer(() => wd.stop());
  return { home, env, wd };
}

describe("host services", () => {
  it("answers the three commands of an installed build and posts silent notifications", async () => {
    const { home, env, wd } = await environment();
    const server = await notificationServer(env);
    defer(() => server.stop());
    const session = await pageSession(wd, installedCopy(home.root));

    assert.deepEqual(await invoke(wd, session, "get_current_position"), { ok: true, value: TOKYO });
    assert.deepEqual(await invoke(wd, session, "get_current_position", { accuracy: "best" }), {
      ok: true,
      value: TOKYO,
    });
    assert.deepEqual(await invoke(wd, session, "request_notification_permission"), {
      ok: true,
      value: "granted",
    });

    assert.deepEqual(
      await invoke(wd, session, "send_native_notification", {
        title: "Leave now",
        body: "Dentist at 10:00",
      }),
      { ok: true, value: null },
    );
    let calls = server.notifyCalls();
    assert.equal(calls.length, 1, calls.join("\n"));
    assert.match(calls[0], /<'Leave now'>, <'Dentist at 10:00'>/);
    assert.doesNotMatch(calls[0], /sound/);

    assert.deepEqual(
      await invoke(wd, session, "send_native_notification", { title: "Title only", body: "" }),
      { ok: true, value: null },
    );
    calls = server.notifyCalls();
    assert.equal(calls.length, 2);
    assert.match(calls[1], /<'Title only'>, <''>/);

    assert.deepEqual(await invoke(wd, session, "send_native_notification", { title: "No body" }), {
      ok: false,
      error:
        "invalid args `body` for command `send_native_notification`: command " +
        "send_native_notification missing required key body",
    });
    assert.equal(server.notifyCalls().length, 2, "an argument error posts nothing");

    // The page's other operations: only web, mail and phone addresses open, and an
    // updater without a configured endpoint and key offers nothing.
    for (const url of ["file:///etc/passwd", "javascript:alert(1)", "ferrowin://auth?code=x"]) {
      assert.deepEqual(
        await inPage(wd, session, "return window.__FERROWIN__.opener.openUrl(args[0]);", url),
        {
          ok: false,
          error: `refused to open ${url}: only http, https, mailto and tel addresses may be opened`,
        },
      );
    }
    assert.deepEqual(await inPage(wd, session, "return window.__FERROWIN__.updater.check();"), {
      ok: false,
      error: "updates are not configured for this build",
    });

    for (const name of [
      "Get_Current_Position",
      "get_position",
      "plugin:global-shortcut|register",
    ]) {
      assert.deepEqual(await invoke(wd, session, name), {
        ok: false,
        error: `Command ${name} not found`,
      });
    }
  });

  it("answers unavailable in an installed build without a notification server", async () => {
    const { home, wd } = await environment();
    const session = await pageSession(wd, installedCopy(home.root));
    assert.deepEqual(await invoke(wd, session, "request_notification_permission"), {
      ok: false,
      error: "unavailable",
    });
    assert.deepEqual(
      await invoke(wd, session, "send_native_notification", { title: "Leave now", body: "" }),
      { ok: false, error: "unavailable" },
    );
  });

  it("sends a development build to the fall-back facility, which posts when a server runs", async () => {
    const { env, wd } = await environment();
    const session = await pageSession(wd, HOST_BIN);
    assert.deepEqual(await invoke(wd, session, "request_notification_permission"), {
      ok: false,
      error: "unbundled",
    });
    assert.deepEqual(
      await invoke(wd, session, "send_native_notification", { title: "Leave now", body: "x" }),
      { ok: false, error: "unbundled" },
    );
    // No server on the bus: the fall-back has no permission and shows nothing.
    assert.deepEqual(
      await inPage(
        wd,
        session,
        `const n = window.__FERROWIN__.notification;
        return [await n.isPermissionGranted(), await n.requestPermission()];`,
      ),
      { ok: true, value: [false, "denied"] },
    );

    const server = await notificationServer(env);
    defer(() => server.stop());
    assert.deepEqual(
      await inPage(
        wd,
        session,
        `const n = window.__FERROWIN__.notification;
        const granted = await n.isPermissionGranted();
        await n.sendNotification({ title: "Leave now", body: "Dentist at 10:00" });
        return granted;`,
      ),
      { ok: true, value: true },
    );
    const calls = server.notifyCalls();
    assert.equal(calls.length, 1);
    assert.match(calls[0], /<'Leave now'>, <'Dentist at 10:00'>/);
    assert.doesNotMatch(calls[0], /sound/);
  });

  it("reads the position from GeoClue, and its refusal as denied", async () => {
    const eiffel = { lat: 48.8584, lng: 2.2945 };
    for (const [deny, expected] of [
      [false, { ok: true, value: eiffel }],
      [true, { ok: false, error: "denied" }],
    ]) {
      const { wd } = await environment({ ...eiffel, deny });
      const session = await pageSession(wd, HOST_BIN);
      assert.deepEqual(await invoke(wd, session, "get_current_position"), expected);
      await wd.stop();
    }
  });

  it("offers the links the application was started with", async () => {
    const { wd } = await environment();
    // The palette's link is the host's own and never reaches the page.
    const session = await pageSession(wd, HOST_BIN, [
      "ferrowin://auth?code=start",
      "ferrowin://palette",
      "notes.txt",
      "https://example.com",
    ]);
    assert.deepEqual(
      await inPage(wd, session, "return window.__FERROWIN__.deepLink.getCurrent();"),
      { ok: true, value: ["ferrowin://auth?code=start"] },
    );
  });

  it("hands calendar files to the page as import links, at start and from a later launch", async () => {
    const { home, env, wd } = await environment();
    const folder = join(home.root, "Downloads");
    mkdirSync(folder, { recursive: true });
    const text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Caf\u00e9\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    writeFileSync(join(folder, "invite.ics"), text);
    writeFileSync(join(folder, "second.ics"), text.replace("Caf\u00e9", "Tea"));
    const fileOf = (link) => {
      const url = new URL(link);
      return [url.host, url.searchParams.get("name"), url.searchParams.get("ics")];
    };
    const session = await pageSession(wd, HOST_BIN, [join(folder, "invite.ics")]);
    const started = await inPage(
      wd,
      session,
      `const d = window.__FERROWIN__.deepLink;
      window.__links = [];
      await d.onOpenUrl((links) => window.__links.push(links));
      return await d.getCurrent();`,
    );
    assert.equal(started.ok, true);
    assert.deepEqual(started.value.map(fileOf), [["import", "invite.ics", text]]);

    // A double-click in the file manager: another launch, in its own folder.
    const second = await runToEnd(HOST_BIN, ["second.ics"], { env, cwd: folder }, 20_000);
    assert.equal(second.status, 0, second.stderr);
    const received = await waitFor("the file in the page", async () => {
      const r = await inPage(wd, session, "return window.__links.length ? window.__links : null;");
      return r.value;
    });
    assert.deepEqual(
      received.map((links) => links.map(fileOf)),
      [[["import", "second.ics", text.replace("Caf\u00e9", "Tea")]]],
    );
  });

  it(
    "runs on without the shortcut when another build holds it, saying so once",
    { skip: ON_WAYLAND && "a key grab is X11's; the portal's answers are tested on Wayland" },
    async () => {
      const first = privateHome();
      const second = privateHome();
      defer(() => first.cleanup());
      defer(() => second.cleanup());
      // The shortcut is taken before the main loop runs, and a page loads only once
      // it does: a loaded page means its build holds the shortcut or has said why not.
      const holderPage = await reportingPage(defer);
      const otherPage = await reportingPage(defer);
      // Separate runtime folders: two builds that do not see each other as one instance.
      const holder = start(HOST_BIN, [], {
        env: { ...first.env, FERROWIN_DEV_URL: holderPage.url },
      });
      defer(() => holder.child.kill("SIGKILL"));
      await waitFor("the holder's page", () => {
        assert.equal(holder.child.exitCode, null, holder.output().stderr);
        return holderPage.reports("/loaded").length > 0;
      });
      const other = start(HOST_BIN, [], {
        env: { ...second.env, FERROWIN_DEV_URL: otherPage.url },
      });
      defer(() => other.child.kill("SIGKILL"));
      await waitFor("the second build's page", () => {
        assert.equal(other.child.exitCode, null, other.output().stderr);
        return otherPage.reports("/loaded").length > 0 && shownWindowOf(other.child.pid);
      });
      other.child.kill("SIGTERM");
      const ended = await other.ended;
      holder.child.kill("SIGTERM");
      await holder.ended;
      assert.equal(ended.status, 0, ended.stderr);
      const warnings = ended.stderr
        .split("\n")
        .filter((line) =>
          line.startsWith("global shortcut unavailable (owned by another Ferrowin build?): "),
        );
      assert.equal(warnings.length, 1, ended.stderr);
      assert.doesNotMatch(ended.stderr, /Binding .* failed/, "no second diagnostic line");
    },
  );

  it("hands a second launch's link to the running instance's page", async () => {
    const { env, wd } = await environment();
    const session = await pageSession(wd, HOST_BIN);
    assert.deepEqual(
      await inPage(
        wd,
        session,
        `const d = window.__FERROWIN__.deepLink;
        window.__links = [];
        await d.onOpenUrl((links) => window.__links.push(links));
        return await d.getCurrent();`,
      ),
      { ok: true, value: null },
    );

    const second = await runToEnd(
      HOST_BIN,
      ["ferrowin://auth?code=x", "https://example.com"],
      {
        env,
      },
      20_000,
    );
    assert.equal(second.status, 0, second.stderr);

    const received = await waitFor("the link in the page", async () => {
      const r = await inPage(wd, session, "return window.__links.length ? window.__links : null;");
      return r.value;
    });
    assert.deepEqual(received, [["ferrowin://auth?code=x"]]);

    // A launch with no links hands over too, and forwards nothing: the link of a
    // launch after it arrives behind anything the plain one could have sent.
    const plain = await runToEnd(HOST_BIN, [], { env }, 20_000);
    assert.equal(plain.status, 0, plain.stderr);
    const last = await runToEnd(HOST_BIN, ["ferrowin://auth?code=y"], { env }, 20_000);
    assert.equal(last.status, 0, last.stderr);
    const after = await waitFor("the last link in the page", async () => {
      const r = await inPage(wd, session, "return window.__links.length > 1 ? window.__links : null;");
      return r.value;
    });
    assert.deepEqual(after, [["ferrowin://auth?code=x"], ["ferrowin://auth?code=y"]]);
    assert.equal(childrenOf(wd.driver.child.pid).length, 1, "still one running instance");
  });
});
