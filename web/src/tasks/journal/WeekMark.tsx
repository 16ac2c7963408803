import { weekRangeLabel, type IsoDate, type Locale } from "../../calendar/time";
import type { Translate } from "../../foundation/shell/translate";

/** The review mark of a month row: a dot, filled once the week is reviewed. */
export function WeekMark(p: {
  monday: IsoDate;
  reviewed: boolean;
  locale: Locale;
  onOpen(monday: IsoDate): void;
  t: Translate;
}) {
  return (
    <button
      type="button"
      className={`week-mark${p.reviewed ? " has-entry" : ""}`}
      title={p.t("review.title")}
      aria-label={p.t("review.forWeek", weekRangeLabel(p.monday, p.locale))}
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => {
        e.stopPropagation();
        p.onOpen(p.monday);
      }}
    >
      <span className="week-mark-dot" aria-hidden="true" />
    </button>
  );
}
