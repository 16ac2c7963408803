import { useMemo } from "react";
import {
  addDays,
  allDayIndices,
  cachedDateFormatter,
  formatClockRange,
  splitAcrossDays,
  type ClockFormat,
  type IsoDate,
  type Locale,
  type ViewKind,
  type ViewRange,
  type Zone,
} from "../../calendar/time";
import {
  displayTitle,
  glyphClass,
  kindClass,
  pastClass,
  responseClass,
  titleGlyph,
  type CalendarEvent,
} from "../../calendar/model";
import type { Translate } from "../shell/translate";
import { ChevronIcon } from "./icons";

interface DayEntry {
  event: CalendarEvent;
  /** Minutes of day of this day's part; null for all-day entries. */
  minutes: [number, number] | null;
}

/** The entries of each day of the range; timed events by their segments in the display zone. */
export function entriesByDay(events: CalendarEvent[], range: ViewRange, zone: Zone): DayEntry[][] {
  const days: DayEntry[][] = Array.from({ length: range.days }, () => []);
  for (const event of events) {
    try {
      if (event.allDay) {
        for (const i of allDayIndices(event.startWall, event.endWall, range.start, range.days)) {
          days[i].push({ event, minutes: null });
        }
      } else if (event.startUtc && event.endUtc) {
        const segments = splitAcrossDays(
          { utc: event.startUtc },
          { utc: event.endUtc },
          range.start,
          zone,
          range.days,
        );
        for (const s of segments)
          days[s.dayIndex].push({ event, minutes: [s.startMinutes, s.endMinutes] });
      }
    } catch {
      // A malformed record is left out of the layout rather than breaking the view.
    }
  }
  for (const day of days) day.sort((a, b) => (a.minutes?.[0] ?? -1) - (b.minutes?.[0] ?? -1));
  return days;
}

export interface StageProps {
  /** Accessible name of the list: the view's title. */
  label: string;
  view: ViewKind;
  range: ViewRange;
  events: CalendarEvent[];
  displayZone: Zone;
  today: IsoDate;
  now: string;
  timeFormat: ClockFormat;
  locale: Locale;
  navInset: number;
  onStep(direction: -1 | 1): void;
  unitText: string;
  t: Translate;
}

/** The stage: the visible range's events as a plain list, with the step buttons. */
export function Stage(p: StageProps) {
  const { t } = p;
  const { events, range, displayZone } = p;
  // Splitting events into day segments is the costly part; redo it only when its inputs change.
  const days = useMemo(
    () => entriesByDay(events, range, displayZone),
    [events, range, displayZone],
  );
  const dayFormat = cachedDateFormatter(p.locale, {
    weekday: "long",
    month: "long",
    day: "numeric",
    timeZone: "UTC",
  });
  return (
    <div className="stage-row">
      <div className="stage" style={{ ["--grid-nav-inset" as string]: `${p.navInset}px` }}>
        <section className={`range-list view-${p.view}`} aria-label={p.label}>
          {days.map((entries, i) => {
            const date = addDays(p.range.start, i);
            if (entries.length === 0) return null;
            return (
              <section
                key={date}
                className={`range-day${date === p.today ? " today" : ""}`}
                data-date={date}
              >
                <h3 className="range-day-title">
                  {dayFormat.format(new Date(`${date}T00:00:00Z`))}
                </h3>
                <ul className="range-events">
                  {entries.map(({ event, minutes }) => {
                    const glyph = titleGlyph(event);
                    const cls =
                      "range-event" +
                      kindClass(event) +
                      pastClass(event, p.now, p.today) +
                      responseClass(event);
                    return (
                      <li
                        key={`${event.id}-${date}`}
                        className={cls}
                        data-event-id={event.id}
                        data-calendar-id={event.calendarId}
                        style={{ ["--event-color" as string]: event.color }}
                      >
                        <span className="range-event-time">
                          {minutes
                            ? formatClockRange(minutes[0], minutes[1], p.timeFormat, p.locale)
                            : t("event.allDay")}
                        </span>
                        {event.duplicates && <span className="event-dup-mark" aria-hidden="true" />}
                        {glyph && (
                          <span className={glyphClass(event)} aria-hidden="true">
                            {glyph}
                          </span>
                        )}
                        <span className="range-event-title">{displayTitle(event, t)}</span>
                        <span className="range-event-calendar">{event.calendarSummary}</span>
                      </li>
                    );
                  })}
                </ul>
              </section>
            );
          })}
        </section>
        <button
          type="button"
          className="stage-step prev"
          aria-label={t("nav.prev", p.unitText)}
          onClick={() => p.onStep(-1)}
        >
          <ChevronIcon direction="left" />
        </button>
        <button
          type="button"
          className="stage-step next"
          aria-label={t("nav.next", p.unitText)}
          onClick={() => p.onStep(1)}
        >
          <ChevronIcon direction="right" />
        </button>
      </div>
    </div>
  );
}
