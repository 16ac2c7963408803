import type { Translate } from "../../foundation/shell/translate";
import { displayTitle, type CalendarEvent } from "../model";
import { formatClock, type ClockFormat, type IsoDate, type Locale } from "../time";

const DATE_FORMATS: Record<Locale, Intl.DateTimeFormat> = {
  en: new Intl.DateTimeFormat("en-GB", {
    weekday: "long",
    day: "numeric",
    month: "long",
    timeZone: "UTC",
  }),
  ja: new Intl.DateTimeFormat("ja-JP", {
    weekday: "long",
    day: "numeric",
    month: "long",
    timeZone: "UTC",
  }),
};

/** "Tuesday 5 January" in English, "1月5日火曜日" in Japanese. */
export function longDate(date: IsoDate, locale: Locale): string {
  const at = new Date(`${date}T12:00:00Z`);
  if (locale === "ja") return DATE_FORMATS.ja.format(at);
  // Built from the parts: engines differ on the comma after the weekday.
  const part = (type: Intl.DateTimeFormatPartTypes) =>
    DATE_FORMATS.en.formatToParts(at).find((p) => p.type === type)?.value ?? "";
  return `${part("weekday")} ${part("day")} ${part("month")}`;
}

export interface LabelContext {
  clockFormat: ClockFormat;
  locale: Locale;
  t: Translate;
}

function responseText(status: string | null | undefined, t: Translate): string | null {
  switch (status) {
    case "accepted":
      return t("a11y.response.accepted");
    case "declined":
      return t("a11y.response.declined");
    case "tentative":
      return t("a11y.response.tentative");
    case "needsAction":
      return t("a11y.response.needsAction");
    default:
      return null;
  }
}

/**
 * What a screen reader says for an event: title, day, times, place, calendar
 * and the user's answer, e.g. "Standup, Tuesday 5 January, 9:00 to 9:15,
 * Room 4B, Work calendar, accepted". `span` is null for an all-day event.
 */
export function eventLabel(
  event: CalendarEvent,
  date: IsoDate,
  span: { start: number; end: number } | null,
  ctx: LabelContext,
): string {
  const { t } = ctx;
  const place = event.placeName || event.location;
  const parts = [
    displayTitle(event, t),
    longDate(date, ctx.locale),
    span
      ? t(
          "a11y.timeRange",
          formatClock(span.start, ctx.clockFormat, ctx.locale),
          formatClock(span.end, ctx.clockFormat, ctx.locale),
        )
      : t("event.allDay"),
    place || null,
    event.calendarSummary ? t("a11y.calendar", event.calendarSummary) : null,
    responseText(event.responseStatus, t),
  ];
  return parts.filter((part): part is string => !!part).join(t("a11y.separator"));
}
