import "./month.css";
import { useMemo } from "react";
import type { Translate } from "../../foundation/shell/translate";
import { cachedDateFormatter, monthGridDates, type IsoDate, type Locale } from "../time";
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
  return (
    <div className="year-view">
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
                  tabIndex={outside ? -1 : undefined}
                  aria-hidden={outside || undefined}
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
