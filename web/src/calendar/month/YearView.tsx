import "./month.css";
import { useMemo, useState, type KeyboardEvent } from "react";
import { isComposing } from "../../foundation/shell/ime";
import type { Translate } from "../../foundation/shell/translate";
import { addDays, cachedDateFormatter, monthGridDates, type IsoDate, type Locale } from "../time";
import { longDate } from "../grid/eventLabel";
import { yearDayClass } from "./buckets";

export interface YearViewProps {
  /** Any date of the shown year. */
  anchor: IsoDate;
  today: IsoDate;
  locale: Locale;
  onSelectDay?(date: IsoDate): void;
  t: Translate;
}

/** Twelve small month grids without events. */
export function YearView(p: YearViewProps) {
  const year = p.anchor.slice(0, 4);
  const monthName = cachedDateFormatter(p.locale, { month: "long", timeZone: "UTC" });
  const months = useMemo(
    () =>
      Array.from({ length: 12 }, (_, i) => {
        const first = `${year}-${String(i + 1).padStart(2, "0")}-01`;
        return { first, dates: monthGridDates(first) };
      }),
    [year],
  );
  // One Tab stop for the year's days: the arrows move a day or a week, Home and
  // End to the month's first and last day; Enter opens the day.
  const [focused, setFocused] = useState<IsoDate | null>(null);
  const stop = focused?.startsWith(year)
    ? focused
    : p.today.startsWith(year)
      ? p.today
      : `${year}-01-01`;
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (isComposing(e.nativeEvent) || e.metaKey || e.ctrlKey || e.altKey) return;
    const date = (e.target as HTMLElement).dataset.date;
    if (!date) return;
    const steps: Record<string, number> = {
      ArrowLeft: -1,
      ArrowRight: 1,
      ArrowUp: -7,
      ArrowDown: 7,
    };
    let next: IsoDate | undefined;
    if (e.key in steps) next = addDays(date, steps[e.key]);
    else if (e.key === "Home") next = `${date.slice(0, 7)}-01`;
    else if (e.key === "End")
      next = addDays(`${addDays(`${date.slice(0, 7)}-28`, 4).slice(0, 7)}-01`, -1);
    else return;
    e.preventDefault();
    e.stopPropagation();
    if (!next.startsWith(year)) return;
    setFocused(next);
    e.currentTarget
      .querySelector<HTMLElement>(`.year-day:not(.outside)[data-date="${next}"]`)
      ?.focus();
  };
  return (
    <div
      className="year-view"
      role="group"
      aria-label={p.t("a11y.yearDays")}
      onKeyDown={onKeyDown}
      onFocus={(e) => {
        const date = (e.target as HTMLElement).dataset.date;
        if (date) setFocused(date);
      }}
    >
      {months.map(({ first, dates }) => (
        <section
          key={first}
          className="year-month"
          aria-label={monthName.format(new Date(`${first}T00:00:00Z`))}
        >
          <h3 className="year-month-name">{monthName.format(new Date(`${first}T00:00:00Z`))}</h3>
          <div className="year-grid">
            {[0, 1, 2, 3, 4, 5, 6].map((i) => (
              <span key={`w${i}`} className="year-weekday" aria-hidden="true">
                {p.t("weekday.narrow", i)}
              </span>
            ))}
            {dates.map((date) => {
              const cls = yearDayClass(date, first, p.today);
              const outside = cls.includes(" outside");
              return (
                <button
                  key={date}
                  type="button"
                  className={cls}
                  data-date={date}
                  tabIndex={!outside && date === stop ? 0 : -1}
                  aria-hidden={outside || undefined}
                  aria-label={outside ? undefined : longDate(date, p.locale)}
                  onClick={() => p.onSelectDay?.(date)}
                >
                  {Number(date.slice(8))}
                </button>
              );
            })}
          </div>
        </section>
      ))}
    </div>
  );
}
