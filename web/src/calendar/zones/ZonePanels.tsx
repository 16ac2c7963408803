import { useEffect, useId, useRef, useState, type CSSProperties, type KeyboardEvent } from "react";
import { useFocusTrap } from "../../foundation/shell/useFocusTrap";
import type { ZoneOverride } from "../../foundation/preferences";
import type { Translate } from "../../foundation/shell/translate";
import { isComposing } from "../../foundation/shell/ime";
import { useDismiss } from "../../foundation/shell/useDismiss";
import {
  cityTable,
  clockFormatter,
  searchZones,
  zoneCity,
  zoneLabel,
  type City,
  type ClockFormat,
  type Locale,
  type Zone,
  type ZoneMatch,
} from "../time";
import { zoneDifference } from "./difference";
import { distinctCity } from "./zoneSettings";
import "./zones.css";

/** The city table, loaded once on first use. */
export function useCityTable(): readonly City[] | undefined {
  const [cities, setCities] = useState<readonly City[]>();
  useEffect(() => {
    let live = true;
    void cityTable().then((table) => {
      if (live) setCities(table);
    });
    return () => {
      live = false;
    };
  }, []);
  return cities;
}

/** The first six zones matching a query, with the city table once it is in. */
export function useZoneSearch(query: string, now: string): ZoneMatch[] {
  const cities = useCityTable();
  if (query.trim() === "") return [];
  return searchZones(query, now, { cities: cities ?? [], limit: 6 });
}

export function zoneLine(m: ZoneMatch): string {
  return [m.zone, m.offsetText, ...(m.country ? [m.country] : [])].join(" · ");
}

/** Where a panel opens: 4 pixels below an anchor's bottom-left corner, or centred. */
function placement(anchor: DOMRect | null): CSSProperties | undefined {
  if (!anchor) return undefined;
  return { position: "fixed", left: anchor.left, top: anchor.bottom + 4 };
}

export function OverridePicker(p: {
  anchor: DOMRect | null;
  now: string;
  t: Translate;
  /** What the picker is for; viewing in another zone unless told. */
  title?: string;
  onPick(next: ZoneOverride): void;
  onClose(): void;
}) {
  const { t } = p;
  const title = p.title ?? t("cmd.tzOverride");
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);
  const matches = useZoneSearch(query, p.now);
  const listId = useId();
  // A press anywhere outside closes it, the grid's too: the grid takes its
  // presses on pointerdown and cancels the mouse events that follow.
  useDismiss(p.onClose, ".tz-override-picker", "pointerdown");
  const dialogRef = useRef<HTMLDivElement>(null);
  useFocusTrap(dialogRef);
  const current = matches.length > 0 ? Math.min(active, matches.length - 1) : -1;
  const pick = (m: ZoneMatch) => {
    const city = distinctCity(m.zone, m.city);
    p.onPick({ tz: m.zone, ...(city ? { city } : {}) });
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (isComposing(e.nativeEvent)) return;
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      if (matches.length === 0) return;
      const step = e.key === "ArrowDown" ? 1 : -1;
      setActive((current + step + matches.length) % matches.length);
    } else if (e.key === "Enter" && current >= 0) {
      e.preventDefault();
      pick(matches[current]);
    }
  };
  return (
    <div
      ref={dialogRef}
      className={`tz-override-picker${p.anchor ? "" : " centered"}`}
      role="dialog"
      aria-label={title}
      style={placement(p.anchor)}
    >
      <div className="tz-panel-title">{title}</div>
      <input
        className="tz-search"
        autoFocus
        role="combobox"
        aria-autocomplete="list"
        aria-expanded={matches.length > 0}
        aria-controls={listId}
        aria-activedescendant={current >= 0 ? `${listId}-${current}` : undefined}
        value={query}
        placeholder={t("tz.search")}
        aria-label={t("tz.search")}
        onChange={(e) => {
          setQuery(e.target.value);
          setActive(0);
        }}
        onKeyDown={onKeyDown}
      />
      <ul className="tz-results" role="listbox" id={listId} aria-label={title}>
        {matches.map((m, i) => (
          <li
            key={`${m.zone}-${m.id ?? m.city}`}
            id={`${listId}-${i}`}
            role="option"
            aria-selected={i === current}
            className={`tz-result${i === current ? " active" : ""}`}
            // The focus stays in the search field, which owns the keyboard.
            onMouseDown={(e) => e.preventDefault()}
            onMouseEnter={() => setActive(i)}
            onClick={() => pick(m)}
          >
            <span className="tz-chip">{m.label ?? m.city}</span>
            <span className="tz-result-city">{m.city}</span>
            <span className="tz-result-line">{zoneLine(m)}</span>
          </li>
        ))}
      </ul>
      {query.trim() !== "" && matches.length === 0 && (
        <div className="tz-empty">{t("tz.override.empty")}</div>
      )}
    </div>
  );
}

export function PromoteConfirm(p: {
  zone: Zone;
  city?: string | null;
  anchor: DOMRect;
  displayZone: Zone;
  now: string;
  clockFormat: ClockFormat;
  locale: Locale;
  t: Translate;
  onConfirm(next: ZoneOverride): void;
  onClose(): void;
}) {
  const { t } = p;
  useDismiss(p.onClose, ".tz-override-confirm", "pointerdown");
  const dialogRef = useRef<HTMLDivElement>(null);
  useFocusTrap(dialogRef);
  const clock = clockFormatter(p.clockFormat, p.locale, p.zone).format(new Date(p.now));
  return (
    <div
      ref={dialogRef}
      className="tz-override-picker tz-override-confirm"
      role="dialog"
      aria-label={t("tz.override.confirm")}
      style={placement(p.anchor)}
    >
      <div className="tz-panel-title">
        {p.city || zoneCity(p.zone)} · {p.zone}
      </div>
      <div className="tz-confirm-time">
        {clock} · {zoneDifference(p.zone, p.displayZone, p.now)}
      </div>
      <button
        type="button"
        className="tz-confirm-button"
        onClick={() => p.onConfirm({ tz: p.zone, ...(p.city ? { city: p.city } : {}) })}
      >
        {t("tz.override.confirm")}
      </button>
    </div>
  );
}

export function OverrideStrip(p: { override: ZoneOverride; t: Translate; onBack(): void }) {
  const { t } = p;
  return (
    <div className="tz-override-strip" role="status">
      <span>
        {t("tz.viewing", p.override.city ?? zoneCity(p.override.tz), zoneLabel(p.override.tz))}
      </span>
      <button type="button" onClick={p.onBack}>
        {t("tz.back")}
      </button>
    </div>
  );
}
