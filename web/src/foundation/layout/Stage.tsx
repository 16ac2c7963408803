import { CalendarView, type CalendarViewInput } from "../../calendar/grid/CalendarView";
import type { CalendarEvent } from "../../calendar/model";
import type { ClockFormat, IsoDate, Locale, ViewKind, ViewRange, Zone } from "../../calendar/time";
import type { Translate } from "../shell/translate";
import { ChevronIcon } from "./icons";

export interface StageProps {
  /** Accessible name of the view: its title. */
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
  calendarView: CalendarViewInput;
  t: Translate;
}

/** The stage: the current view, with the step buttons fixed over it. */
export function Stage(p: StageProps) {
  const { t } = p;
  return (
    <div className="stage-row">
      <div className="stage" style={{ ["--grid-nav-inset" as string]: `${p.navInset}px` }}>
        <section className={`calendar-view view-${p.view}`} aria-label={p.label}>
          <CalendarView
            {...p.calendarView}
            view={p.view}
            range={p.range}
            events={p.events}
            displayZone={p.displayZone}
            today={p.today}
            now={p.now}
            clockFormat={p.timeFormat}
            locale={p.locale}
            t={t}
          />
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
