// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createStore } from "../store";
import { json } from "../testReplies";
import { INITIAL_SESSION, sessionScreen, type SessionState } from "./profile";
import {
  handleAuthLink,
  loadProfile,
  onUnauthorized,
  prefetchProfile,
  readPageResult,
  refreshProfile,
  setLocalProfile,
  signOut,
} from "./session";
import { makeProfile } from "./testProfile";

const PROFILE = makeProfile();

type Route = (url: string, init?: RequestInit) => Response | Promise<Response>;

function stubFetch(route: Route) {
  const mock = vi.fn(async (url: string, init?: RequestInit) => route(url, init));
  vi.stubGlobal("fetch", mock);
  return mock;
}

const newSession = (patch: Partial<SessionState> = {}) =>
  createStore<SessionState>({ ...INITIAL_SESSION, loading: false, ...patch });
const toast = () => ({ toast: vi.fn() });

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

describe("loadProfile", () => {
  test.each([
    [200, "main"],
    [401, "signIn"],
    [500, "serviceDown"],
  ] as const)("status %i shows %s", async (status, screen) => {
    stubFetch(() => json(status === 200 ? PROFILE : {}, status));
    const s = newSession();
    const pending = loadProfile(s);
    expect(sessionScreen(s.get())).toBe("splash");
    await pending;
    expect(sessionScreen(s.get())).toBe(screen);
  });

  test("the start-up request is answered once; the next load (Try again) asks anew", async () => {
    let replies = 0;
    const mock = stubFetch(() => (++replies === 1 ? json({}, 500) : json(PROFILE)));
    prefetchProfile();
    expect(mock).toHaveBeenCalledTimes(1);
    const s = newSession();
    await loadProfile(s);
    expect(mock).toHaveBeenCalledTimes(1);
    expect(sessionScreen(s.get())).toBe("serviceDown");
    await loadProfile(s);
    expect(mock).toHaveBeenCalledTimes(2);
    expect(sessionScreen(s.get())).toBe("main");
  });

  test("no reply shows the service-down screen", async () => {
    stubFetch(() => Promise.reject(new TypeError("offline")));
    const s = newSession({ profile: PROFILE });
    await loadProfile(s);
    expect(sessionScreen(s.get())).toBe("serviceDown");
  });
});

test("a 401 keeps the stored token; signing out removes it after the logout request left", () => {
  localStorage.setItem("desktop-token", "tok");
  const s = newSession({ profile: PROFILE });
  onUnauthorized(s);
  expect(s.get().profile).toBeNull();
  expect(localStorage.getItem("desktop-token")).toBe("tok");

  let tokenAtLogout: string | null = "unset";
  stubFetch(() => {
    tokenAtLogout = localStorage.getItem("desktop-token");
    return json({});
  });
  s.set({ profile: PROFILE });
  signOut(s);
  expect(tokenAtLogout).toBe("tok");
  expect(localStorage.getItem("desktop-token")).toBeNull();
  expect(s.get().profile).toBeNull();
});

test("page-address results are read once and the address is cleaned", () => {
  stubFetch(() => json(PROFILE));
  window.history.replaceState(null, "", "/?error=invalid_state&created=1&move=mv&email=a%40b.c");
  const s = newSession();
  readPageResult(s);
  expect(s.get()).toMatchObject({
    authError: "invalid_state",
    welcome: true,
    moveOffer: { token: "mv", email: "a@b.c" },
  });
  expect(window.location.search).toBe("");
});

