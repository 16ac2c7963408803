// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  FULLSCREEN_SETTLE_MS,
  SHELL_GLOBAL,
  WINDOW_RESIZED_EVENT,
  checkForUpdate,
  getCurrentPosition,
  isFallbackError,
  listenDeepLinks,
  OPEN_FAILED_EVENT,
  onOpenFailed,
  openExternal,
  type OpenFailure,
  requestNotificationPermission,
  routeExternalLinks,
  sendNotification,
  setWindowTheme,
  shellBridge,
  watchFullscreen,
  type ShellApi,
  type ShellEvent,
  type StopListening,
} from "./index";
import { resetDeepLinkMemory } from "./deep-links";

/** A registration the test completes by hand, to exercise stops that come first. */
function pendingRegistration() {
  let complete!: (stop: StopListening) => void;
  const promise = new Promise<StopListening>((resolve) => {
    complete = resolve;
  });
  return { promise, complete };
}

function install(shell: ShellApi) {
  (globalThis as Record<string, unknown>)[SHELL_GLOBAL] = shell;
}

function refusingWith(text: string) {
  return vi.fn(() => Promise.reject(text));
}

async function settle() {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
}

beforeEach(() => {
  sessionStorage.clear();
  resetDeepLinkMemory();
});

afterEach(() => {
  delete (globalThis as Record<string, unknown>)[SHELL_GLOBAL];
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("isFallbackError", () => {
  it.each([
    ["unsupported", true],
    ["unbundled", true],
    ["unavailable", true],
    ["Command x not found", true],
    ["Command get_position not found", true],
    ["Command", false],
    ["Command  not found", false],
    ["Command x not found.", false],
    ["command x not found", false],
    ["denied", false],
    ["timeout", false],
    ["Unavailable", false],
    ["unavailable ", false],
    ["notification failed: unavailable", false],
    ["", false],
  ])("%j -> %s", (text, expected) => {
    expect(isFallbackError(text)).toBe(expected);
    expect(isFallbackError(new Error(text))).toBe(expected);
  });
});

describe("outside the shell", () => {
  it("has no bridge and degrades every operation", async () => {
    expect(shellBridge()).toBeNull();
    expect(await requestNotificationPermission()).toBe("default");
    await expect(sendNotification("Leave now")).resolves.toBeUndefined();
    await expect(getCurrentPosition()).rejects.toThrow("unsupported");
    await expect(setWindowTheme("dark")).resolves.toBeUndefined();
    await expect(checkForUpdate()).resolves.toBeUndefined();
    const reports: boolean[] = [];
    watchFullscreen((value) => reports.push(value))();
    listenDeepLinks(() => {
      throw new Error("no links outside the shell");
    })();
    await settle();
    expect(reports).toEqual([]);
  });

  it("does not take over links or window.open", () => {
    const pageOpen = window.open;
    routeExternalLinks()();
    expect(window.open).toBe(pageOpen);
  });
});

describe("requestNotificationPermission", () => {
  function plugin(granted: boolean, requestAnswer: string) {
    return {
      isPermissionGranted: vi.fn(() => Promise.resolve(granted)),
      requestPermission: vi.fn(() => Promise.resolve(requestAnswer)),
      sendNotification: vi.fn(),
    };
  }

  it.each([
    ["granted natively", () => Promise.resolve("granted"), plugin(false, "denied"), "granted"],
    ["denied natively", () => Promise.resolve("denied"), plugin(true, "granted"), "denied"],
    [
      "refused with a host error",
      () => Promise.reject("timeout"),
      plugin(true, "granted"),
      "default",
    ],
    ["unbundled, plugin granted", () => Promise.reject("unbundled"), plugin(true, "x"), "granted"],
    [
      "unbundled, plugin asks yes",
      () => Promise.reject("unbundled"),
      plugin(false, "granted"),
      "granted",
    ],
    [
      "unavailable, plugin asks no",
      () => Promise.reject("unavailable"),
      plugin(false, "denied"),
      "denied",
    ],
    [
      "unknown command, plugin asks",
      () => Promise.reject("Command request_notification_permission not found"),
      plugin(false, "granted"),
      "granted",
    ],
    ["unbundled, no plugin", () => Promise.reject("unbundled"), undefined, "default"],
  ] as const)("%s", async (_name, invoke, notification, expected) => {
    install({ core: { invoke: vi.fn(invoke) }, notification });
    expect(await requestNotificationPermission()).toBe(expected);
  });

  it("invokes the host command without arguments", async () => {
    const invoke = vi.fn(() => Promise.resolve("granted"));
    install({ core: { invoke } });
    await requestNotificationPermission();
    expect(invoke).toHaveBeenCalledWith("request_notification_permission", undefined);
  });
});

describe("sendNotification", () => {
  function shellWith(invoke: ShellApi["core"] extends infer C ? C : never, granted: boolean) {
    const notification = {
      isPermissionGranted: vi.fn(() => Promise.resolve(granted)),
      requestPermission: vi.fn(() => Promise.resolve(granted ? "granted" : "denied")),
      sendNotification: vi.fn(),
    };
    install({ core: invoke, notification });
    return notification;
  }

  it("posts natively with an empty body when none is given", async () => {
    const invoke = vi.fn(() => Promise.resolve(null));
    const plugin = shellWith({ invoke }, true);
    await sendNotification("Leave for Dentist");
    expect(invoke).toHaveBeenCalledWith("send_native_notification", {
      title: "Leave for Dentist",
      body: "",
    });
    expect(plugin.sendNotification).not.toHaveBeenCalled();
  });

  it("falls back to the shell's facility when unbundled and permitted", async () => {
    const plugin = shellWith({ invoke: refusingWith("unbundled") }, true);
    await sendNotification("Leave now", "Traffic is light");
    expect(plugin.sendNotification).toHaveBeenCalledWith({
      title: "Leave now",
      body: "Traffic is light",
    });
  });

  it("shows nothing when unbundled and not permitted", async () => {
    const plugin = shellWith({ invoke: refusingWith("unbundled") }, false);
    await sendNotification("Leave now", "Traffic is light");
    expect(plugin.requestPermission).toHaveBeenCalled();
    expect(plugin.sendNotification).not.toHaveBeenCalled();
  });

  it.each(["denied", "timed out posting the notification", "notification failed: refused"])(
    "drops the notification when refused with %j",
    async (text) => {
      const plugin = shellWith({ invoke: refusingWith(text) }, true);
      await expect(sendNotification("Leave now")).resolves.toBeUndefined();
      expect(plugin.sendNotification).not.toHaveBeenCalled();
    },
  );

  it("falls back when the shell has no command channel", async () => {
    const plugin = shellWith(undefined, true);
    await sendNotification("Leave now");
    expect(plugin.sendNotification).toHaveBeenCalledWith({ title: "Leave now", body: "" });
  });

  it("never rejects when the facility itself fails", async () => {
    const notification = {
      isPermissionGranted: vi.fn(() => Promise.reject(new Error("gone"))),
      requestPermission: vi.fn(() => Promise.resolve("granted")),
      sendNotification: vi.fn(),
    };
    install({ core: { invoke: refusingWith("unavailable") }, notification });
    await expect(sendNotification("Leave now")).resolves.toBeUndefined();
  });
});

describe("getCurrentPosition", () => {
  it("answers the host's position", async () => {
    install({ core: { invoke: vi.fn(() => Promise.resolve({ lat: 35.68, lng: 139.77 })) } });
    await expect(getCurrentPosition()).resolves.toEqual({ lat: 35.68, lng: 139.77 });
  });

  it.each(["denied", "timeout"])("passes the refusal %j to its caller", async (text) => {
    install({ core: { invoke: refusingWith(text) } });
    await expect(getCurrentPosition()).rejects.toBe(text);
  });

  it("rejects a malformed answer instead of returning it", async () => {
    install({ core: { invoke: vi.fn(() => Promise.resolve({ lat: "35" })) } });
    await expect(getCurrentPosition()).rejects.toThrow("invalid position");
  });
});

describe("setWindowTheme", () => {
  it.each([
    ["light", "light"],
    ["dark", "dark"],
    ["system", null],
  ] as const)("%s asks the window for %s", async (theme, expected) => {
    const setTheme = vi.fn(() => Promise.resolve());
    install({ window: { getCurrentWindow: () => ({ setTheme, isFullscreen: vi.fn() }) } });
    await setWindowTheme(theme);
    expect(setTheme).toHaveBeenCalledWith(expected);
  });

  it("ignores failures", async () => {
    install({
      window: {
        getCurrentWindow: () => ({
          setTheme: () => Promise.reject(new Error("no window")),
          isFullscreen: vi.fn(),
        }),
      },
    });
    await expect(setWindowTheme("dark")).resolves.toBeUndefined();
  });
});

describe("watchFullscreen", () => {
  function fullscreenShell(answers: boolean[]) {
    let onResize: ((event: ShellEvent) => void) | undefined;
    const registration = pendingRegistration();
    const unlisten = vi.fn();
    const isFullscreen = vi.fn(() => Promise.resolve(answers.shift() ?? false));
    install({
      window: { getCurrentWindow: () => ({ setTheme: vi.fn(), isFullscreen }) },
      event: {
        listen: vi.fn((name: string, handler: (event: ShellEvent) => void) => {
          expect(name).toBe(WINDOW_RESIZED_EVENT);
          onResize = handler;
          return registration.promise;
        }),
      },
    });
    const resize = () => onResize?.({ event: WINDOW_RESIZED_EVENT, payload: null });
    return { registration, unlisten, isFullscreen, resize };
  }

  it("asks at start and once after a burst of resizes settles", async () => {
    vi.useFakeTimers();
    const fake = fullscreenShell([false, true]);
    const reports: boolean[] = [];
    const stop = watchFullscreen((value) => reports.push(value));
    fake.registration.complete(fake.unlisten);
    await vi.advanceTimersByTimeAsync(0);
    expect(reports).toEqual([false]);

    fake.resize();
    await vi.advanceTimersByTimeAsync(FULLSCREEN_SETTLE_MS - 50);
    fake.resize();
    await vi.advanceTimersByTimeAsync(FULLSCREEN_SETTLE_MS - 1);
    expect(fake.isFullscreen).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(reports).toEqual([false, true]);

    stop();
    expect(fake.unlisten).toHaveBeenCalledTimes(1);
  });

  it("clears a pending question on stop", async () => {
    vi.useFakeTimers();
    const fake = fullscreenShell([false, true]);
    const reports: boolean[] = [];
    const stop = watchFullscreen((value) => reports.push(value));
    fake.registration.complete(fake.unlisten);
    await vi.advanceTimersByTimeAsync(0);
    fake.resize();
    stop();
    await vi.advanceTimersByTimeAsync(FULLSCREEN_SETTLE_MS * 2);
    expect(reports).toEqual([false]);
    expect(fake.isFullscreen).toHaveBeenCalledTimes(1);
  });

  it("ends a listening that registers only after the stop", async () => {
    const fake = fullscreenShell([false]);
    const reports: boolean[] = [];
    const stop = watchFullscreen((value) => reports.push(value));
    stop();
    expect(fake.unlisten).not.toHaveBeenCalled();
    fake.registration.complete(fake.unlisten);
    await settle();
    expect(fake.unlisten).toHaveBeenCalledTimes(1);
    fake.resize();
    await settle();
    expect(reports).toEqual([]);
  });
});

describe("checkForUpdate", () => {
  it("installs an offered update and relaunches", async () => {
    const order: string[] = [];
    install({
      updater: {
        check: () =>
          Promise.resolve({
            downloadAndInstall: async () => {
              order.push("install");
            },
          }),
      },
      process: {
        relaunch: async () => {
          order.push("relaunch");
        },
      },
    });
    await checkForUpdate();
    expect(order).toEqual(["install", "relaunch"]);
  });

  it("does nothing without an update and ends silently on a failed install", async () => {
    const relaunch = vi.fn(() => Promise.resolve());
    install({ updater: { check: () => Promise.resolve(null) }, process: { relaunch } });
    await checkForUpdate();
    install({
      updater: {
        check: () =>
          Promise.resolve({ downloadAndInstall: () => Promise.reject("signature mismatch") }),
      },
      process: { relaunch },
    });
    await expect(checkForUpdate()).resolves.toBeUndefined();
    expect(relaunch).not.toHaveBeenCalled();
  });
});

describe("listenDeepLinks", () => {
  function deepLinkShell(startLinks: string[] | null) {
    let emit: ((urls: string[]) => void) | undefined;
    const registration = pendingRegistration();
    const unlisten = vi.fn();
    install({
      deepLink: {
        getCurrent: () => Promise.resolve(startLinks),
        onOpenUrl: (handler) => {
          emit = handler;
          return registration.promise;
        },
      },
    });
    return { registration, unlisten, emit: (urls: string[]) => emit?.(urls) };
  }

  const signIn = "ferrowin://auth?code=abc";

  it("delivers a link once across the start list and the listener", async () => {
    const fake = deepLinkShell([signIn]);
    const handled: string[][] = [];
    listenDeepLinks((links) => handled.push(links));
    fake.registration.complete(fake.unlisten);
    await settle();
    fake.emit([signIn]);
    fake.emit([signIn, "ferrowin://auth?code=def"]);
    expect(handled).toEqual([[signIn], ["ferrowin://auth?code=def"]]);
    expect(sessionStorage.getItem("link:" + signIn)).toBe("1");
  });

  it("does not deliver a handled link again after a reload", async () => {
    const first = deepLinkShell([signIn]);
    const handled: string[][] = [];
    const stopFirst = listenDeepLinks((links) => handled.push(links));
    first.registration.complete(first.unlisten);
    await settle();
    expect(handled).toEqual([[signIn]]);
    stopFirst();

    resetDeepLinkMemory(); // the page reloads; session storage stays
    const second = deepLinkShell([signIn]);
    listenDeepLinks((links) => handled.push(links));
    second.registration.complete(second.unlisten);
    await settle();
    second.emit([signIn]);
    expect(handled).toEqual([[signIn]]);
  });

  it("skips an empty start list and repeated links within one event", async () => {
    const fake = deepLinkShell([]);
    const handled: string[][] = [];
    listenDeepLinks((links) => handled.push(links));
    fake.registration.complete(fake.unlisten);
    await settle();
    fake.emit([]);
    fake.emit([signIn, signIn]);
    expect(handled).toEqual([[signIn]]);
  });

  it("still delivers once when session storage throws", async () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("blocked", "SecurityError");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("blocked", "SecurityError");
    });
    const fake = deepLinkShell([signIn]);
    const handled: string[][] = [];
    listenDeepLinks((links) => handled.push(links));
    fake.registration.complete(fake.unlisten);
    await settle();
    fake.emit([signIn]);
    expect(handled).toEqual([[signIn]]);
  });

  it("ends the listening when stopped before it registered", async () => {
    const fake = deepLinkShell(null);
    const handled: string[][] = [];
    const stop = listenDeepLinks((links) => handled.push(links));
    stop();
    fake.registration.complete(fake.unlisten);
    await settle();
    expect(fake.unlisten).toHaveBeenCalledTimes(1);
    fake.emit([signIn]);
    expect(handled).toEqual([]);
  });

  it("ends the listening once when stopped twice after registering", async () => {
    const fake = deepLinkShell(null);
    const stop = listenDeepLinks(() => {});
    fake.registration.complete(fake.unlisten);
    await settle();
    stop();
    stop();
    expect(fake.unlisten).toHaveBeenCalledTimes(1);
  });
});

