import { useEffect, useRef } from "react";
import type { Translate } from "../../foundation/shell/translate";
import { formatClockRange, weekdayIndex, type IsoDate } from "../time";
import type { ItemContext } from "./TimedItemView";
import type { MoveEdge } from "./layout";
import { useFocusTrap } from "../../foundation/shell/useFocusTrap";

/** The short weekday name of a date in the interface language. */
export function shortWeekday(t: Translate, date: IsoDate): string {
  return t("weekday.short", weekdayIndex(date));
}

/** "Move to Tue 10 AM–11 AM?" for a card move; "Change to 10 AM–11:30 AM?" for a resize. */
export function moveConfirmText(
  g: { edge: MoveEdge; toStart: number; toEnd: number },
  date: IsoDate,
  ctx: Pick<ItemContext, "clockFormat" | "locale" | "t">,
): string {
  const range = formatClockRange(g.toStart, g.toEnd, ctx.clockFormat, ctx.locale);
  return g.edge === "card"
    ? ctx.t("move.confirm", `${shortWeekday(ctx.t, date)} ${range}`)
    : ctx.t("move.changeTo", range);
}

export function MoveConfirm(p: {
  x: number;
  y: number;
  text: string;
  warn: boolean;
  t: Translate;
  onMove(): void;
  onCancel(): void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  useFocusTrap(ref);
  const { onCancel } = p;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.stopPropagation();
        onCancel();
      }
    };
    const onDown = (e: PointerEvent) => {
      if (!ref.current?.contains(e.target as Node)) onCancel();
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("pointerdown", onDown, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("pointerdown", onDown, true);
    };
  }, [onCancel]);
  const left = Math.max(8, Math.min(p.x, window.innerWidth - 280));
  const top = Math.max(8, Math.min(p.y, window.innerHeight - 140));
  return (
    <div ref={ref} className="move-confirm" role="dialog" aria-label={p.text} style={{ left, top }}>
      <p className="move-confirm-text">{p.text}</p>
      {p.warn && <p className="move-confirm-warn">{p.t("move.inviteeWarn")}</p>}
      <div className="move-confirm-actions">
        <button type="button" className="button" onClick={p.onCancel}>
          {p.t("action.cancel")}
        </button>
        <button type="button" className="button primary" autoFocus onClick={p.onMove}>
          {p.t("action.move")}
        </button>
      </div>
    </div>
  );
}
