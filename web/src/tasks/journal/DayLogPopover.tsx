import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { IsoDate } from "../../calendar/time";
import { isComposing } from "../../foundation/shell/ime";
import type { Translate } from "../../foundation/shell/translate";
import { useDismiss } from "../../foundation/shell/useDismiss";
import type { MessageKey } from "../../lang";
import {
  cleanNote,
  DAY_NOTE_HARD_LIMIT,
  DAY_NOTE_SOFT_LIMIT,
  MOODS,
  moodForKey,
  noteCounter,
  popoverPosition,
  toggledMood,
  type Annotation,
  type Mood,
} from "./journal";
import { useFocusTrap } from "../../foundation/shell/useFocusTrap";

export interface DayLogPopoverProps {
  date: IsoDate;
  dateLabel: string;
  annotation: Annotation | undefined;
  anchor: { x: number; y: number };
  focusNote: boolean;
  showYesterdayNudge: boolean;
  weekNudge: { week: IsoDate; label: MessageKey } | null;
  onSave(date: IsoDate, mood: number | null, note: string | null): void;
  onClose(date: IsoDate, hasEntry: boolean): void;
  onYesterday(): void;
  onOpenReview(week: IsoDate): void;
  t: Translate;
}

/** The day log: five moods and a short note for one date. */
export function DayLogPopover(p: DayLogPopoverProps) {
  const { t } = p;
  const [mood, setMood] = useState<number | null>(p.annotation?.mood ?? null);
  const [note, setNote] = useState(p.annotation?.note ?? "");
  const saved = useRef<string | null>(p.annotation?.note ?? null);
  const ref = useRef<HTMLDivElement>(null);
  useFocusTrap(ref);
  const noteRef = useRef<HTMLTextAreaElement>(null);
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);
  const latest = useRef({ mood, note, p });
  latest.current = { mood, note, p };

  // Saves a changed note; also when the popover goes away for any reason.
  const flushNote = () => {
    const { mood: m, note: n, p: props } = latest.current;
    const clean = cleanNote(n);
    if (clean === saved.current) return;
    saved.current = clean;
    props.onSave(props.date, m, clean);
  };
  useEffect(() => () => flushNote(), []);

  // A change stored meanwhile (another window's, brought by live sync) reaches
  // the open popover: each field without an unsaved edit takes the stored
  // value, so no save from here sends back a value this window merely showed.
  // Moods are saved as they are picked, so the stored mood is always the one
  // to show; a note being typed stays the user's until it is saved.
  const storedMood = p.annotation?.mood ?? null;
  const storedNote = p.annotation?.note ?? null;
  useEffect(() => {
    setMood(storedMood);
    const typed = cleanNote(latest.current.note);
    if (typed === storedNote) {
      saved.current = storedNote;
    } else if (typed === saved.current) {
      saved.current = storedNote;
      setNote(storedNote ?? "");
    }
  }, [storedMood, storedNote]);

  const close = () => {
    flushNote();
    const { mood: m, note: n, p: props } = latest.current;
    props.onClose(props.date, m != null || cleanNote(n) != null);
  };
  useDismiss(close, ".day-log-popover");

  useLayoutEffect(() => {
    const h = ref.current?.offsetHeight ?? 0;
    setPos(popoverPosition(p.anchor, h, { width: window.innerWidth, height: window.innerHeight }));
  }, [p.anchor]);
  useEffect(() => {
    if (p.focusNote) noteRef.current?.focus();
    else ref.current?.focus();
  }, [p.focusNote]);
  useLayoutEffect(() => {
    const el = noteRef.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = `${el.scrollHeight}px`;
  }, [note]);

  const pick = (m: Mood) => {
    const next = toggledMood(mood, m);
    setMood(next);
    const clean = cleanNote(note);
    saved.current = clean;
    p.onSave(p.date, next, clean);
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    const composing = isComposing(e);
    const inNote = e.target === noteRef.current;
    if (inNote && e.key === "Enter" && (e.metaKey || e.ctrlKey) && !composing) {
      e.preventDefault();
      close();
      return;
    }
    const picked = moodForKey(
      {
        key: e.key,
        repeat: e.repeat,
        metaKey: e.metaKey,
        ctrlKey: e.ctrlKey,
        altKey: e.altKey,
        composing,
      },
      { inNote, noteText: note, mood },
    );
    if (picked !== null) {
      e.preventDefault();
      pick(picked);
      return;
    }
    if (
      e.key === "ArrowLeft" &&
      p.showYesterdayNudge &&
      !e.metaKey &&
      !e.ctrlKey &&
      !e.altKey &&
      !composing &&
      !(inNote && (note !== "" || mood != null))
    ) {
      e.preventDefault();
      p.onYesterday();
    }
  };

  const counter = noteCounter(note.length, DAY_NOTE_SOFT_LIMIT, 60);
  return (
    <div
      ref={ref}
      role="dialog"
      tabIndex={-1}
      aria-label={t("daylog.aria", p.dateLabel)}
      className="day-log-popover"
      style={{ position: "fixed", width: 340, left: pos?.left ?? 0, top: pos?.top ?? 0 }}
      onKeyDown={onKeyDown}
    >
      {p.showYesterdayNudge && (
        <button type="button" className="day-log-nudge" onClick={p.onYesterday}>
          {t("daylog.nudgeYesterday")}
        </button>
      )}
      <div className="day-log-faces">
        {MOODS.map((m) => (
          <button
            key={m.value}
            type="button"
            className={`day-log-face${mood === m.value ? " selected" : ""}`}
            aria-label={t(m.label)}
            title={t(m.label)}
            aria-pressed={mood === m.value}
            onClick={() => pick(m.value)}
          >
            {m.emoji}
          </button>
        ))}
      </div>
      <textarea
        ref={noteRef}
        className="day-log-note"
        rows={1}
        maxLength={DAY_NOTE_HARD_LIMIT}
        placeholder={t("daylog.notePlaceholder")}
        value={note}
        onChange={(e) => setNote(e.target.value.slice(0, DAY_NOTE_HARD_LIMIT))}
        onBlur={flushNote}
      />
      {counter && (
        <div className={`day-log-count${counter.over ? " over" : ""}`}>
          {counter.over ? t("note.long", counter.left) : t("note.left", counter.left)}
        </div>
      )}
      {p.weekNudge && (
        <button
          type="button"
          className="day-log-nudge"
          onClick={() => {
            const week = p.weekNudge!.week;
            close();
            p.onOpenReview(week);
          }}
        >
          {`${t(p.weekNudge.label)} →`}
        </button>
      )}
    </div>
  );
}
