// The product-analytics wire client, in its own script file: only loaded when
// the build configures a project key. Events go to the ingestion host's
// capture endpoint; delivery is best effort and never reported to the user.
import type {
  AnalyticsClient,
  AnalyticsOptions,
  AnalyticsProperties,
  AnalyticsSettings,
} from "./analytics";

type Send = (url: string, body: string) => Promise<unknown>;

const sendWithFetch: Send = (url, body) =>
  fetch(url, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body,
    keepalive: true,
  });

function anonymousId(): string {
  return globalThis.crypto?.randomUUID?.() ?? `anon-${Date.now()}-${Math.random()}`;
}

export function createAnalyticsClient(
  settings: AnalyticsSettings,
  options: AnalyticsOptions,
  send: Send = sendWithFetch,
): AnalyticsClient {
  const endpoint = `${settings.host}/capture/`;
  const registered: AnalyticsProperties = {};
  let distinctId = anonymousId();
  let identified = false;

  const post = (event: string, properties: Record<string, unknown>) => {
    const body = JSON.stringify({
      api_key: settings.key,
      event,
      timestamp: new Date().toISOString(),
      properties: {
        ...registered,
        ...properties,
        distinct_id: distinctId,
        // Anonymous visitors get no person profile.
        $process_person_profile: options.personProfiles !== "identified_only" || identified,
      },
    });
    send(endpoint, body).catch(() => {});
  };

  return {
    register(properties) {
      Object.assign(registered, properties);
    },
    capture(event, properties = {}) {
      post(event, properties);
    },
    identify(userId) {
      if (identified && userId === distinctId) return;
      const previous = distinctId;
      distinctId = userId;
      identified = true;
      post("$identify", { $anon_distinct_id: previous });
    },
    reset() {
      distinctId = anonymousId();
      identified = false;
    },
  };
}
