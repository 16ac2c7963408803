import { clockFormatter, type ClockFormat, type Locale } from "../../calendar/time";
import type { MessageKey, Translate } from "../shell/translate";

const MINUTE_MS = 60_000;

function toMs(time: number | string | Date): number {
  if (typeof time === "number") return time;
  if (typeof time === "string") return Date.parse(time);
  return time.getTime();
}

// The machine's own zone, in the user's clock format and the interface locale.
function localClock(ms: number, format: ClockFormat, locale: Locale): string {
  const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
  return clockFormatter(format, locale, zone).format(ms);
}

/** How long ago a sync happened: "just now", "{m} min ago", else the clock time. */
export function syncAgoText(
  t: Translate,
  time: number | string | Date,
  now: number | string | Date,
  format: ClockFormat,
  locale: Locale,
): string {
  const at = toMs(time);
  const m = Math.round((toMs(now) - at) / MINUTE_MS);
  if (m < 1) return t("sync.justNow") ?? "";
  if (m < 60) return t("sync.minAgo", m) ?? "";
  return t("sync.atTime", localClock(at, format, locale)) ?? "";
}

/** Status of a connected account or task service, from its last sync in epoch ms. */
export function syncedText(
  t: Translate,
  time: number | null | undefined,
  now: number = Date.now(),
): string {
  if (time === null || time === undefined) return t("synced.never") ?? "";
  const m = Math.round((now - time) / MINUTE_MS);
  if (m < 1) return t("synced.justNow") ?? "";
  if (m < 60) return t("synced.minutes", m) ?? "";
  const h = Math.round(m / 60);
  if (h < 24) return t("synced.hours", h) ?? "";
  return t("synced.days", Math.round(h / 24)) ?? "";
}

/**
 * Whether the service answers on this machine's loopback address: the local
 * service, which stands in for Google, so no Google push reaches it.
 */
export function isLoopbackService(base: string): boolean {
  let host: string;
  try {
    host = new URL(base).hostname;
  } catch {
    return false;
  }
  return host === "localhost" || host === "[::1]" || /^127(\.\d{1,3}){3}$/.test(host);
}

/** The line that says how calendars stay current. */
export function syncModeKey(push: boolean, loopback: boolean): MessageKey {
  if (!push) return "settings.accounts.syncPoll";
  return loopback ? "settings.accounts.syncLocal" : "settings.accounts.syncPush";
}
