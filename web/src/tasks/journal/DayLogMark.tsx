import { useEffect, useId, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { IsoDate } from "../../calendar/time";
import type { Translate } from "../../foundation/shell/translate";
import { cardPosition, hasEntry, markContent, moodEntry, type Annotation } from "./journal";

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

  useEffect(() => {
    if (!showCard) return;
    const hide = () => setHover(false);
    window.addEventListener("scroll", hide, true);
    window.addEventListener("resize", hide);
    return () => {
      window.removeEventListener("scroll", hide, true);
      window.removeEventListener("resize", hide);
    };
  }, [showCard]);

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
      {showCard &&
        ref.current &&
        createPortal(
          <HoverCard id={cardId} mark={ref.current} annotation={annotation!} t={t} />,
          document.body,
        )}
    </>
  );
}

function HoverCard(p: { id: string; mark: HTMLElement; annotation: Annotation; t: Translate }) {
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const card = ref.current;
    if (!card) return;
    const r = p.mark.getBoundingClientRect();
    setPos(
      cardPosition(
        { left: r.left, top: r.top, width: r.width, height: r.height },
        { width: card.offsetWidth, height: card.offsetHeight },
        { width: window.innerWidth, height: window.innerHeight },
      ),
    );
  }, [p.mark]);
  const { mood, note } = p.annotation;
  return (
    <div
      ref={ref}
      id={p.id}
      role="tooltip"
      className="day-log-card"
      style={{
        position: "fixed",
        left: pos?.left ?? 0,
        top: pos?.top ?? 0,
        visibility: pos ? "visible" : "hidden",
      }}
    >
      {mood != null && (
        <div className="day-log-card-mood">{`${moodEntry(mood).emoji} ${p.t(moodEntry(mood).label)}`}</div>
      )}
      {note && <div className="day-log-card-note">{note}</div>}
    </div>
  );
}
