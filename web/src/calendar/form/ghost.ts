import { zonedFromWall, type Instant, type IsoDate } from "../time";
import type { EventDraft } from "./draft";

export interface DraftGhost {
  timed: { start: Instant; end: Instant } | null;
  allDay: { first: IsoDate; last: IsoDate } | null;
}

const NO_GHOST: DraftGhost = { timed: null, allDay: null };

/** What the grid draws for a draft being created; nothing for input that does not parse. */
export function ghostOf(draft: EventDraft | null | undefined): DraftGhost {
  if (!draft) return NO_GHOST;
  try {
    if (draft.allDay) {
      zonedFromWall(`${draft.startDate}T00:00`, "UTC");
      zonedFromWall(`${draft.endDate}T00:00`, "UTC");
      return draft.endDate < draft.startDate
        ? NO_GHOST
        : { timed: null, allDay: { first: draft.startDate, last: draft.endDate } };
    }
    const start = zonedFromWall(`${draft.startDate}T${draft.startTime}`, draft.tz).utc;
    const end = zonedFromWall(`${draft.endDate}T${draft.endTime}`, draft.tz).utc;
    return { timed: { start, end }, allDay: null };
  } catch {
    return NO_GHOST;
  }
}
