import { useEffect, useRef, useState } from "react";
import { OverridePicker, ZoneTimeline } from "../zones";
import { useLocale, useTranslator } from "../../lang";
import { zoneLabel, type ClockFormat, type Zone } from "../time";
import { startTimePatch, type EventDraft } from "./draft";
import { durationText, mirrorRows, timeSummary, uniqueZones } from "./timeSummary";

/** The zone menu's last entry, which opens the zone search instead of choosing a zone. */
const OTHER_ZONE = "";

interface TimeFieldProps {
  draft: EventDraft;
  clockFormat: ClockFormat;
  displayZone: Zone;
  extraZones: readonly Zone[];
  deviceZone: Zone;
  onChange(patch: Partial<EventDraft>): void;
}

export function TimeField({
  draft,
  clockFormat,
  displayZone,
  extraZones,
  deviceZone,
  onChange,
}: TimeFieldProps) {
  const t = useTranslator();
  const locale = useLocale();
  const [open, setOpen] = useState(false);
  const [timeline, setTimeline] = useState(false);
  const [endDateShown, setEndDateShown] = useState(false);
  // Where the zone search opens (below the zone menu), while it is open.
  const [zoneSearch, setZoneSearch] = useState<{ anchor: DOMRect; now: string } | null>(null);
  const fieldRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    // On the click, not the press: the open popover takes room in the form, and
    // closing it on the press would move what the pointer is about to release on.
    // A click that removed what it landed on (a zone picked in the search)
    // was inside the field all the same.
    const onClick = (e: MouseEvent) => {
      const target = e.target as Node;
      if (target.isConnected && !fieldRef.current?.contains(target)) setOpen(false);
    };
    document.addEventListener("click", onClick);
    return () => document.removeEventListener("click", onClick);
  }, [open]);

  const mirror = mirrorRows(draft, [displayZone, ...extraZones]);
  const duration = durationText(draft);
  const zoneChoices = uniqueZones([draft.tz, displayZone, ...extraZones, deviceZone]);
  const showEndDate = endDateShown || draft.endDate !== draft.startDate;

  const summary = timeSummary(draft, clockFormat, locale);
  const zoneText = !draft.allDay && mirror.length <= 1 ? zoneLabel(draft.tz) : "";
  return (
    <div className="form-time" ref={fieldRef}>
      <button
        type="button"
        className="form-time-summary"
        aria-label={t("form.time.edit")}
        // The summary is drawn from data attributes (see form.css) and read as
        // the description, so the name stays the action's own.
        aria-description={[summary, zoneText, duration].filter(Boolean).join(", ")}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <span className="form-time-text" data-text={summary} />
        {zoneText && <span className="zone-chip" data-text={zoneText} />}
        {duration && <span className="form-duration" data-text={duration} />}
      </button>
      {mirror.length > 1 && (
        <div className="form-mirror" aria-label={t("form.time.openTimeline")}>
          {mirror.map((row) => (
            <div
              key={row.zone}
              className={`form-mirror-row phase-${row.phase}${row.source ? " source" : ""}`}
            >
              <span className="zone-chip">{zoneLabel(row.zone)}</span>
              <span>
                {row.startWeekday !== undefined && (
                  <span className="weekday-badge">{t("weekday.short", row.startWeekday)}</span>
                )}
                {row.startTime} –{" "}
                {row.endWeekday !== undefined && (
                  <span className="weekday-badge">{t("weekday.short", row.endWeekday)}</span>
                )}
                {row.endTime}
              </span>
            </div>
          ))}
        </div>
      )}
      {!draft.allDay && (
        <button type="button" className="form-timeline-open" onClick={() => setTimeline(true)}>
          {t("form.time.openTimeline")}
        </button>
      )}
      {timeline && (
        <ZoneTimeline
          draft={draft}
          displayZone={displayZone}
          extraZones={extraZones}
          clockFormat={clockFormat}
          locale={locale}
          t={t}
          onChange={onChange}
          onClose={() => setTimeline(false)}
        />
      )}
      {open && (
        <div
          className="form-time-popover"
          onKeyDown={(e) => {
            if (e.key === "Escape") {
              e.nativeEvent.stopPropagation();
              setOpen(false);
            }
          }}
        >
          <div className="form-time-row">
            <input
              type="date"
              aria-label={t("form.time.startDate")}
              value={draft.startDate}
              onChange={(e) => {
                const startDate = e.currentTarget.value;
                onChange({
                  startDate,
                  ...(draft.endDate < startDate ? { endDate: startDate } : {}),
                });
              }}
            />
            {!draft.allDay && (
              <input
                type="time"
                aria-label={t("form.time.startTime")}
                value={draft.startTime}
                onChange={(e) => onChange(startTimePatch(draft, e.currentTarget.value))}
              />
            )}
          </div>
          <div className="form-time-row">
            {!draft.allDay && (
              <input
                type="time"
                aria-label={t("form.time.endTime")}
                value={draft.endTime}
                onChange={(e) => onChange({ endTime: e.currentTarget.value })}
              />
            )}
            {showEndDate ? (
              <input
                type="date"
                aria-label={t("form.time.endDate")}
                min={draft.startDate}
                value={draft.endDate}
                onChange={(e) => onChange({ endDate: e.currentTarget.value })}
              />
            ) : (
              <button type="button" className="chip-button" onClick={() => setEndDateShown(true)}>
                {t("form.time.addEndDate")}
              </button>
            )}
          </div>
          <div className="form-time-row">
            <label className="toggle">
              <input
                type="checkbox"
                checked={draft.allDay}
                onChange={(e) => onChange({ allDay: e.currentTarget.checked })}
              />
              {t("form.time.allDay")}
            </label>
            {!draft.allDay && (
              <select
                aria-label={t("form.time.tz")}
                value={draft.tz}
                onChange={(e) => {
                  const value = e.currentTarget.value;
                  if (value !== OTHER_ZONE) onChange({ tz: value });
                  else
                    setZoneSearch({
                      anchor: e.currentTarget.getBoundingClientRect(),
                      now: new Date().toISOString(),
                    });
                }}
              >
                {zoneChoices.map((zone) => (
                  <option key={zone} value={zone}>
                    {zoneLabel(zone)} — {zone}
                  </option>
                ))}
                <option value={OTHER_ZONE}>{t("zonemenu.other")}</option>
              </select>
            )}
            {zoneSearch && (
              // Escape closes the search alone, not the time popover or the form.
              <div
                onKeyDown={(e) => {
                  if (e.key !== "Escape") return;
                  e.stopPropagation();
                  e.nativeEvent.stopPropagation();
                  setZoneSearch(null);
                }}
              >
                <OverridePicker
                  anchor={zoneSearch.anchor}
                  now={zoneSearch.now}
                  title={t("form.time.tz")}
                  t={t}
                  onPick={(picked) => {
                    onChange({ tz: picked.tz });
                    setZoneSearch(null);
                  }}
                  onClose={() => setZoneSearch(null)}
                />
              </div>
            )}
          </div>
        </div>
      )}
    </div>
  );
}
