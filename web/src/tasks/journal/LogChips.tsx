import { useCallback, useId, useRef, useState } from "react";
import {
  formatClock,
  minutesInZone,
  type ClockFormat,
  type Locale,
  type Zone,
} from "../../calendar/time";
import type { Translate } from "../../foundation/shell/translate";
import { HoverCard, useHideOnScroll } from "./HoverCard";
import type { LogChip } from "./journal";

const PROVIDERS: Record<string, string> = { "google-tasks": "Google Tasks", ticktick: "TickTick" };

export interface LogChipsProps {
  chips: readonly LogChip[];
  hourHeight: number;
  zone: Zone;
  clockFormat: ClockFormat;
  locale: Locale;
  t: Translate;
}

/** The completions of one day column, as chips at the minute they were logged. */
export function LogChips(p: LogChipsProps) {
  return (
    <>
      {p.chips.map((chip) => (
        <Chip key={`${chip.minute}-${chip.items[0].id}`} chip={chip} p={p} />
      ))}
    </>
  );
}

function Chip({ chip, p }: { chip: LogChip; p: LogChipsProps }) {
  const { t } = p;
  const ref = useRef<HTMLDivElement>(null);
  const [hover, setHover] = useState(false);
  const cardId = useId();
  const hide = useCallback(() => setHover(false), []);
  useHideOnScroll(hover, hide);
  const single = chip.items.length === 1 ? chip.items[0] : null;
  const classes = ["log-chip"];
  if (!single) classes.push("log-chip--count");
  if (single?.inferred) classes.push("log-chip--inferred");
  const title = (s: string) => (s === "(no title)" ? t("task.noTitle") : s || "Untitled");
  return (
    <div
      ref={ref}
      className={classes.join(" ")}
      aria-describedby={hover ? cardId : undefined}
      style={{ top: `${(chip.minute / 1440) * 100}%` }}
      onPointerDown={(e) => e.stopPropagation()}
      onMouseDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
    >
      {`✓ ${single ? single.title || "Untitled" : chip.items.length}`}
      {hover && ref.current && (
        <HoverCard anchor={ref.current} id={cardId} className="log-card">
          {chip.items.map((c) => (
            <div key={c.id} className="log-card-item">
              <div className="log-card-title">{title(c.title)}</div>
              <div className="log-card-meta">
                {[safeClock(c.at, p), c.listName, PROVIDERS[c.source] ?? c.source]
                  .filter(Boolean)
                  .join(" · ")}
              </div>
              {c.notes && <div className="log-card-notes">{c.notes}</div>}
              {c.inferred && <div className="log-card-inferred">{t("log.inferred")}</div>}
            </div>
          ))}
        </HoverCard>
      )}
    </div>
  );
}

function safeClock(at: string, p: LogChipsProps): string {
  try {
    return formatClock(minutesInZone(at, p.zone), p.clockFormat, p.locale);
  } catch {
    return "";
  }
}
