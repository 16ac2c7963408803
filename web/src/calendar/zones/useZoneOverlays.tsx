import { useState, type ReactNode } from "react";
import type { ZoneOverride } from "../../foundation/preferences";
import type { Translator } from "../../lang";
import type { GridGutter } from "../grid/TimeGrid";
import type { ClockFormat, Instant, Locale, Zone } from "../time";
import { OverridePicker, PromoteConfirm } from "./ZonePanels";

/**
 * The shell's two zone overlays: the override picker (centred, or under the
 * primary zone's label) and the confirmation of promoting an extra hour
 * column to the display zone.
 */
export function useZoneOverlays() {
  const [pickerOpen, setPickerOpen] = useState(false);
  const [pickerAnchor, setPickerAnchor] = useState<DOMRect | null>(null);
  const [promote, setPromote] = useState<{ gutter: GridGutter; rect: DOMRect } | null>(null);
  const closePicker = () => {
    setPickerOpen(false);
    setPickerAnchor(null);
  };

  return {
    /** Opens the picker, under `anchor` when given, else centred. */
    openPicker(anchor: DOMRect | null = null) {
      setPickerAnchor(anchor);
      setPickerOpen(true);
    },
    promote: (gutter: GridGutter, rect: DOMRect) => setPromote({ gutter, rect }),
    element(o: {
      now: Instant;
      displayZone: Zone;
      clockFormat: ClockFormat;
      locale: Locale;
      setOverride(next: ZoneOverride | null): void;
      t: Translator;
    }): ReactNode {
      return (
        <>
          {pickerOpen && (
            <OverridePicker
              anchor={pickerAnchor}
              now={o.now}
              t={o.t}
              onPick={(next) => {
                o.setOverride(next);
                closePicker();
              }}
              onClose={closePicker}
            />
          )}
          {promote && (
            <PromoteConfirm
              zone={promote.gutter.zone}
              city={promote.gutter.city}
              anchor={promote.rect}
              displayZone={o.displayZone}
              now={o.now}
              clockFormat={o.clockFormat}
              locale={o.locale}
              t={o.t}
              onConfirm={(next) => {
                o.setOverride(next);
                setPromote(null);
              }}
              onClose={() => setPromote(null)}
            />
          )}
        </>
      );
    },
  };
}
