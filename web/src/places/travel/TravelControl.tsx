import { useRef, useState } from "react";
import type { CalendarEvent } from "../../calendar/model";
import { useTranslator } from "../../lang";
import { travelEligible } from "../locationKinds";
import { SuggestionList } from "../lookup/SuggestionList";
import type { PlaceLookups, ReversePlace } from "../lookup/types";
import type { PlaceSuggestion } from "../lookup/types";
import { usePlaceSearch } from "../lookup/usePlaceSearch";
import { useListKeys } from "../../foundation/shell/useListKeys";
import { allowedModes, effectiveMode, isInJapan } from "./japan";
import { BUFFER_MINUTES, MODE_KEYS, type TravelMode } from "./modes";
import { coordsText, destinationQuery, type TravelOrigin, type TravelRef } from "./origins";
import { arrivalWall, routePreviewLink } from "./preview";
import "../places.css";

const CURRENT = "__current__";
const CUSTOM = "__custom__";

/** A place held for the current-position or custom origin. */
interface HeldPlace {
  placeId?: string;
  address?: string;
  name: string;
  lat: number;
  lng: number;
}

export interface TravelControlProps {
  event: CalendarEvent;
  origins: readonly TravelOrigin[];
  defaultMode: TravelMode;
  defaultBuffer: number;
  jpTransit: boolean;
  displayZone: string;
  lookups?: PlaceLookups;
  /** Asks for the current position; absent when no position source exists. */
  locate?(): Promise<{ lat: number; lng: number }>;
  onAdd(ref: TravelRef, mode: TravelMode, bufferMinutes: number): void;
}

/** Whether the popover offers travel for this event at all. */
export function travelOffered(
  ev: CalendarEvent,
  origins: readonly TravelOrigin[],
  lookups: PlaceLookups | undefined,
): boolean {
  if (ev.allDay || !travelEligible(ev.location, Boolean(ev.placeId))) return false;
  return origins.length > 0 || lookups !== undefined;
}

function heldRef(p: HeldPlace): TravelRef {
  const fromPlace: NonNullable<Extract<TravelRef, { fromPlace: unknown }>["fromPlace"]> = {
    label: p.name,
    lat: p.lat,
    lng: p.lng,
  };
  if (p.placeId) fromPlace.placeId = p.placeId;
  if (p.address) fromPlace.address = p.address;
  return { fromPlace };
}

