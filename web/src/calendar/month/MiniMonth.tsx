import "./month.css";
import { useState } from "react";
import type { Translate } from "../../foundation/shell/translate";
import {
  addMonths,
  cachedDateFormatter,
  monthGridDates,
  monthStartOf,
  type IsoDate,
  type Locale,
} from "../time";
import { miniDayClass } from "./buckets";

export interface MiniMonthProps {
  anchor: IsoDate;
  today: IsoDate;
  locale: Locale;
  onSelectDay(date: IsoDate): void;
  onSelectMonth(firstOfMonth: IsoDate): void;
  t: Translate;
}

/** The sidebar's month: it keeps its own shown month, set from the anchor once. */
export function MiniMonth(p: MiniMonthProps) {
  const { t } = p;
  const [shown, setShown] = useState(() => monthStartOf(p.anchor));
  const title = cachedDateFormatter(p.locale, {
    month: "short",
    year: "numeric",
    timeZone: "UTC",
  }).format(new Date(`${shown}T00:00:00Z`));
  return (
    <div className="mini-month">
      <div className="mini-month-head">
        <button
          type="button"
          className="mini-nav"
          aria-label={t("nav.prev", t("nav.unit.month"))}
          onClick={() => setShown((m) => addMonths(m, -1))}
        >
          ‹
        </button>
        <button
          type="button"
          className="mini-title"
          title={t("cmd.view.month")}
          onClick={() => p.onSelectMonth(shown)}
        >
          {title}
        </button>
        <button
          type="button"
          className="mini-nav"
          aria-label={t("nav.next", t("nav.unit.month"))}
          onClick={() => setShown((m) => addMonths(m, 1))}
        >
          ›
        </button>
      </div>
      <div className="mini-grid">
        {[0, 1, 2, 3, 4, 5, 6].map((i) => (
          <span key={`w${i}`} className="mini-weekday" aria-hidden="true">
            {t("weekday.narrow", i)}
          </span>
        ))}
        {monthGridDates(shown).map((date) => (
          <button
            key={date}
            type="button"
            className={miniDayClass(date, shown, p.today, p.anchor)}
            data-date={date}
            onClick={() => p.onSelectDay(date)}
          >
            {Number(date.slice(8))}
          </button>
        ))}
      </div>
    </div>
  );
}
