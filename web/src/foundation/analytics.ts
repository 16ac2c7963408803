// Product analytics, loaded lazily from its own script file so the main script
// stays small. Without a configured project key nothing is loaded or sent, and
// every call here is a no-op; the same holds until the client has loaded.

export type AnalyticsProperties = Record<string, string | number | boolean | null>;

export interface AnalyticsSettings {
  /** Public project key of the analytics service. */
  key: string;
  /** Ingestion host, e.g. "https://eu.i.example.com". */
  host: string;
}

/** How the client is configured: nothing is captured unless the code records it. */
export interface AnalyticsOptions {
  autocapture: false;
  capturePageviews: false;
  sessionRecording: false;
  personProfiles: "identified_only";
}

export const ANALYTICS_OPTIONS: AnalyticsOptions = {
  autocapture: false,
  capturePageviews: false,
  sessionRecording: false,
  personProfiles: "identified_only",
};

export interface AnalyticsClient {
  register(properties: AnalyticsProperties): void;
  capture(event: string, properties?: AnalyticsProperties): void;
  identify(userId: string): void;
  reset(): void;
}

export type AnalyticsLoader = () => Promise<
  (settings: AnalyticsSettings, options: AnalyticsOptions) => AnalyticsClient
>;

/** The build's analytics settings, or null when analytics is switched off. */
export function analyticsSettings(
  env: Record<string, unknown> = import.meta.env,
): AnalyticsSettings | null {
  const key = typeof env.VITE_ANALYTICS_KEY === "string" ? env.VITE_ANALYTICS_KEY.trim() : "";
  const host = typeof env.VITE_ANALYTICS_HOST === "string" ? env.VITE_ANALYTICS_HOST.trim() : "";
  if (key === "" || !/^https?:\/\/[^/\s]+/.test(host)) return null;
  return { key, host: host.replace(/\/+$/, "") };
}

const loadBundledClient: AnalyticsLoader = () =>
  import("./analytics-client").then((module) => module.createAnalyticsClient);

export interface Analytics {
  /** Loads and configures the client once; resolves when it is ready or off. */
  initAnalytics(): Promise<void>;
  track(event: string, properties?: AnalyticsProperties): void;
  identifyUser(userId: string): void;
  resetAnalytics(): void;
}

export function makeAnalytics(
  settings: AnalyticsSettings | null,
  load: AnalyticsLoader = loadBundledClient,
): Analytics {
  let client: AnalyticsClient | null = null;
  let loading: Promise<void> | null = null;

  // Analytics must never disturb the app: a failing client is dropped quietly.
  const withClient = (action: (ready: AnalyticsClient) => void) => {
    if (!client) return;
    try {
      action(client);
    } catch {
      // Ignored on purpose.
    }
  };

  return {
    initAnalytics() {
      if (loading) return loading;
      if (!settings) {
        loading = Promise.resolve();
        return loading;
      }
      loading = load().then(
        (create) => {
          const ready = create(settings, ANALYTICS_OPTIONS);
          ready.register({ env: "desktop" });
          client = ready;
        },
        () => {},
      );
      return loading;
    },
    track(event, properties) {
      withClient((ready) => ready.capture(event, properties));
    },
    identifyUser(userId) {
      withClient((ready) => ready.identify(userId));
    },
    resetAnalytics() {
      withClient((ready) => ready.reset());
    },
  };
}

const analytics = makeAnalytics(analyticsSettings());

export const initAnalytics = analytics.initAnalytics;
export const track = analytics.track;
export const identifyUser = analytics.identifyUser;
export const resetAnalytics = analytics.resetAnalytics;
