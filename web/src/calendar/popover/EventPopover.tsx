import { useLayoutEffect, useRef, useState } from "react";
import { CopyIcon, DuplicateIcon, PencilIcon, TrashIcon } from "../../foundation/layout/icons";
import { useDismiss } from "../../foundation/shell/useDismiss";
import { useLocale, useTranslator } from "../../lang";
import { ruleInWords } from "./ruleWords";
import { locationLabel, mapLinkFor } from "../../places";
import {
  displayTitle,
  isWritableEvent,
  kindLabelKey,
  providerLabel,
  RESPONSE_CHOICES,
  responseBadgeKey,
  sortAttendees,
  attendeeMark,
  titleGlyph,
  glyphClass,
  type CalendarEvent,
} from "../model";
import { autoDeclineModeFor, zoneLabel } from "../time";
import { linkifyPieces, looksLikeHtml, sanitizeDescription } from "./description";
import { popoverPosition, POPOVER_WIDTH } from "./placement";
import { allDayText, eventInstants, startPhase, timedText } from "./timeText";
import type { EventPopoverProps } from "./types";
import { reminderLabel } from "../../reminders/labels";
import "./popover.css";
import { useFocusTrap } from "../../foundation/shell/useFocusTrap";

const SHOWN_GUESTS = 8;

