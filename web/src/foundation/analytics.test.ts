import { describe, expect, it, vi } from "vitest";
import {
  ANALYTICS_OPTIONS,
  analyticsSettings,
  initAnalytics,
  makeAnalytics,
  track,
  type AnalyticsClient,
  type AnalyticsSettings,
} from "./analytics";
import { createAnalyticsClient } from "./analytics-client";

const settings: AnalyticsSettings = { key: "phc_" + "k".repeat(44), host: "https://ingest.test" };

function recordingClient() {
  const calls: unknown[][] = [];
  const client: AnalyticsClient = {
    register: (properties) => calls.push(["register", properties]),
    capture: (event, properties) => calls.push(["capture", event, properties]),
    identify: (userId) => calls.push(["identify", userId]),
    reset: () => calls.push(["reset"]),
  };
  return { calls, client };
}

describe("analyticsSettings", () => {
  it.each([
    [{}, null],
    [{ VITE_ANALYTICS_KEY: "", VITE_ANALYTICS_HOST: "https://ingest.test" }, null],
    [{ VITE_ANALYTICS_KEY: "  ", VITE_ANALYTICS_HOST: "https://ingest.test" }, null],
    [{ VITE_ANALYTICS_KEY: "key" }, null],
    [{ VITE_ANALYTICS_KEY: "key", VITE_ANALYTICS_HOST: "ingest.test" }, null],
    [
      { VITE_ANALYTICS_KEY: "key", VITE_ANALYTICS_HOST: "https://ingest.test/" },
      { key: "key", host: "https://ingest.test" },
    ],
  ])("%j -> %j", (env, expected) => {
    expect(analyticsSettings(env)).toEqual(expected);
  });

  it("is off in this build, so nothing is loaded or sent", async () => {
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    await initAnalytics();
    track("app_opened");
    expect(fetchSpy).not.toHaveBeenCalled();
    fetchSpy.mockRestore();
  });
});

describe("makeAnalytics", () => {
  it("never loads without settings", async () => {
    const load = vi.fn();
    const analytics = makeAnalytics(null, load);
    await analytics.initAnalytics();
    analytics.track("app_opened");
    analytics.identifyUser("u1");
    analytics.resetAnalytics();
    expect(load).not.toHaveBeenCalled();
  });

  it("drops calls until loaded, then registers env and forwards them", async () => {
    const { calls, client } = recordingClient();
    const create = vi.fn(() => client);
    const analytics = makeAnalytics(settings, () => Promise.resolve(create));
    analytics.track("view_switched", { view: "month" });
    analytics.identifyUser("early");
    const ready = analytics.initAnalytics();
    analytics.track("too_soon");
    await ready;
    analytics.track("view_switched", { view: "day" });
    analytics.identifyUser("u1");
    analytics.resetAnalytics();
    expect(create).toHaveBeenCalledWith(settings, ANALYTICS_OPTIONS);
    expect(calls).toEqual([
      ["register", { env: "desktop" }],
      ["capture", "view_switched", { view: "day" }],
      ["identify", "u1"],
      ["reset"],
    ]);
  });

  it("loads once however often it is started", async () => {
    const { client } = recordingClient();
    const load = vi.fn(() => Promise.resolve(() => client));
    const analytics = makeAnalytics(settings, load);
    await Promise.all([analytics.initAnalytics(), analytics.initAnalytics()]);
    await analytics.initAnalytics();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("stays off quietly when the client fails to load or to run", async () => {
    const failing = makeAnalytics(settings, () => Promise.reject(new Error("offline")));
    await expect(failing.initAnalytics()).resolves.toBeUndefined();
    failing.track("app_opened");

    const throwing = makeAnalytics(settings, () =>
      Promise.resolve(() => ({
        register: () => {},
        capture: () => {
          throw new Error("broken");
        },
        identify: () => {},
        reset: () => {},
      })),
    );
    await throwing.initAnalytics();
    expect(() => throwing.track("app_opened")).not.toThrow();
  });
});

describe("createAnalyticsClient", () => {
  function capture() {
    const sent: { url: string; body: Record<string, unknown> }[] = [];
    const send = vi.fn((url: string, body: string) => {
      sent.push({ url, body: JSON.parse(body) as Record<string, unknown> });
      return Promise.resolve();
    });
    return { sent, client: createAnalyticsClient(settings, ANALYTICS_OPTIONS, send) };
  }

  it("sends registered properties with each event, anonymously until identified", () => {
    const { sent, client } = capture();
    client.register({ env: "desktop" });
    client.capture("tasks_rail_toggled", { open: true });
    client.identify("user-7");
    client.capture("event_created");
    expect(sent.map((entry) => entry.url)).toEqual([
      "https://ingest.test/capture/",
      "https://ingest.test/capture/",
      "https://ingest.test/capture/",
    ]);
    const [first, identify, second] = sent.map((entry) => entry);
    expect(first.body).toMatchObject({
      api_key: settings.key,
      event: "tasks_rail_toggled",
      properties: { env: "desktop", open: true, $process_person_profile: false },
    });
    const anonymous = (first.body.properties as Record<string, unknown>).distinct_id;
    expect(identify.body).toMatchObject({
      event: "$identify",
      properties: { distinct_id: "user-7", $anon_distinct_id: anonymous },
    });
    expect(second.body).toMatchObject({
      event: "event_created",
      properties: { env: "desktop", distinct_id: "user-7", $process_person_profile: true },
    });
  });

  it("starts a new anonymous identity on reset", () => {
    const { sent, client } = capture();
    client.identify("user-7");
    client.reset();
    client.capture("app_opened");
    const properties = sent[1].body.properties as Record<string, unknown>;
    expect(properties.distinct_id).not.toBe("user-7");
    expect(properties.$process_person_profile).toBe(false);
  });

  it("ignores a failed delivery", async () => {
    const client = createAnalyticsClient(settings, ANALYTICS_OPTIONS, () =>
      Promise.reject(new Error("offline")),
    );
    expect(() => client.capture("app_opened")).not.toThrow();
    await Promise.resolve();
  });
});