/** The popover's "Add travel time" button and its panel. */
export function TravelControl(p: TravelControlProps) {
  const t = useTranslator();
  const [open, setOpen] = useState(false);
  const initial = p.origins.find((o) => o.isDefault)?.id ?? p.origins[0]?.id ?? CUSTOM;
  const [choice, setChoice] = useState(initial);
  const [held, setHeld] = useState<HeldPlace | null>(null);
  const [text, setText] = useState("");
  const [locating, setLocating] = useState<"idle" | "locating" | "failed">("idle");
  const [reverse, setReverse] = useState<ReversePlace | null>(null);
  const lastReverse = useRef<{ lat: number; lng: number; place: ReversePlace } | null>(null);
  const counter = useRef(0);
  const [mode, setMode] = useState<TravelMode>(p.defaultMode);
  const [buffer, setBuffer] = useState(p.defaultBuffer);
  const search = usePlaceSearch(p.lookups?.searchPlaces);
  const pickFrom = (s: PlaceSuggestion) => {
    search.clear();
    p.lookups?.resolvePlace(s.placeId).then(
      (place) =>
        setHeld({
          placeId: place.placeId,
          address: place.address,
          name: place.name || place.address,
          lat: place.lat,
          lng: place.lng,
        }),
      () => undefined,
    );
  };
  const keys = useListKeys(search.suggestions, (s) => s.placeId, pickFrom, search.clear);

  const canLocate = p.locate !== undefined;
  const showOrigin = p.origins.length > 1 || p.lookups !== undefined || canLocate;

  let origin: { ref: TravelRef; query: string } | null = null;
  if (choice === CURRENT || choice === CUSTOM) {
    if (held) origin = { ref: heldRef(held), query: coordsText(held.lat, held.lng) ?? held.name };
  } else {
    const o = p.origins.find((x) => x.id === choice) ?? p.origins[0];
    if (o) origin = { ref: o.ref, query: o.originQuery };
  }
  const dest = destinationQuery(p.event);
  const touchesJapan = isInJapan(dest) || (origin !== null && isInJapan(origin.query));
  const allowed = allowedModes(touchesJapan, p.jpTransit);
  const mode2 = effectiveMode(mode, allowed);

  const choose = (next: string) => {
    counter.current += 1;
    const ticket = counter.current;
    setChoice(next);
    setHeld(null);
    setText("");
    search.clear();
    setReverse(null);
    if (next !== CURRENT || !p.locate) {
      setLocating("idle");
      return;
    }
    setLocating("locating");
    p.locate().then(
      (pos) => {
        if (counter.current !== ticket) return;
        setLocating("idle");
        setHeld({ name: "Current location", lat: pos.lat, lng: pos.lng });
        const last = lastReverse.current;
        if (last && last.lat === pos.lat && last.lng === pos.lng) {
          setReverse(last.place);
          return;
        }
        p.lookups?.reverseGeocode(pos.lat, pos.lng).then(
          (place) => {
            if (!place.name && !place.address) return;
            lastReverse.current = { lat: pos.lat, lng: pos.lng, place };
            if (counter.current === ticket) setReverse(place);
          },
          () => undefined,
        );
      },
      () => {
        if (counter.current === ticket) setLocating("failed");
      },
    );
  };

  return (
    <div className="popover-travel-wrap">
      <button type="button" className="popover-travel" onClick={() => setOpen((o) => !o)}>
        {"🧭 "}
        {t("travel.add")}
      </button>
      {open && (
        <div className="travel-confirm">
          {showOrigin && (
            <label className="travel-origin-field">
              <span>{t("travel.from")}</span>
              <select value={choice} onChange={(e) => choose(e.currentTarget.value)}>
                {p.origins.map((o) => (
                  <option key={o.id} value={o.id}>
                    {o.label}
                  </option>
                ))}
                {canLocate && <option value={CURRENT}>{t("travel.current")}</option>}
                {p.lookups && <option value={CUSTOM}>{t("travel.other")}</option>}
              </select>
            </label>
          )}
          {choice === CURRENT && locating === "locating" && (
            <p className="travel-note">{t("travel.locating")}</p>
          )}
          {choice === CURRENT && locating === "failed" && (
            <p className="travel-note">{t("travel.locateFailed")}</p>
          )}
          {choice === CURRENT && reverse && (reverse.name || reverse.address) && (
            <p className="travel-note">
              {"📍 "}
              {reverse.name || reverse.address}
            </p>
          )}
          {choice === CUSTOM && p.lookups && (
            <div className="place-combo travel-custom">
              <input
                type="text"
                placeholder={t("travel.fromPlaceholder")}
                aria-label={t("travel.fromPlaceholder")}
                value={held ? held.name : text}
                autoComplete="off"
                {...keys.inputProps}
                onKeyDown={(e) => void keys.onKeyDown(e)}
                onChange={(e) => {
                  setHeld(null);
                  setText(e.currentTarget.value);
                  search.onText(e.currentTarget.value);
                }}
              />
              <SuggestionList suggestions={search.suggestions} onPick={pickFrom} keys={keys} />
            </div>
          )}
          <label className="travel-mode-field">
            <span>{t("settings.travel.mode")}</span>
            <select value={mode2} onChange={(e) => setMode(e.currentTarget.value as TravelMode)}>
              {allowed.map((m) => (
                <option key={m} value={m}>
                  {t(MODE_KEYS[m])}
                </option>
              ))}
            </select>
          </label>
          {touchesJapan && !p.jpTransit && <p className="travel-note">{t("travel.noTransitJp")}</p>}
          <label className="travel-buffer-field">
            <span>{t("settings.travel.buffer")}</span>
            <select value={buffer} onChange={(e) => setBuffer(Number(e.currentTarget.value))}>
              {BUFFER_MINUTES.map((n) => (
                <option key={n} value={n}>
                  {t("settings.duration.min", n)}
                </option>
              ))}
            </select>
          </label>
          <div className="travel-confirm-actions">
            {origin && (
              <a
                className="travel-preview"
                href={routePreviewLink(
                  origin.query,
                  dest,
                  mode2,
                  arrivalWall(p.event, buffer, p.displayZone),
                )}
                target="_blank"
                rel="noreferrer"
              >
                {t("travel.preview")}
              </a>
            )}
            <button
              type="button"
              className="travel-confirm-go"
              disabled={!origin}
              onClick={() => {
                if (!origin) return;
                setOpen(false);
                p.onAdd(origin.ref, mode2, buffer);
              }}
            >
              {t("action.add")}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