export function EventPopover(props: EventPopoverProps) {
  const { anchor, displayZone, clockFormat, accountNames, extraZones, handlers, onClose } = props;
  const t = useTranslator();
  const locale = useLocale();
  // The popover's own copy takes answers and switches at once; the view hands
  // in the reloaded record afterwards, which wins.
  const [local, setLocal] = useState<{ source: CalendarEvent; event: CalendarEvent }>({
    source: props.event,
    event: props.event,
  });
  const [expandedFor, setExpandedFor] = useState<string | null>(null);
  let ev = local.event;
  if (local.source !== props.event) {
    ev = props.event;
    setLocal({ source: props.event, event: props.event });
  }
  const expanded = expandedFor === ev.id;

  const panelRef = useRef<HTMLDivElement>(null);
  useFocusTrap(panelRef);
  const [height, setHeight] = useState(0);
  useLayoutEffect(() => {
    const panel = panelRef.current;
    if (!panel) return;
    const measure = () => setHeight(panel.offsetHeight);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(panel);
    return () => observer.disconnect();
  }, []);
  useDismiss(onClose, ".event-popover");

  const position = popoverPosition(anchor, height, {
    width: window.innerWidth,
    height: window.innerHeight,
  });
  const writable = isWritableEvent(ev);
  const title = displayTitle(ev, t);
  const glyph = titleGlyph(ev);
  const closeThen = (action?: (e: CalendarEvent) => void) =>
    action
      ? () => {
          onClose();
          action(ev);
        }
      : undefined;
  const onEdit = writable ? closeThen(handlers.edit) : undefined;
  const onDelete = writable ? closeThen(handlers.delete) : undefined;
  const onDuplicate = closeThen(handlers.duplicate);
  const onDuplicateHere = writable ? closeThen(handlers.duplicateHere) : undefined;

  const span = ev.allDay ? undefined : eventInstants(ev, displayZone);
  const timeIn = (zone: string) =>
    span ? timedText(span, zone, clockFormat, locale) : `${ev.startWall} – ${ev.endWall}`;
  const repeat = ruleInWords(ev.recurrence, locale, t);
  const timeText = ev.allDay ? allDayText(ev, locale, t("event.allDay")) : timeIn(displayZone);
  const hoverZones = ev.allDay ? [] : extraZones.filter((z) => z !== displayZone);

  const kindKey = kindLabelKey(ev);
  const canAnswer = handlers.answer !== undefined && Boolean(ev.responseStatus);
  const showAnswerBadge =
    !canAnswer && Boolean(ev.responseStatus) && ev.responseStatus !== "accepted";

  const accountName = (email: string) => accountNames.get(email) ?? email;
  const location = ev.location ?? "";
  const label = location ? locationLabel(location, ev.placeName) : "";
  const showPlace = label !== "" && location.trim() !== (ev.meetingUrl ?? "").trim();
  const placeLink = showPlace ? mapLinkFor(location) : undefined;

  const guests = sortAttendees(ev.attendees ?? []);
  const shownGuests = expanded ? guests : guests.slice(0, SHOWN_GUESTS);

  return (
    <div
      ref={panelRef}
      className="event-popover"
      role="dialog"
      aria-label={title}
      style={
        {
          left: position.left,
          top: position.top,
          width: POPOVER_WIDTH,
          "--event-color": ev.color,
        } as React.CSSProperties
      }
    >
      <div className="popover-header">
        <span className="popover-swatch" aria-hidden="true" />
        <div className="popover-title">
          {glyph && <span className={glyphClass(ev)}>{glyph}</span>}
          <span>{title}</span>
        </div>
        <div className="popover-actions">
          {onEdit && (
            <button
              type="button"
              aria-label={t("event.edit")}
              title={t("event.edit")}
              onClick={onEdit}
            >
              <PencilIcon />
            </button>
          )}
          {onDelete && (
            <button
              type="button"
              aria-label={t("event.delete")}
              title={t("event.delete")}
              onClick={onDelete}
            >
              <TrashIcon />
            </button>
          )}
          {onDuplicateHere && (
            <button
              type="button"
              aria-label={t("event.duplicateHere")}
              title={t("event.duplicateHere")}
              onClick={onDuplicateHere}
            >
              <DuplicateIcon />
            </button>
          )}
          {onDuplicate && (
            <button
              type="button"
              aria-label={t("event.duplicate")}
              title={t("event.duplicate")}
              onClick={onDuplicate}
            >
              <CopyIcon />
            </button>
          )}
          <button type="button" aria-label={t("action.close")} onClick={onClose}>
            ×
          </button>
        </div>
      </div>

      <div className="popover-time-row">
        <span
          className={`popover-time${hoverZones.length > 0 ? " has-zones" : ""}`}
          tabIndex={hoverZones.length > 0 ? 0 : undefined}
        >
          {timeText}
          {hoverZones.length > 0 && (
            <span className="popover-zone-card" role="tooltip">
              {hoverZones.map((zone) => (
                <span
                  key={zone}
                  className={`popover-zone-row phase-${startPhase(span?.start, zone)}`}
                >
                  <span className="zone-chip">{zoneLabel(zone)}</span>
                  <span>{timeIn(zone)}</span>
                </span>
              ))}
            </span>
          )}
        </span>
        <span className={`shows-as-badge ${ev.busy ? "busy" : "free"}`}>
          {t(ev.busy ? "form.busy" : "form.free")}
        </span>
        {kindKey && <span className="kind-badge">{t(kindKey)}</span>}
        {showAnswerBadge && (
          <span className={`rsvp-badge rsvp-${ev.responseStatus}`}>
            {t(responseBadgeKey(ev.responseStatus))}
          </span>
        )}
      </div>
      {repeat && <div className="popover-repeat">{repeat}</div>}

      {ev.eventType === "outOfOffice" && (
        <label className="popover-auto-decline">
          <input
            type="checkbox"
            checked={Boolean(ev.autoDeclineMode) && ev.autoDeclineMode !== "declineNone"}
            disabled={!handlers.autoDecline || !writable}
            onChange={(e) => {
              const on = e.currentTarget.checked;
              setLocal({
                source: props.event,
                event: { ...ev, autoDeclineMode: autoDeclineModeFor(on) },
              });
              handlers.autoDecline?.(ev, on);
            }}
          />
          {t("event.autoDecline")}
        </label>
      )}

      <div className="popover-calendars">
        <div className="popover-calendar">
          {ev.calendarSummary} · {accountName(ev.accountEmail)}
        </div>
        {(ev.duplicates ?? []).map((d) => (
          <div key={d.id + d.calendarId} className="popover-calendar also-on">
            {t("event.alsoOn")} {d.calendarSummary} · {accountName(d.accountEmail)}
          </div>
        ))}
      </div>

      {ev.reminders && (
        <div className="popover-reminders">
          🔔{" "}
          {ev.reminders.length > 0
            ? ev.reminders.map((r) => reminderLabel(r, t)).join(", ")
            : t("reminder.none")}
        </div>
      )}

      {canAnswer && (
        <div className="popover-rsvp">
          <span>{t("event.going")}</span>
          {RESPONSE_CHOICES.map(({ response, labelKey }) => {
            const active = ev.responseStatus === response;
            return (
              <button
                key={response}
                type="button"
                className={`rsvp-button${active ? " active" : ""}`}
                aria-pressed={active}
                onClick={() => {
                  setLocal({ source: props.event, event: { ...ev, responseStatus: response } });
                  handlers.answer?.(ev, response);
                }}
              >
                {t(labelKey)}
              </button>
            );
          })}
        </div>
      )}

      {ev.meetingUrl && (
        <a className="popover-join" href={ev.meetingUrl} target="_blank" rel="noreferrer">
          {t("event.join", providerLabel(ev.meetingUrl))}
        </a>
      )}

      {showPlace && (
        <div className="popover-place">
          {placeLink ? (
            <a
              href={placeLink}
              target="_blank"
              rel="noreferrer"
              title={label !== location ? location : undefined}
            >
              📍 {label}
            </a>
          ) : (
            <span>📍 {label}</span>
          )}
        </div>
      )}

      {handlers.renderTravel?.(ev, onClose)}

      {guests.length > 0 && (
        <ul className="popover-guests">
          {shownGuests.map((a, i) => {
            const name = a.self ? t("event.you") : a.name || a.email || "";
            const showEmail = Boolean(a.email) && (a.self || a.name !== a.email);
            return (
              <li key={(a.email ?? a.name) + i}>
                <span className={`attendee-status status-${a.status}`}>
                  {attendeeMark(a.status)}
                </span>
                <span className="attendee-name">{name}</span>
                {showEmail && <span className="attendee-email"> ({a.email})</span>}
                {a.organizer && <span className="attendee-role"> {t("event.organizer")}</span>}
              </li>
            );
          })}
          {!expanded && guests.length > SHOWN_GUESTS && (
            <li>
              <button type="button" className="more-guests" onClick={() => setExpandedFor(ev.id)}>
                {t("event.moreAttendees", guests.length - SHOWN_GUESTS)}
              </button>
            </li>
          )}
        </ul>
      )}

      {ev.description && <Description text={ev.description} />}
    </div>
  );
}

function Description({ text }: { text: string }) {
  if (looksLikeHtml(text)) {
    return (
      <div
        className="popover-description"
        dangerouslySetInnerHTML={{ __html: sanitizeDescription(text) }}
      />
    );
  }
  return (
    <div className="popover-description plain">
      {linkifyPieces(text).map((piece, i) =>
        "href" in piece ? (
          <a
            key={i}
            className="description-link"
            href={piece.href}
            target="_blank"
            rel="noreferrer"
          >
            {piece.href}
          </a>
        ) : (
          <span key={i}>{piece.text}</span>
        ),
      )}
    </div>
  );
}