describe("handleAuthLink", () => {
  test("error and code together: only the error", async () => {
    const f = stubFetch(() => json({}));
    const s = newSession();
    await handleAuthLink(s, ["ferrowin://auth?error=access_denied&code=c1"], toast());
    expect(s.get().authError).toBe("access_denied");
    expect(f).not.toHaveBeenCalled();
  });

  test("only the first sign-in link of a list is handled", async () => {
    const f = stubFetch((url) =>
      url === "/auth/desktop/exchange" ? json({ token: "new" }) : json(PROFILE),
    );
    const s = newSession();
    await handleAuthLink(
      s,
      [
        "https://x.example",
        "ferrowin://auth?code=c1&created=1&people=1",
        "ferrowin://auth?code=c2",
      ],
      toast(),
    );
    const exchanges = f.mock.calls.filter(([url]) => url === "/auth/desktop/exchange");
    expect(exchanges).toHaveLength(1);
    expect(JSON.parse(String(exchanges[0][1]?.body))).toEqual({ code: "c1" });
    expect(localStorage.getItem("desktop-token")).toBe("new");
    expect(s.get()).toMatchObject({ welcome: true, contacts: true, profile: PROFILE });
  });

  test("a list without a sign-in link changes nothing", async () => {
    const f = stubFetch(() => json({}));
    await handleAuthLink(newSession(), ["ferrowin://other?code=1"], toast());
    expect(f).not.toHaveBeenCalled();
  });

  test("409 toasts and leaves the session", async () => {
    stubFetch(() => json({ error: "account_belongs_to_other_user" }, 409));
    const s = newSession({ profile: PROFILE });
    const effects = toast();
    await handleAuthLink(s, ["ferrowin://auth?code=c1"], effects);
    expect(effects.toast).toHaveBeenCalledWith("err.desktopOtherUser");
    expect(s.get().profile).toBe(PROFILE);
  });

  test.each([
    [401, "desktop_signin_failed"],
    [200, null],
  ])("other refusal, then /api/me %i -> auth error %s", async (meStatus, error) => {
    stubFetch((url) =>
      url === "/api/me" ? json(PROFILE, meStatus) : json({ error: "invalid_code" }, 400),
    );
    const s = newSession();
    await handleAuthLink(s, ["ferrowin://auth?code=c1"], toast());
    expect(s.get().authError).toBe(error);
  });

  test("a move offer and a TickTick connection", async () => {
    stubFetch(() => json(PROFILE));
    const s = newSession();
    await handleAuthLink(s, ["ferrowin://auth?move=tok"], toast());
    expect(s.get().moveOffer).toEqual({ token: "tok", email: "" });
    const effects = toast();
    await handleAuthLink(s, ["ferrowin://auth?connected=ticktick"], effects);
    expect(effects.toast).toHaveBeenCalledWith("toast.ticktickConnected");
    expect(s.get().profile).toEqual(PROFILE);
  });
});

describe("refreshProfile", () => {
  // Each request is answered when the test says so, with the profile it names.
  function heldReplies() {
    const pending: ((r: Response) => void)[] = [];
    stubFetch(() => new Promise<Response>((resolve) => pending.push(resolve)));
    return pending;
  }
  const named = (userId: string) => makeProfile({ userId });

  test.each([
    ["the newer answer first", [1, 0], "second"],
    ["in order", [0, 1], "second"],
  ])("two loads answered %s show the newer one", async (_, order, shown) => {
    const pending = heldReplies();
    const s = newSession({ profile: named("before") });
    const loads = [refreshProfile(s), refreshProfile(s)];
    const bodies = [named("first"), named("second")];
    for (const i of order) {
      pending[i]!(json(bodies[i]));
      await loads[i];
    }
    expect(s.get().profile?.userId).toBe(shown);
  });

  test("an answer asked before a change made here does not undo it", async () => {
    const pending = heldReplies();
    const s = newSession({ profile: named("before") });
    const load = refreshProfile(s);
    setLocalProfile(s, named("edited here"));
    pending[0]!(json(named("before")));
    await load;
    expect(s.get().profile?.userId).toBe("edited here");
    // A load asked after the change is taken.
    const next = refreshProfile(s);
    pending[1]!(json(named("confirmed")));
    await next;
    expect(s.get().profile?.userId).toBe("confirmed");
  });

  test.each([
    ["a 401", (s: ReturnType<typeof newSession>) => onUnauthorized(s)],
    ["a sign-out", (s: ReturnType<typeof newSession>) => signOut(s)],
  ])("an answer in flight across %s does not sign back in", async (_, leave) => {
    const pending = heldReplies();
    const s = newSession({ profile: named("before") });
    const load = refreshProfile(s);
    leave(s);
    pending[0]!(json(named("before")));
    await load;
    expect(s.get().profile).toBeNull();
    // Nor does one asked afterwards (it does not even ask): only a full load signs in.
    const asked = pending.length;
    await refreshProfile(s);
    expect(pending.length).toBe(asked);
    expect(s.get().profile).toBeNull();
  });
});
