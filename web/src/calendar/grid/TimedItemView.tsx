import { memo, type PointerEvent as ReactPointerEvent } from "react";
import type { Translate } from "../../foundation/shell/translate";
import {
  displayTitle,
  glyphClass,
  isJoinableNow,
  isTaskBacked,
  isWritableEvent,
  kindClass,
  pastClass,
  providerLabel,
  responseClass,
  titleGlyph,
  type CalendarEvent,
} from "../model";
import { isLinkLike } from "../../places";
import { formatClock, formatClockRange, type ClockFormat, type Locale } from "../time";
import type { TimedItem } from "./dayItems";
import { contentLines, type MoveEdge } from "./layout";

export interface ItemContext {
  hourHeight: number;
  now: string;
  today: string;
  clockFormat: ClockFormat;
  locale: Locale;
  t: Translate;
}

/** The location text an item shows, or nothing when the location is a link. */
export function shownLocation(event: CalendarEvent): string | undefined {
  const text = event.placeName || event.location;
  if (!text || (event.location && isLinkLike(event.location))) return undefined;
  return text;
}

export function TitleLine({
  event,
  t,
  hidden,
}: {
  event: CalendarEvent;
  t: Translate;
  /** Left out of the accessibility tree where the item reads its own name. */
  hidden?: boolean;
}) {
  const glyph = isTaskBacked(event) ? null : titleGlyph(event);
  return (
    <span className="event-title" aria-hidden={hidden || undefined}>
      {isTaskBacked(event) ? (
        <span className="task-badge">{`✓ ${t("event.task")}`}</span>
      ) : (
        glyph && (
          <span className={glyphClass(event)} aria-hidden="true">
            {glyph}
          </span>
        )
      )}
      {event.duplicates && event.duplicates.length > 0 && (
        <span className="event-dup-mark" aria-hidden="true" />
      )}
      {displayTitle(event, t)}
    </span>
  );
}

function MeetingButton({ url }: { url: string }) {
  return (
    <a
      className="event-join"
      href={url}
      target="_blank"
      rel="noopener noreferrer"
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
      // A pointer shortcut: the item itself is the keyboard's stop, and its
      // popover offers the same link.
      tabIndex={-1}
      role="none"
      aria-hidden="true"
    >
      {`▶ ${providerLabel(url)}`}
    </a>
  );
}

const HANDLE_PX = 6;

/** Which part of a resizable item a press hit: its 6-pixel top or bottom handle, or the card. */
function edgeAt(e: ReactPointerEvent<HTMLElement>): MoveEdge {
  const rect = e.currentTarget.getBoundingClientRect();
  if (e.clientY - rect.top < HANDLE_PX) return "start";
  if (rect.bottom - e.clientY <= HANDLE_PX) return "end";
  return "card";
}

interface Props {
  item: TimedItem;
  ctx: ItemContext;
  moving: boolean;
  informational: boolean;
  /** Too narrow to show any text: drawn as the coloured box alone. */
  bare: boolean;
  /** What assistive technology reads for the item. */
  label: string;
  /** Whether the item holds its grid's one Tab stop. */
  tabbable: boolean;
  onPress(item: TimedItem, edge: MoveEdge, e: ReactPointerEvent): void;
  onHover(key: string | null): void;
}

/** One timed event segment in a day column. */
export const TimedItemView = memo(function TimedItemView({
  item,
  ctx,
  moving,
  informational,
  bare,
  label,
  tabbable,
  onPress,
  onHover,
}: Props) {
  const { event, start, drawnEnd } = item;
  const px = ((drawnEnd - start) * ctx.hourHeight) / 60;
  const joinable = isJoinableNow(event, ctx.now);
  const location = shownLocation(event);
  // The meeting button is not clipped by the padding, so a joinable item keeps its content.
  const empty = bare && !joinable;
  const lines = empty
    ? []
    : contentLines(px, { joinable, hasLocation: !!location, startMinutes: start });
  const compact = px < 32;
  const cls =
    "timed-event" +
    (event.busy ? "" : " free") +
    (isTaskBacked(event) ? " task-backed" : kindClass(event)) +
    (informational ? " informational" : "") +
    responseClass(event) +
    pastClass(event, ctx.now, ctx.today) +
    (compact ? " compact" : "") +
    (item.placement.overlaid ? " overlaid" : "") +
    (moving ? " moving" : "");
  const draggable = item.segments === 1;
  const handles = draggable && isWritableEvent(event);
  return (
    <div
      className={cls}
      data-event-id={event.id}
      data-calendar-id={event.calendarId}
      data-key={item.key}
      style={{
        top: `${(start / 1440) * 100}%`,
        height: `${((drawnEnd - start) / 1440) * 100}%`,
        left: item.placement.left,
        width: item.placement.width,
        ["--event-color" as string]: event.color,
        ["--event-z" as string]: item.z,
      }}
      data-resizable={handles || undefined}
      role="button"
      tabIndex={tabbable ? 0 : -1}
      onPointerDown={(e) => onPress(item, handles ? edgeAt(e) : "card", e)}
      // Focus shows the full title and time as hovering does.
      onFocus={() => onHover(item.key)}
      onBlur={() => onHover(null)}
      onPointerEnter={() => onHover(item.key)}
      onPointerLeave={() => onHover(null)}
    >
      {/* The item reads as one name; the drawn lines only repeat parts of it. */}
      <span className="sr-only">{label}</span>
      {!empty && <TitleLine event={event} t={ctx.t} hidden />}
      {lines.map((line) => {
        switch (line) {
          case "meeting":
            return <MeetingButton key={line} url={event.meetingUrl ?? ""} />;
          case "location":
            return (
              <span key={line} className="event-location" aria-hidden="true">
                {location}
              </span>
            );
          case "startTime":
            return (
              <span key={line} className="event-time" aria-hidden="true">
                {formatClock(start, ctx.clockFormat, ctx.locale)}
              </span>
            );
          default:
            return (
              <span key={line} className="event-time" aria-hidden="true">
                {formatClockRange(start, item.end, ctx.clockFormat, ctx.locale)}
              </span>
            );
        }
      })}
    </div>
  );
});
