import { useState } from "react";
import type { ZoneOverride } from "../../foundation/preferences";
import type { Translate } from "../../foundation/shell/translate";
import {
  clockFormatter,
  zoneCity,
  zoneLabel,
  type ClockFormat,
  type Locale,
  type Zone,
} from "../time";
import { zoneDifference } from "./difference";
import { dropIndex, dropMarker, moveRow } from "./reorder";
import { useZoneSearch, zoneLine } from "./ZonePanels";
import {
  addBlocked,
  addExtraZone,
  LABEL_LENGTH,
  MAX_EXTRA_ZONES,
  relabel,
  removeExtraZone,
  setPrimary,
  type ZoneSettings,
} from "./zoneSettings";

export interface ZoneSettingsSectionProps {
  settings: ZoneSettings;
  /** The primary zone in force: `primaryTz`, else the machine's zone. */
  primaryZone: Zone;
  override: ZoneOverride | null;
  now: string;
  clockFormat: ClockFormat;
  locale: Locale;
  t: Translate;
  /** Saves the zone fields; `primaryCity` is null when there is none. */
  onChange(next: ZoneSettings): void;
  onRevertOverride(): void;
}

/** The zone tab of the settings dialog: primary zone, extra hour columns and their order. */
export function ZoneSettingsSection(p: ZoneSettingsSectionProps) {
  const { t, settings } = p;
  const [query, setQuery] = useState("");
  const [dragging, setDragging] = useState<number | null>(null);
  const [drop, setDrop] = useState<number | null>(null);
  const [handle, setHandle] = useState<number | null>(null);
  const matches = useZoneSearch(query, p.now);
  const clock = (zone: Zone) =>
    clockFormatter(p.clockFormat, p.locale, zone).format(new Date(p.now));
  const full = settings.gutters.length >= MAX_EXTRA_ZONES;
  const save = (next: ZoneSettings) =>
    p.onChange({ ...next, primaryCity: next.primaryCity ?? null });
  const marker = dropMarker(drop, settings.gutters.length);

  return (
    <section className="tz-settings">
      <h3>{t("tz.settingsTitle")}</h3>
      <p className="tz-caption">{t("tz.caption")}</p>
      {p.override && (
        <div className="tz-settings-override">
          {t("settings.override.active", p.override.tz)}{" "}
          <button type="button" onClick={p.onRevertOverride}>
            {t("settings.override.revert")}
          </button>
        </div>
      )}
      <h4>{t("tz.primary")}</h4>
      <div className="tz-row tz-primary-row">
        <span className="tz-chip">{zoneLabel(p.primaryZone)}</span>
        <span className="tz-row-city">
          {settings.primaryCity ?? zoneCity(p.primaryZone)}
          <small>{settings.primaryTz === null ? t("tz.followsBrowser") : settings.primaryTz}</small>
        </span>
        <span className="tz-row-time">{clock(p.primaryZone)}</span>
      </div>
      <h4>
        {t("tz.additional")} {settings.gutters.length}/{MAX_EXTRA_ZONES}
      </h4>
      <input
        className="tz-search"
        value={query}
        placeholder={t("tz.search")}
        aria-label={t("tz.search")}
        onChange={(e) => setQuery(e.target.value)}
      />
      {full && query.trim() !== "" && <div className="tz-full">{t("tz.full")}</div>}
      <ul className="tz-results">
        {matches.map((m) => (
          <li key={`${m.zone}-${m.id ?? m.city}`} className="tz-result-row">
            <button
              type="button"
              className="tz-result"
              disabled={addBlocked(settings, p.primaryZone, m.zone) !== null}
              onClick={() => {
                save(addExtraZone(settings, m));
                setQuery("");
              }}
            >
              <span className="tz-chip">{m.label ?? m.city}</span>
              <span className="tz-result-city">
                {m.city} · {clock(m.zone)} · {zoneDifference(m.zone, p.primaryZone, p.now)}
              </span>
              <span className="tz-result-line">{zoneLine(m)}</span>
            </button>
            <button
              type="button"
              className="tz-set-primary"
              onClick={() => {
                save(setPrimary(settings, p.primaryZone, m));
                setQuery("");
              }}
            >
              {t("tz.setPrimary")}
            </button>
          </li>
        ))}
      </ul>
      {settings.gutters.length === 0 && query.trim() === "" && (
        <p className="tz-empty">{t("tz.empty")}</p>
      )}
      <ul className="tz-extra-list">
        {settings.gutters.map((g, i) => (
          <li
            key={g.zone}
            className={`tz-row${marker?.row === i ? ` ${marker.where}` : ""}${
              dragging === i ? " dragging" : ""
            }`}
            draggable={handle === i}
            onDragStart={(e) => {
              e.dataTransfer.effectAllowed = "move";
              e.dataTransfer.setData("text/plain", g.zone);
              setDragging(i);
            }}
            onDragOver={(e) => {
              if (dragging === null) return;
              e.preventDefault();
              const box = e.currentTarget.getBoundingClientRect();
              setDrop(dropIndex(dragging, i, e.clientY > box.top + box.height / 2));
            }}
            onDrop={(e) => {
              e.preventDefault();
              if (dragging !== null && drop !== null) {
                save({ ...settings, gutters: moveRow(settings.gutters, dragging, drop) });
              }
              setDragging(null);
              setDrop(null);
            }}
            onDragEnd={() => {
              setDragging(null);
              setDrop(null);
            }}
          >
            <span
              className="tz-handle"
              title={t("tz.dragReorder")}
              aria-label={t("tz.reorder", g.zone)}
              onPointerEnter={() => setHandle(i)}
              onPointerLeave={() => setHandle((h) => (h === i ? null : h))}
            >
              ⋮⋮
            </span>
            <input
              className="tz-chip tz-label-input"
              aria-label={t("tz.label", g.zone)}
              value={g.label ?? ""}
              maxLength={LABEL_LENGTH}
              onChange={(e) => save(relabel(settings, g.zone, e.target.value))}
            />
            <span className="tz-row-city">
              {g.city || zoneCity(g.zone)}
              <small>{g.zone}</small>
            </span>
            <span className="tz-row-time">
              {clock(g.zone)} · {zoneDifference(g.zone, p.primaryZone, p.now)}
            </span>
            <button
              type="button"
              className="tz-remove"
              aria-label={t("tz.remove", g.zone)}
              onClick={() => save(removeExtraZone(settings, g.zone))}
            >
              ×
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
