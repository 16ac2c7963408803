import { afterEach, describe, expect, it, vi } from "vitest";
import { makeEvent } from "../calendar/model/testEvents";
import type { Profile } from "../foundation/session/profile";
import { json } from "../foundation/testReplies";
import { lookAfter, setCalendarLook, type LookChange } from "./calendarLook";

afterEach(() => vi.unstubAllGlobals());

const PROFILE: Profile = {
  userId: "u",
  push: true,
  degraded: false,
  maps: true,
  jpTransit: true,
  accounts: [
    {
      id: "a",
      email: "a@example.com",
      displayName: "",
      isPrimary: true,
      needsReauth: false,
      lastSyncedAt: null,
      calendars: [
        {
          id: "work",
          summary: "Mine",
          color: "#0B8043",
          accessRole: "owner",
          isPrimary: true,
          hidden: false,
          informational: false,
          providerSummary: "Work",
          providerColor: "#123456",
        },
      ],
    },
  ],
};

describe("what a calendar shows after a change", () => {
  it.each<[string, LookChange, { summary: string; color: string }]>([
    ["a new name keeps the colour", { name: "Team" }, { summary: "Team", color: "#0B8043" }],
    ["a new colour keeps the name", { color: "#D81B60" }, { summary: "Mine", color: "#D81B60" }],
    [
      "null goes back to the provider's name",
      { name: null },
      { summary: "Work", color: "#0B8043" },
    ],
    [
      "null goes back to the provider's colour",
      { color: null },
      { summary: "Mine", color: "#123456" },
    ],
  ])("%s", (_, change, shown) => {
    expect(lookAfter(PROFILE, "work", change)).toEqual(shown);
  });

  it("leaves a calendar the profile does not hold alone", () => {
    expect(lookAfter(PROFILE, "elsewhere", { name: "x" })).toBeUndefined();
  });
});

function harness() {
  let profile: Profile | null = PROFILE;
  let events = [
    makeEvent({ id: "e1", calendarId: "work" }),
    makeEvent({ id: "e2", calendarId: "other" }),
  ];
  const log: string[] = [];
  return {
    deps: {
      getProfile: () => profile,
      setProfile: (p: Profile) => {
        profile = p;
      },
      refreshProfile: async () => {
        log.push("refresh");
        profile = PROFILE;
      },
      setEvents: (update: (e: typeof events) => typeof events) => {
        events = update(events);
      },
      reloadEvents: () => log.push("reload"),
      onFailed: () => log.push("failed"),
    },
    profile: () => profile!.accounts[0].calendars[0],
    events: () => events,
    log,
  };
}

describe("sending a change", () => {
  it("shows it at once on the calendar and its events, sends it and reloads the events", async () => {
    const sent: unknown[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (_url: string, init: RequestInit) => {
        sent.push(JSON.parse(String(init.body)));
        return json({});
      }),
    );
    const h = harness();
    await setCalendarLook(h.deps, "work", { color: "#D81B60" });
    expect(sent).toEqual([{ color: "#D81B60" }]);
    expect(h.profile()).toMatchObject({ summary: "Mine", color: "#D81B60" });
    expect(h.events().map((e) => e.color)).toEqual(["#D81B60", "#2383e2"]);
    expect(h.log).toEqual(["reload"]);
  });

  it.each([
    ["a refusal", () => Promise.resolve(json({ error: "bad" }, 400))],
    ["a network failure", () => Promise.reject(new TypeError("offline"))],
  ])("after %s says so and goes back to the service's", async (_, reply) => {
    vi.stubGlobal("fetch", vi.fn(reply));
    const h = harness();
    await setCalendarLook(h.deps, "work", { name: "Team" });
    expect(h.log).toEqual(["failed", "refresh", "reload"]);
    expect(h.profile().summary).toBe("Mine");
  });
});
