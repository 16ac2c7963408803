import { useEffect, useMemo, useRef, useState } from "react";
import { isImeKey, markCompositionEnd } from "../../foundation/shell/ime";
import { useTranslator } from "../../lang";
import {
  LocationSearchField,
  placeMapsLink,
  shortPlaceLabel,
  stripNamePrefix,
  type PlaceLookups,
} from "../../places";
import { descriptionText, looksLikeHtml } from "../popover/description";
import type { ClockFormat, Zone } from "../time";
import type { EventDraft, RepeatRule } from "./draft";
import { ReminderField } from "../../reminders/ReminderField";
import { remindersFor } from "../../reminders/labels";
import { GuestField, type Contact } from "./GuestField";
import { addGuests } from "./guests";
import { presetOf, presetRule } from "./recurrence";
import { RepeatField, type RepeatChoice } from "./RepeatField";
import { TimeField } from "./TimeField";
import "./form.css";
import { useFocusTrap } from "../../foundation/shell/useFocusTrap";

export interface FormCalendar {
  id: string;
  summary: string;
  accountLabel: string;
  color: string;
}

export interface EventFormProps {
  mode: "create" | "edit";
  initial: EventDraft;
  calendars: readonly FormCalendar[];
  clockFormat: ClockFormat;
  displayZone: Zone;
  extraZones: readonly Zone[];
  deviceZone: Zone;
  /** The form opened on an event with a Google Meet already attached. */
  meetAttached: boolean;
  knownNames?: ReadonlyMap<string, string>;
  hint?: string | null;
  error?: string | null;
  searchContacts?(query: string): Promise<Contact[]>;
  /** Place search for the location; absent while maps are unavailable. */
  placeLookups?: PlaceLookups;
  onDraftChange?(draft: EventDraft): void;
  onSubmit(draft: EventDraft): void;
  onClose(): void;
}

