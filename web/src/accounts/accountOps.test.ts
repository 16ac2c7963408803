import { afterEach, describe, expect, test, vi } from "vitest";
import type { Account, Profile } from "../foundation/session/profile";
import { json } from "../foundation/testReplies";
import {
  disconnectAccount,
  disconnectConnection,
  makePrimary,
  renameAccount,
  renameTarget,
  withPrimary,
  type ProfileDeps,
} from "./accountOps";
import { setCalendarFlag } from "./calendarFlags";

afterEach(() => vi.unstubAllGlobals());

const account = (id: string, isPrimary: boolean, calendarIds: string[] = []): Account => ({
  id,
  email: `${id}@example.com`,
  displayName: id === "a" ? "Personal" : "",
  isPrimary,
  needsReauth: false,
  lastSyncedAt: null,
  calendars: calendarIds.map((c) => ({
    id: c,
    summary: c,
    color: "#000",
    accessRole: "owner",
    isPrimary: false,
    hidden: false,
    informational: false,
  })),
});

const PROFILE: Profile = {
  userId: "u",
  push: true,
  degraded: false,
  maps: true,
  jpTransit: true,
  accounts: [account("a", true, ["c1"]), account("b", false, ["c2"]), account("c", false)],
};

function harness(profile: Profile = PROFILE) {
  let current: Profile | null = profile;
  const seen: Profile[] = [];
  const deps: ProfileDeps = {
    getProfile: () => current,
    setProfile: (p) => {
      current = p;
      seen.push(p);
    },
    refreshProfile: vi.fn(() => Promise.resolve()),
    loadProfile: vi.fn(() => Promise.resolve()),
    toast: vi.fn(),
  };
  return { deps, seen, profile: () => current };
}

describe("renameTarget", () => {
  test.each([
    ["Personal", "Work", "Work"],
    ["Personal", "  Work  ", "Work"],
    ["Personal", "   ", null],
    ["Personal", "", null],
    ["Personal", "Personal", null],
    ["Personal", " Personal ", null],
    ["", "Main", "Main"],
    ["", "x".repeat(45), "x".repeat(40)],
    ["", "é".repeat(40), "é".repeat(40)],
  ])("current %j, typed %j → %j", (current, typed, expected) => {
    expect(renameTarget(current, typed)).toBe(expected);
  });
});

describe("profile changes", () => {
  test("make primary marks the chosen account and clears every other at once", async () => {
    let release!: (r: Response) => void;
    const fetchMock = vi.fn(() => new Promise<Response>((r) => (release = r)));
    vi.stubGlobal("fetch", fetchMock);
    const h = harness();
    const done = makePrimary(h.deps, "b");
    // Before the answer arrives.
    expect(h.profile()?.accounts.map((a) => a.isPrimary)).toEqual([false, true, false]);
    expect(fetchMock).toHaveBeenCalledWith(
      "/api/accounts/b",
      expect.objectContaining({ method: "PATCH", body: JSON.stringify({ primary: true }) }),
    );
    release(json({}));
    expect(await done).toBe(true);
    expect(h.deps.toast).not.toHaveBeenCalled();
  });

  test("withPrimary keeps untouched accounts as they were", () => {
    const next = withPrimary(PROFILE, "a");
    next.accounts.forEach((a, i) => expect(a).toBe(PROFILE.accounts[i]));
  });

  test.each([
    ["a refusal", () => Promise.resolve(json({ error: "bad" }, 400))],
    ["a network failure", () => Promise.reject(new TypeError("offline"))],
  ])("%s of a rename says so and reloads the service's profile", async (_, reply) => {
    vi.stubGlobal("fetch", vi.fn(reply));
    const h = harness();
    expect(await renameAccount(h.deps, "a", "Main")).toBe(false);
    expect(h.seen[0].accounts[0].displayName).toBe("Main");
    expect(h.deps.toast).toHaveBeenCalledWith("err.changeSave");
    expect(h.deps.refreshProfile).toHaveBeenCalledTimes(1);
  });
});

describe("calendar flags", () => {
  test("a calendar the profile does not hold sends nothing and changes nothing", async () => {
    const fetchMock = vi.fn(() => Promise.resolve(json({})));
    vi.stubGlobal("fetch", fetchMock);
    const h = harness();
    const onFailed = vi.fn();
    await setCalendarFlag({ ...h.deps, onFailed }, "nope", "hidden", true);
    expect(fetchMock).not.toHaveBeenCalled();
    expect(h.seen).toEqual([]);
    expect(onFailed).not.toHaveBeenCalled();
  });

  test("a refused hide shows the error and refreshes the profile", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(() => Promise.resolve(json({}, 500))),
    );
    const h = harness();
    const onFailed = vi.fn();
    await setCalendarFlag({ ...h.deps, onFailed }, "c2", "hidden", true);
    expect(h.seen[0].accounts[1].calendars[0].hidden).toBe(true);
    expect(onFailed).toHaveBeenCalledTimes(1);
    expect(h.deps.refreshProfile).toHaveBeenCalledTimes(1);
  });
});

describe("disconnecting", () => {
  test("an account leaves only with the full reload, never before", async () => {
    const fetchMock = vi.fn(() => Promise.resolve(json({})));
    vi.stubGlobal("fetch", fetchMock);
    const h = harness();
    expect(await disconnectAccount(h.deps, "b")).toBe(true);
    expect(fetchMock).toHaveBeenCalledWith("/api/accounts/b/disconnect", { method: "POST" });
    expect(h.seen).toEqual([]);
    expect(h.deps.loadProfile).toHaveBeenCalledTimes(1);
  });

  test("a refused disconnect (the last account) toasts and changes nothing", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(() => Promise.resolve(json({ error: "last_account" }, 409))),
    );
    const h = harness();
    expect(await disconnectAccount(h.deps, "a")).toBe(false);
    expect(h.deps.toast).toHaveBeenCalledWith("err.accountDisconnect");
    expect(h.deps.loadProfile).not.toHaveBeenCalled();
    expect(h.deps.refreshProfile).not.toHaveBeenCalled();
  });

  test.each([
    [200, true, undefined],
    [404, false, "err.connectionDisconnect"],
  ])("a task connection answered %i reloads the tasks: %s", async (status, reloads, toast) => {
    vi.stubGlobal(
      "fetch",
      vi.fn(() => Promise.resolve(json({}, status))),
    );
    const h = harness();
    const reloadTasks = vi.fn();
    await disconnectConnection(h.deps, "k1", reloadTasks);
    expect(reloadTasks).toHaveBeenCalledTimes(reloads ? 1 : 0);
    expect(h.deps.loadProfile).toHaveBeenCalledTimes(reloads ? 1 : 0);
    if (toast) expect(h.deps.toast).toHaveBeenCalledWith(toast);
    else expect(h.deps.toast).not.toHaveBeenCalled();
  });
});
