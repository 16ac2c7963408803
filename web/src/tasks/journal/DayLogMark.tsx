import { useCallback, useId, useRef, useState } from "react";
import type { IsoDate } from "../../calendar/time";
import type { Translate } from "../../foundation/shell/translate";
import { HoverCard, useHideOnScroll } from "./HoverCard";
import { hasEntry, markContent, moodEntry, type Annotation } from "./journal";

export interface DayLogMarkProps {
  date: IsoDate;
  today: IsoDate;
  journalToday: IsoDate;
  annotation: Annotation | undefined;
  popoverOpen: boolean;
  pop: boolean;
  onOpen(date: IsoDate, anchor: { x: number; y: number }): void;
  t: Translate;
}

/** The small mark in a day header or month cell; hover shows the day, press opens the log. */
export function DayLogMark(p: DayLogMarkProps) {
  const { t, annotation } = p;
  const ref = useRef<HTMLButtonElement>(null);
  const [hover, setHover] = useState(false);
  const cardId = useId();
  const entry = hasEntry(annotation);
  const showCard = hover && entry && !p.popoverOpen;

  const hide = useCallback(() => setHover(false), []);
  useHideOnScroll(showCard, hide);

  if (p.date > p.today) return null;
  const isToday = p.date === p.journalToday;
  const label = isToday ? t("cmd.dayLog") : t("daylog.mark");
  const classes = ["day-log-mark"];
  if (entry) classes.push("has-entry");
  if (isToday) classes.push("is-today");
  if (p.pop) classes.push("is-pop");

  return (
    <>
      <button
        ref={ref}
        type="button"
        className={classes.join(" ")}
        data-date={p.date}
        aria-label={label}
        title={showCard ? undefined : label}
        aria-describedby={showCard ? cardId : undefined}
        onMouseEnter={() => setHover(true)}
        onMouseLeave={() => setHover(false)}
        onPointerDown={(e) => e.stopPropagation()}
        onMouseDown={(e) => e.stopPropagation()}
        onClick={(e) => {
          e.stopPropagation();
          setHover(false);
          const r = e.currentTarget.getBoundingClientRect();
          p.onOpen(p.date, { x: r.left + r.width / 2, y: r.bottom });
        }}
      >
        {markContent(annotation)}
      </button>
      {showCard && annotation && ref.current && (
        <HoverCard anchor={ref.current} id={cardId} className="day-log-card">
          {annotation.mood != null && (
            <div className="day-log-card-mood">{`${moodEntry(annotation.mood).emoji} ${t(moodEntry(annotation.mood).label)}`}</div>
          )}
          {annotation.note && <div className="day-log-card-note">{annotation.note}</div>}
        </HoverCard>
      )}
    </>
  );
}
