import { useCallback, useEffect, useRef, useState } from "react";
import { addDays, type IsoDate } from "../../calendar/time";
import { overlayOpen } from "../../foundation/shell/overlay";
import { fetchAnnotations, putAnnotation } from "./api";
import { FIRST_MARK_MS, hasEntry, type Annotation } from "./journal";

export interface DayLogOpen {
  date: IsoDate;
  /** Opened by the shell (keyboard, palette): the note takes the focus. */
  byShell: boolean;
  anchor: { x: number; y: number } | null;
}

/**
 * The journal state of the shell: annotations of the visible range with the
 * pending edits laid over every answer, the open day log and optimistic saves.
 */
export function useJournal(p: {
  enabled: boolean;
  start: IsoDate;
  days: number;
  onSaveFailed(): void;
}) {
  const [annotations, setAnnotations] = useState<ReadonlyMap<IsoDate, Annotation>>(new Map());
  const pending = useRef(new Map<IsoDate, Annotation | null>());
  const counter = useRef(0);
  const lastSave = useRef<Promise<unknown>>(Promise.resolve());
  const [justMarked, setJustMarked] = useState<IsoDate | null>(null);
  const [open, setOpen] = useState<DayLogOpen | null>(null);
  const annotationsRef = useRef(annotations);
  annotationsRef.current = annotations;
  const failedRef = useRef(p.onSaveFailed);
  failedRef.current = p.onSaveFailed;
  const rangeRef = useRef({ start: p.start, days: p.days });
  rangeRef.current = { start: p.start, days: p.days };

  const openRef = useRef(open);
  openRef.current = open;

  const reload = useCallback(async () => {
    const { start, days } = rangeRef.current;
    // The year view shows no days' marks and has an empty range: nothing to ask.
    if (days <= 0) return;
    const n = ++counter.current;
    // The open day log shows what is stored even for a day outside the range
    // (journal today while another week is shown): it is fetched with it.
    const openDate = openRef.current?.date;
    const outside =
      openDate !== undefined && (openDate < start || openDate >= addDays(start, days))
        ? openDate
        : null;
    const [list, extra] = await Promise.all([
      fetchAnnotations(start, days),
      outside ? fetchAnnotations(outside, 1) : Promise.resolve([]),
    ]);
    if (n !== counter.current || list === null) return;
    const map = new Map([...list, ...(extra ?? [])].map((a) => [a.date, a]));
    if (outside && extra === null) {
      const known = annotationsRef.current.get(outside);
      if (known) map.set(outside, known);
    }
    for (const [date, entry] of pending.current) {
      if (entry) map.set(date, entry);
      else map.delete(date);
    }
    setAnnotations(map);
  }, []);

  useEffect(() => {
    if (p.enabled) void reload();
  }, [p.enabled, p.start, p.days, reload]);

  const save = useCallback(
    (date: IsoDate, mood: number | null, note: string | null) => {
      const entry: Annotation | null = mood === null && note === null ? null : { date, mood, note };
      if (entry && !annotationsRef.current.has(date)) {
        setJustMarked(date);
        window.setTimeout(() => setJustMarked((d) => (d === date ? null : d)), FIRST_MARK_MS);
      }
      pending.current.set(date, entry);
      setAnnotations((prev) => {
        const next = new Map(prev);
        if (entry) next.set(date, entry);
        else next.delete(date);
        return next;
      });
      const request = putAnnotation({ date, mood, note }).then((stored) => {
        if (pending.current.get(date) === entry) pending.current.delete(date);
        if (!stored) {
          failedRef.current();
          void reload();
        }
      });
      lastSave.current = request;
      return request;
    },
    [reload],
  );

  /** Opens the day log for journal today, fetching it and the day before when neither is known. */
  const openToday = useCallback(async (journalToday: IsoDate) => {
    if (overlayOpen()) return;
    const yesterday = addDays(journalToday, -1);
    const known = (d: IsoDate) => annotationsRef.current.has(d) || pending.current.has(d);
    if (!known(journalToday) && !known(yesterday)) {
      const n = ++counter.current;
      const list = await fetchAnnotations(yesterday, 2);
      if (n === counter.current && list) {
        setAnnotations((prev) => {
          const next = new Map(prev);
          for (const a of list) if (!pending.current.has(a.date)) next.set(a.date, a);
          return next;
        });
      }
    }
    if (overlayOpen()) return;
    setOpen({ date: journalToday, byShell: true, anchor: null });
  }, []);

  return {
    annotations,
    justMarked,
    open,
    setOpen,
    openToday,
    save,
    reload,
    /** Settles when the last day-log save has. */
    lastSave: () => lastSave.current,
    hasEntry: (date: IsoDate) => hasEntry(annotationsRef.current.get(date)),
  };
}
