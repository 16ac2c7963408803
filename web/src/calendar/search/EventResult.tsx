import type { Translate } from "../../foundation/shell/translate";
import { displayTitle, type CalendarEvent } from "../model";
import type { Locale } from "../time";
import { resultWhen } from "./resultText";
import type { PaletteEventSearch } from "./types";
import "./search.css";

/** A found event in the palette: its calendar's colour, its title and when it is. */
export function EventResult({
  event,
  search,
  locale,
  t,
}: {
  event: CalendarEvent;
  search: PaletteEventSearch;
  locale: Locale;
  t: Translate;
}) {
  const when = resultWhen(
    event,
    search.zone,
    search.today,
    search.clockFormat,
    locale,
    t("search.allDay"),
  );
  return (
    <>
      <span
        className="palette-event-dot"
        aria-hidden="true"
        style={{ ["--event-color" as string]: event.color }}
      />
      <span className="palette-title">{displayTitle(event, t)}</span>
      <span className="palette-when">{when}</span>
    </>
  );
}

/** The heading of the found events, with the switch for hidden calendars when there are any. */
export function EventsHeading({ search, t }: { search: PaletteEventSearch; t: Translate }) {
  return (
    <div className="palette-heading palette-events-heading">
      <span>{t("search.events")}</span>
      {search.hiddenCalendars && (
        <label
          className="palette-include-hidden"
          // The query field keeps the focus and with it the keyboard.
          onMouseDown={(e) => e.preventDefault()}
        >
          <input
            type="checkbox"
            checked={search.includeHidden}
            onChange={(e) => search.onIncludeHidden(e.currentTarget.checked)}
          />
          {t("search.includeHidden")}
        </label>
      )}
    </div>
  );
}