export function EventForm(p: EventFormProps) {
  const t = useTranslator();
  const [draft, setDraft] = useState(p.initial);
  const [repeatChoice, setRepeatChoice] = useState<RepeatChoice>(() =>
    p.initial.repeat ? (presetOf(p.initial.repeat, p.initial.startDate) ?? "custom") : "none",
  );
  const [guestInput, setGuestInput] = useState("");
  const [knownNames, setKnownNames] = useState(() => new Map(p.knownNames ?? []));
  const titleRef = useRef<HTMLInputElement>(null);
  const dialogRef = useRef<HTMLFormElement>(null);
  useFocusTrap(dialogRef);
  // An HTML description (from another calendar tool) is edited as its
  // readable text; while that text is untouched the draft keeps the markup,
  // so saving sends no description.
  const openedHtml = looksLikeHtml(p.initial.description) ? p.initial.description : null;
  const openedText = useMemo(
    () => (openedHtml === null ? "" : descriptionText(openedHtml)),
    [openedHtml],
  );

  const onDraftChange = p.onDraftChange;
  useEffect(() => {
    onDraftChange?.(draft);
  }, [draft, onDraftChange]);
  useEffect(() => {
    if (p.mode === "create") titleRef.current?.focus();
  }, [p.mode]);

  const patch = (change: Partial<EventDraft>) =>
    setDraft((d) => {
      const next = { ...d, ...change };
      // A preset follows the start date; a custom rule stays as built.
      if (change.startDate && repeatChoice !== "none" && repeatChoice !== "custom") {
        next.repeat = presetRule(repeatChoice, change.startDate);
      }
      return next;
    });

  const submit = () => {
    if (!draft.title.trim()) return;
    const final = guestInput.trim()
      ? { ...draft, attendees: addGuests(draft.attendees, [guestInput]) }
      : draft;
    p.onSubmit(final);
  };

  const chosen = p.calendars.find((c) => c.id === draft.calendarId);

  return (
    <div
      className="overlay event-form-overlay"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) p.onClose();
      }}
    >
      <form
        ref={dialogRef}
        className="modal event-modal"
        role="dialog"
        aria-modal="true"
        aria-label={t(p.mode === "create" ? "event.create" : "event.edit")}
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
        onCompositionEnd={() => markCompositionEnd()}
        onKeyDown={(e) => {
          if (e.key !== "Enter" || e.defaultPrevented) return;
          const target = e.target as HTMLElement;
          if (target.tagName !== "INPUT") return;
          e.preventDefault();
          // Enter that confirms an input-method conversion is not a submit.
          if (!isImeKey(e)) submit();
        }}
      >
        <div className="modal-header">
          <h2>{t(p.mode === "create" ? "event.create" : "event.edit")}</h2>
          <button
            type="button"
            className="modal-close"
            aria-label={t("action.close")}
            onClick={p.onClose}
          >
            ×
          </button>
        </div>
        <div className="event-form-body">
          <input
            ref={titleRef}
            className="form-title"
            type="text"
            aria-label={t("form.title")}
            placeholder={t("form.title")}
            value={draft.title}
            onChange={(e) => patch({ title: e.currentTarget.value })}
          />
          <TimeField
            draft={draft}
            clockFormat={p.clockFormat}
            displayZone={p.displayZone}
            extraZones={p.extraZones}
            deviceZone={p.deviceZone}
            onChange={patch}
          />
          {p.mode === "create" && (
            <RepeatField
              choice={repeatChoice}
              rule={draft.repeat}
              startDate={draft.startDate}
              onChange={(choice, rule: RepeatRule | undefined) => {
                setRepeatChoice(choice);
                setDraft((d) => ({ ...d, repeat: rule }));
              }}
            />
          )}
          <div className="form-row form-calendar">
            <span
              className="calendar-dot"
              style={{ background: chosen?.color ?? "var(--text-faint)" }}
            />
            <select
              aria-label={t("form.calendar")}
              value={draft.calendarId}
              onChange={(e) => patch({ calendarId: e.currentTarget.value })}
            >
              {!chosen && <option value={draft.calendarId}>{draft.calendarId}</option>}
              {p.calendars.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.summary} — {c.accountLabel}
                </option>
              ))}
            </select>
          </div>
          <div className="form-row segmented" role="group">
            <button
              type="button"
              aria-pressed={draft.busy}
              className={draft.busy ? "active" : ""}
              onClick={() => patch({ busy: true })}
            >
              {t("form.busy")}
            </button>
            <button
              type="button"
              aria-pressed={!draft.busy}
              className={!draft.busy ? "active" : ""}
              onClick={() => patch({ busy: false })}
            >
              {t("form.free")}
            </button>
          </div>
          <div className="form-row">
            <ReminderField
              value={remindersFor(draft.reminders, draft.allDay)}
              allDay={draft.allDay}
              allowDefault
              label={t("reminder.field")}
              onChange={(reminders) => patch({ reminders })}
              t={t}
            />
          </div>
          <LocationField draft={draft} onChange={patch} lookups={p.placeLookups} />
          <div className="form-row">
            <select
              aria-label={t("form.conferencing")}
              value={draft.conferencing}
              onChange={(e) =>
                patch({ conferencing: e.currentTarget.value as EventDraft["conferencing"] })
              }
            >
              <option value="none">{t("form.conf.none")}</option>
              <option value="meet">{p.meetAttached ? "Google Meet" : t("form.conf.create")}</option>
              <option value="link">{t("form.conf.paste")}</option>
            </select>
            {draft.conferencing === "link" && (
              // A text input, not "url": the browser's own check would refuse a
              // link typed without its scheme, which the payload completes.
              <input
                type="text"
                inputMode="url"
                autoComplete="off"
                spellCheck={false}
                aria-label={t("form.meetingLink")}
                placeholder="https://zoom.us/j/…"
                value={draft.meetingLink}
                onChange={(e) => patch({ meetingLink: e.currentTarget.value })}
              />
            )}
          </div>
          <GuestField
            attendees={draft.attendees}
            knownNames={knownNames}
            input={guestInput}
            searchContacts={p.searchContacts}
            onInput={setGuestInput}
            onAttendees={(attendees) => patch({ attendees })}
            onKnownName={(email, name) => setKnownNames((m) => new Map(m).set(email, name))}
          />
          <textarea
            rows={3}
            aria-label={t("form.description")}
            placeholder={t("form.description")}
            value={draft.description === openedHtml ? openedText : draft.description}
            onChange={(e) => {
              const text = e.currentTarget.value;
              patch({
                description: openedHtml !== null && text === openedText ? openedHtml : text,
              });
            }}
          />
          {p.hint && <div className="form-hint">{p.hint}</div>}
          {p.error && (
            <div className="form-error" role="alert">
              {p.error}
            </div>
          )}
        </div>
        <div className="modal-footer">
          <button type="button" onClick={p.onClose}>
            {t("action.cancel")}
          </button>
          <button type="submit" className="primary" disabled={!draft.title.trim()}>
            {t(p.mode === "create" ? "action.create" : "action.save")}
          </button>
        </div>
      </form>
    </div>
  );
}

function LocationField({
  draft,
  onChange,
  lookups,
}: {
  draft: EventDraft;
  onChange(patch: Partial<EventDraft>): void;
  lookups?: PlaceLookups;
}) {
  const t = useTranslator();
  if (draft.place) {
    const name = draft.place.name;
    const address = shortPlaceLabel(stripNamePrefix(name, draft.location));
    return (
      <div className="form-row place-pill">
        <a
          href={placeMapsLink(name || draft.location, draft.place.placeId)}
          target="_blank"
          rel="noreferrer"
          title={t("place.openMaps")}
        >
          📍 {name}
          {address && address !== name && <span className="place-address"> {address}</span>}
        </a>
        <button
          type="button"
          aria-label={t("form.removeLocation")}
          onClick={() => onChange({ location: "", place: null })}
        >
          ×
        </button>
      </div>
    );
  }
  if (lookups) {
    return (
      <LocationSearchField
        value={draft.location}
        lookups={lookups}
        onText={(location) => onChange({ location, place: null })}
        onPick={(location, place) => onChange({ location, place })}
      />
    );
  }
  return (
    <input
      type="text"
      className="form-location"
      aria-label={t("form.location")}
      placeholder={t("form.location")}
      value={draft.location}
      onChange={(e) => onChange({ location: e.currentTarget.value, place: null })}
    />
  );
}
