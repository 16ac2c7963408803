import { isoWeekNumber, type IsoDate } from "../../calendar/time";
import type { Translate } from "../../foundation/shell/translate";

export type WeekChipDot = "done" | "pending" | null;

/** The week view's "Week n" chip as a button that opens the weekly review. */
export function WeekChip(p: {
  weekStart: IsoDate;
  lookBack: boolean;
  dot: WeekChipDot;
  wrapped: boolean;
  onOpen(): void;
  t: Translate;
}) {
  const { t } = p;
  return (
    <button
      type="button"
      className={`week-chip week-chip-button${p.wrapped ? " is-wrapped" : ""}`}
      title={p.lookBack ? t("topbar.wrapLastWeek") : t("topbar.weeklyReview")}
      onClick={p.onOpen}
    >
      {t("topbar.week", isoWeekNumber(p.weekStart))}
      {p.dot && <span className={`week-chip-dot ${p.dot}`} aria-hidden="true" />}
    </button>
  );
}