describe("external links", () => {
  let openUrl: ReturnType<typeof vi.fn<(url: string) => Promise<void>>>;

  beforeEach(() => {
    openUrl = vi.fn(() => Promise.resolve());
    install({ opener: { openUrl } });
    document.body.innerHTML = `
      <a id="blank" href="https://example.com/terms/" target="_blank"><span id="inner">Terms</span></a>
      <a id="same" href="#section">Section</a>
      <a id="empty" target="_blank">No address</a>`;
  });

  function click(id: string): MouseEvent {
    const event = new MouseEvent("click", { bubbles: true, cancelable: true });
    document.getElementById(id)!.dispatchEvent(event);
    return event;
  }

  it("opens new-window links in the system browser and keeps the page", async () => {
    const stop = routeExternalLinks();
    expect(click("inner").defaultPrevented).toBe(true);
    expect(click("same").defaultPrevented).toBe(false);
    expect(click("empty").defaultPrevented).toBe(false);
    await settle();
    expect(openUrl.mock.calls).toEqual([["https://example.com/terms/"]]);
    stop();
    click("blank");
    await settle();
    expect(openUrl).toHaveBeenCalledTimes(1);
  });

  it("replaces window.open while routing and restores it on stop", async () => {
    const pageOpen = window.open;
    const stop = routeExternalLinks();
    expect(window.open(new URL("https://maps.example/dir"))).toBeNull();
    expect(window.open()).toBeNull();
    await settle();
    expect(openUrl.mock.calls).toEqual([["https://maps.example/dir"]]);
    stop();
    expect(window.open).toBe(pageOpen);
  });

  it.each([
    ["https://www.google.com/maps/search/?api=1&query=Tokyo", true],
    ["http://example.com", true],
    ["mailto:someone@example.com", true],
    ["tel:+81312345678", true],
    ["javascript:alert(1)", false],
    ["JavaScript:alert(1)", false],
    ["file:///etc/passwd", false],
    ["data:text/html,<script>alert(1)</script>", false],
    ["ferrowin://auth?code=x", false],
    ["not a url", false],
  ])("opens %j: %s", async (url, opens) => {
    await openExternal(url);
    expect(openUrl.mock.calls).toEqual(opens ? [[url]] : []);
  });

  it("opens a new tab outside the shell, for openable addresses only", async () => {
    delete (globalThis as Record<string, unknown>)[SHELL_GLOBAL];
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    await openExternal("https://example.com/privacy/");
    await openExternal("javascript:alert(1)");
    expect(open.mock.calls).toEqual([
      ["https://example.com/privacy/", "_blank", "noopener,noreferrer"],
    ]);
  });

  it.each([
    [
      "a refused open",
      { opener: { openUrl: () => Promise.reject("no default browser") } },
      "no default browser",
    ],
    ["a shell without an opener", {}, "unsupported"],
  ] as [string, ShellApi, string][])("reports %s with the address", async (_, shell, reason) => {
    install(shell);
    const failures: OpenFailure[] = [];
    const stop = onOpenFailed((f) => failures.push(f));
    await expect(openExternal("https://example.com/terms/")).resolves.toBe(false);
    stop();
    await openExternal("https://example.com/after-stop/");
    expect(failures).toEqual([{ url: "https://example.com/terms/", reason }]);
  });

  it("reports a failed open of a routed link, and nothing for one that opened", async () => {
    const failures: OpenFailure[] = [];
    const stopReports = onOpenFailed((f) => failures.push(f));
    const stop = routeExternalLinks();
    window.open("https://example.com/ok");
    await settle();
    openUrl.mockImplementationOnce(() => Promise.reject("xdg-open failed"));
    window.open("https://example.com/blocked");
    await settle();
    stop();
    stopReports();
    expect(failures).toEqual([{ url: "https://example.com/blocked", reason: "xdg-open failed" }]);
  });

  it("takes only openable addresses from reports sent by others", () => {
    const failures: OpenFailure[] = [];
    const stop = onOpenFailed((f) => failures.push(f));
    for (const url of ["javascript:alert(1)", "https://example.com/x", 7]) {
      window.dispatchEvent(new CustomEvent(OPEN_FAILED_EVENT, { detail: { url } }));
    }
    stop();
    expect(failures).toEqual([{ url: "https://example.com/x", reason: "" }]);
  });
});
