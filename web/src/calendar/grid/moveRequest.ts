import type { CalendarEvent, EventWrite } from "../model";
import { addDays, zonedFromInstant, zonedFromWall, type IsoDate, type Zone } from "../time";

function hhmm(minutes: number): string {
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return `${String(h).padStart(2, "0")}:${String(m).padStart(2, "0")}`;
}

/** The instant of minute `minutes` of `date` in the display zone; 1440 is 00:00 of the next day. */
function wallOf(date: IsoDate, minutes: number, displayZone: Zone, eventZone: Zone) {
  const day = minutes >= 1440 ? addDays(date, 1) : date;
  const at = zonedFromWall(`${day}T${hhmm(minutes >= 1440 ? 0 : minutes)}:00`, displayZone);
  return eventZone === displayZone ? at : zonedFromInstant(at.utc, eventZone);
}

/** Wall clocks always carry seconds in a move; the toolkit may leave them out. */
function withSeconds(wall: string): string {
  return wall.length === 16 ? `${wall}:00` : wall.slice(0, 19);
}

export interface MovePlan {
  /** The event as it should look once the move is stored. */
  moved: CalendarEvent;
  payload: EventWrite & { start: string; end: string; tz: string; allDay: false };
}

/** A move by whole days, of a timed or an all-day event. */
export interface ShiftPlan {
  moved: CalendarEvent;
  payload: EventWrite & { start: string; end: string; allDay: boolean };
}

/** A wall clock `days` later, same time of day. */
function shiftedWall(wall: string, days: number): string {
  return `${addDays(wall.slice(0, 10), days)}${wall.slice(10)}`;
}

/**
 * The event `days` days later at the same time of day in its own zone (the
 * month view and the all-day row move by days). All-day events move their dates.
 */
export function planShift(event: CalendarEvent, days: number, displayZone: Zone): ShiftPlan {
  if (event.allDay) {
    const start = addDays(event.startWall.slice(0, 10), days);
    const end = addDays(event.endWall.slice(0, 10), days);
    return {
      moved: { ...event, startWall: start, endWall: end },
      payload: { start, end, allDay: true },
    };
  }
  const zone = event.startTz || displayZone;
  const s = zonedFromWall(withSeconds(shiftedWall(event.startWall, days)), zone);
  const e = zonedFromWall(withSeconds(shiftedWall(event.endWall, days)), zone);
  const startWall = withSeconds(s.wallClock);
  const endWall = withSeconds(e.wallClock);
  return {
    moved: {
      ...event,
      startUtc: s.utc,
      endUtc: e.utc,
      startTz: zone,
      endTz: zone,
      startWall,
      endWall,
    },
    payload: { start: startWall, end: endWall, tz: zone, allDay: false },
  };
}

/**
 * A move of an event to `date`, `start`..`end` minutes of the display zone,
 * re-expressed in the event's own zone so that zone is kept.
 */
export function planMove(
  event: CalendarEvent,
  date: IsoDate,
  start: number,
  end: number,
  displayZone: Zone,
): MovePlan {
  const zone = event.startTz || displayZone;
  const s = wallOf(date, start, displayZone, zone);
  const e = wallOf(date, end, displayZone, zone);
  const startWall = withSeconds(s.wallClock);
  const endWall = withSeconds(e.wallClock);
  return {
    moved: {
      ...event,
      startUtc: s.utc,
      endUtc: e.utc,
      startTz: zone,
      endTz: zone,
      startWall,
      endWall,
    },
    payload: { start: startWall, end: endWall, tz: zone, allDay: false },
  };
}

/** The payload that puts a moved event back at its former walls and zone. */
export function undoPayload(before: CalendarEvent, displayZone: Zone): EventWrite {
  if (before.allDay) {
    return { start: before.startWall.slice(0, 10), end: before.endWall.slice(0, 10), allDay: true };
  }
  return {
    start: withSeconds(before.startWall),
    end: withSeconds(before.endWall),
    tz: before.startTz || displayZone,
    allDay: false,
  };
}

/**
 * The event `minutes` later (earlier when negative), the same length, in its
 * own zone: a keyboard move by steps. All-day events move by whole days of
 * 1,440 minutes.
 */
export function planNudge(event: CalendarEvent, minutes: number, displayZone: Zone): ShiftPlan {
  if (event.allDay) return planShift(event, Math.trunc(minutes / 1440), displayZone);
  const zone = event.startTz || displayZone;
  const startUtc = event.startUtc ?? zonedFromWall(withSeconds(event.startWall), zone).utc;
  const endUtc = event.endUtc ?? zonedFromWall(withSeconds(event.endWall), zone).utc;
  const later = (utc: string) => new Date(Date.parse(utc) + minutes * 60_000).toISOString();
  const s = zonedFromInstant(later(startUtc).replace(".000Z", "Z"), zone);
  const e = zonedFromInstant(later(endUtc).replace(".000Z", "Z"), zone);
  const startWall = withSeconds(s.wallClock);
  const endWall = withSeconds(e.wallClock);
  return {
    moved: {
      ...event,
      startUtc: s.utc,
      endUtc: e.utc,
      startTz: zone,
      endTz: zone,
      startWall,
      endWall,
    },
    payload: { start: startWall, end: endWall, tz: zone, allDay: false },
  };
}
