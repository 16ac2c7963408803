import { useEffect, useRef } from "react";
import { useFocusTrap } from "../../foundation/shell/useFocusTrap";
import { isComposing } from "../../foundation/shell/ime";
import type { Translate } from "../../foundation/shell/translate";
import {
  convertToZones,
  dayPhase,
  formatClock,
  rangeSeparator,
  solarDayForZone,
  zoneLabel,
  type ClockFormat,
  type Locale,
  type Zone,
} from "../time";
import {
  bandOf,
  DAY,
  dragBand,
  dragMinutes,
  position,
  TICKS,
  wallOf,
  type Band,
  type DragPart,
} from "./timeline";

/** The part of the event draft the timeline reads and writes. */
export interface TimelineDraft {
  startDate: string;
  endDate: string;
  startTime: string;
  endTime: string;
  tz: Zone;
}

export interface ZoneTimelineProps {
  draft: TimelineDraft;
  displayZone: Zone;
  extraZones: readonly Zone[];
  clockFormat: ClockFormat;
  locale: Locale;
  t: Translate;
  onChange(patch: Partial<TimelineDraft>): void;
  onClose(): void;
}

const minutesOf = (hhmm: string) => +hhmm.slice(0, 2) * 60 + +hhmm.slice(3, 5);

function tickText(hour: number, format: ClockFormat, locale: Locale): string {
  return format === "24h" ? String(hour).padStart(2, "0") : formatClock(hour * 60, format, locale);
}

/** Local phase of each hour of the draft zone's day, in one row's zone. */
function phaseCells(reference: string, source: Zone, zone: Zone): string[] {
  const [at] = convertToZones(reference, "00:00", source, [zone]);
  const offset = position(reference, at.date, at.time);
  const solar = solarDayForZone(zone, at.date);
  return Array.from({ length: 24 }, (_, v) => {
    const minutes = (((offset + 60 * v) % DAY) + DAY) % DAY;
    return dayPhase(minutes, solar);
  });
}

/** The event's time band across every followed zone, draggable in quarter hours. */
export function ZoneTimeline(p: ZoneTimelineProps) {
  const { t, draft } = p;
  const closeRef = useRef(p.onClose);
  const dialogRef = useRef<HTMLDivElement>(null);
  useFocusTrap(dialogRef);
  useEffect(() => {
    closeRef.current = p.onClose;
  });
  // Escape closes the timeline only, not the form beneath it: taken before the
  // window's own listeners see it.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || isComposing(e)) return;
      e.stopPropagation();
      e.preventDefault();
      closeRef.current();
    };
    const onPress = (e: MouseEvent) => {
      if (e.target instanceof Element && e.target.closest(".tz-timeline")) return;
      closeRef.current();
    };
    window.addEventListener("keydown", onKey, true);
    document.addEventListener("mousedown", onPress);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      document.removeEventListener("mousedown", onPress);
    };
  }, []);
  const trackRef = useRef<HTMLDivElement>(null);
  const press = useRef<{ part: DragPart; x: number; band: Band; width: number } | null>(null);

  const reference = draft.startDate;
  const band = bandOf(
    position(reference, draft.startDate, draft.startTime),
    position(reference, draft.endDate, draft.endTime),
  );
  const zones = [...new Set([draft.tz, p.displayZone, ...p.extraZones])];
  const sep = rangeSeparator(p.locale);
  const clock = (hhmm: string) => formatClock(minutesOf(hhmm), p.clockFormat, p.locale);

  const begin = (part: DragPart) => (e: React.PointerEvent) => {
    e.preventDefault();
    e.stopPropagation();
    press.current = {
      part,
      x: e.clientX,
      band,
      width: trackRef.current?.getBoundingClientRect().width ?? 0,
    };
    (e.currentTarget as Element).setPointerCapture?.(e.pointerId);
  };
  const move = (e: React.PointerEvent) => {
    const at = press.current;
    if (!at) return;
    const next = dragBand(at.part, at.band, dragMinutes(e.clientX - at.x, at.width));
    const start = wallOf(reference, next.start);
    const end = wallOf(reference, next.end);
    p.onChange({
      startDate: start.date,
      startTime: start.time,
      endDate: end.date,
      endTime: end.time,
    });
  };
  const end = () => {
    press.current = null;
  };

  const left = (m: number) => `${(m / DAY) * 100}%`;
  return (
    <div className="overlay tz-timeline-overlay">
      <div ref={dialogRef} className="modal tz-timeline" role="dialog" aria-label={t("tzt.aria")}>
        <header className="modal-header">
          <h2>{t("tzt.title")}</h2>
          <button type="button" aria-label={t("tzt.close")} onClick={p.onClose}>
            ×
          </button>
        </header>
        <p className="tzt-hint">{t("tzt.hint")}</p>
        <div className="tzt-grid">
          <div className="tzt-labels">
            <div className="tzt-axis-spacer" />
            {zones.map((zone, i) => {
              const [s] = convertToZones(draft.startDate, draft.startTime, draft.tz, [zone]);
              const [e] = convertToZones(draft.endDate, draft.endTime, draft.tz, [zone]);
              return (
                <div key={zone} className={`tzt-label${i === 0 ? " source" : ""}`}>
                  <span className="tz-chip">{zoneLabel(zone)}</span>
                  <span>
                    {clock(s.time)}
                    {sep}
                    {clock(e.time)}
                  </span>
                </div>
              );
            })}
          </div>
          <div className="tzt-track" ref={trackRef} onPointerMove={move} onPointerUp={end}>
            <div className="tzt-axis">
              {TICKS.map((h) => (
                <span key={h} style={{ left: left(h * 60) }}>
                  {tickText(h, p.clockFormat, p.locale)}
                </span>
              ))}
            </div>
            {zones.map((zone) => (
              <div key={zone} className="tzt-row">
                {phaseCells(reference, draft.tz, zone).map((phase, v) => (
                  <span key={v} className={`tzt-cell phase-${phase}`} />
                ))}
              </div>
            ))}
            <div
              className="tzt-band"
              role="slider"
              tabIndex={0}
              aria-label={t("tzt.band")}
              aria-valuemin={0}
              aria-valuemax={DAY}
              aria-valuenow={band.start}
              aria-valuetext={t("tzt.range", clock(draft.startTime), clock(draft.endTime))}
              style={{ left: left(band.start), width: left(band.end - band.start) }}
              onPointerDown={begin("band")}
            >
              <span className="tzt-handle start" onPointerDown={begin("start")} />
              <span className="tzt-handle end" onPointerDown={begin("end")} />
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}
