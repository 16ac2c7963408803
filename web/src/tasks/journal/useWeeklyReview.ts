import { useCallback, useEffect, useRef, useState } from "react";
import type { CalendarEvent, Completion } from "../../calendar/model";
import {
  addDays,
  isEmptyWeek,
  reviewPrompt,
  weekStartOf,
  weekSummary,
  type IsoDate,
  type WeekSummary,
  type Zone,
} from "../../calendar/time";
import { overlayOpen } from "../../foundation/shell/overlay";
import { fetchAnnotations, fetchReview, generateReview, putAnnotation } from "./api";
import {
  autoOpenWeek,
  buildChain,
  canStep,
  chainAfterNote,
  chainWindow,
  cleanNote,
  WRAP_ANIMATION_MS,
  type Chain,
} from "./journal";

export type NarrativeState = "idle" | "loading" | "ready" | "stale" | "unavailable";

export interface ReviewData {
  digest: WeekSummary<number>;
  weekNote: string | null;
  narrative: string | null;
  narrativeState: NarrativeState;
  chain: Chain | null;
}

export interface ReviewInput {
  enabled: boolean;
  /** The primary zone: the review never follows a display-zone override. */
  zone: Zone;
  lang: string;
  journalToday: IsoDate;
  /** Week and month views load the reviewed weeks of their range. */
  range: { start: IsoDate; days: number } | null;
  leftOutCalendars: ReadonlySet<string>;
  consent: boolean;
  giveConsent(): Promise<boolean>;
  toast(
    key:
      | "err.weekLoad"
      | "err.weekNoteSave"
      | "err.reviewQuota"
      | "err.reviewGenerate"
      | "err.reviewNetwork",
  ): void;
  onGenerated(): void;
}

async function fetchWeek(start: IsoDate, zone: Zone) {
  try {
    const reply = await fetch(`/api/events?start=${start}&days=7&tz=${encodeURIComponent(zone)}`);
    if (!reply.ok) return null;
    const body = (await reply.json()) as { events?: CalendarEvent[]; completions?: Completion[] };
    return { events: body.events ?? [], completions: body.completions ?? [] };
  } catch {
    return null;
  }
}

/** The weekly review's state: the open week with its four loads, reviewed weeks and the prompt. */
export function useWeeklyReview(p: ReviewInput) {
  const [week, setWeek] = useState<IsoDate | null>(null);
  const [data, setData] = useState<ReviewData | null>(null);
  const [reviewed, setReviewed] = useState<ReadonlySet<IsoDate>>(new Set());
  const [promptReviewed, setPromptReviewed] = useState<boolean | null>(null);
  const [justWrapped, setJustWrapped] = useState<IsoDate | null>(null);
  const reviewNum = useRef(0);
  const reviewedNum = useRef(0);
  const promptNum = useRef(0);
  const marks = useRef(new Map<IsoDate, boolean>());
  const closed = useRef(new Set<IsoDate>());
  const savedNote = useRef<string | null>(null);
  const input = useRef(p);
  input.current = p;
  const dataRef = useRef(data);
  dataRef.current = data;

  const prompt = reviewPrompt(p.journalToday);
  const promptWeek = prompt?.weekStart ?? null;

  const loadReviewed = useCallback(async () => {
    const range = input.current.range;
    if (!range) return;
    const n = ++reviewedNum.current;
    const start = weekStartOf(range.start);
    const list = await fetchAnnotations(start, range.days + 6, "week");
    if (n !== reviewedNum.current || !list) return;
    const set = new Set(list.filter((a) => a.note).map((a) => a.date));
    for (const [w, r] of marks.current) {
      if (r) set.add(w);
      else set.delete(w);
    }
    setReviewed(set);
  }, []);

  const rangeKey = p.range ? `${p.range.start}/${p.range.days}` : "";
  useEffect(() => {
    if (p.enabled && rangeKey) void loadReviewed();
  }, [p.enabled, rangeKey, loadReviewed]);

  useEffect(() => {
    if (!p.enabled || !promptWeek) return;
    const n = ++promptNum.current;
    setPromptReviewed(null);
    void fetchAnnotations(promptWeek, 1, "week").then((list) => {
      if (n !== promptNum.current || !list) return;
      const local = marks.current.get(promptWeek);
      setPromptReviewed(local ?? list.some((a) => a.note));
    });
  }, [p.enabled, promptWeek]);

  const mark = useCallback(
    (w: IsoDate, isReviewed: boolean) => {
      marks.current.set(w, isReviewed);
      if (w === promptWeek) setPromptReviewed(isReviewed);
      setReviewed((prev) => {
        const next = new Set(prev);
        if (isReviewed) next.add(w);
        else next.delete(w);
        return next;
      });
    },
    [promptWeek],
  );

  const load = useCallback(
    async (w: IsoDate) => {
      const n = ++reviewNum.current;
      setWeek(w);
      setData(null);
      const { zone, lang, journalToday, leftOutCalendars } = input.current;
      const win = chainWindow(w, weekStartOf(journalToday));
      const [events, days, review, weekNotes] = await Promise.all([
        fetchWeek(w, zone),
        fetchAnnotations(w, 7),
        fetchReview(w, zone, lang),
        fetchAnnotations(win.start, win.days, "week"),
      ]);
      if (n !== reviewNum.current) return;
      if (!events || !days) {
        setWeek(null);
        input.current.toast("err.weekLoad");
        return;
      }
      const weekNote = weekNotes?.find((a) => a.date === w)?.note ?? null;
      savedNote.current = weekNote;
      const digest = weekSummary<number>({
        weekStart: w,
        tz: zone,
        events: events.events
          .filter((e) => !leftOutCalendars.has(e.calendarId))
          .map((e) => ({
            title: e.title,
            allDay: e.allDay,
            status: e.status,
            responseStatus: e.responseStatus,
            startUtc: e.startUtc,
            endUtc: e.endUtc,
            startWall: e.startWall,
            endWall: e.endWall,
          })),
        completions: events.completions.map((c) => ({ title: c.title, at: c.at, kind: c.kind })),
        annotations: days,
        weekNote,
      });
      const narrative = review?.narrative ?? null;
      setData({
        digest,
        weekNote,
        narrative,
        narrativeState: narrative === null ? "idle" : review?.stale ? "stale" : "ready",
        chain: weekNotes ? buildChain(w, weekNotes) : null,
      });
      if (narrative !== null || weekNote !== null) mark(w, true);
    },
    [mark],
  );

  /** Opens the review for a week, unless another surface is open. */
  const open = useCallback(
    (w: IsoDate) => {
      if (overlayOpen()) return;
      void load(w);
    },
    [load],
  );

  const close = useCallback(() => {
    reviewNum.current++;
    if (promptWeek) closed.current.add(promptWeek);
    setWeek(null);
    setData(null);
  }, [promptWeek]);

  const step = useCallback(
    (dir: -1 | 1) => {
      if (!week || !canStep(week, dir, input.current.journalToday)) return;
      void load(addDays(week, dir * 7));
    },
    [week, load],
  );

  const saveNote = useCallback(
    (text: string) => {
      const w = week;
      const current = dataRef.current;
      if (!w || !current) return;
      const note = cleanNote(text);
      if (note === savedNote.current) return;
      const had = savedNote.current !== null;
      savedNote.current = note;
      if (note !== null && !had) {
        setJustWrapped(w);
        window.setTimeout(() => setJustWrapped((x) => (x === w ? null : x)), WRAP_ANIMATION_MS);
      }
      setData(
        (d) =>
          d && {
            ...d,
            weekNote: note,
            chain: d.chain && chainAfterNote(d.chain, had, note !== null),
          },
      );
      mark(w, note !== null || current.narrative !== null);
      void putAnnotation({ date: w, kind: "week", mood: null, note }).then((ok) => {
        if (ok) return;
        input.current.toast("err.weekNoteSave");
        void loadReviewed();
      });
    },
    [week, mark, loadReviewed],
  );

  const generate = useCallback(async () => {
    const w = week;
    const current = dataRef.current;
    if (!w || !current || isEmptyWeek(current.digest)) return;
    const n = reviewNum.current;
    setData((d) => d && { ...d, narrativeState: "loading" });
    const { zone, lang } = input.current;
    const result = await generateReview(w, zone, lang);
    if (n !== reviewNum.current) return;
    if (result.kind === "ok") {
      setData((d) => d && { ...d, narrative: result.narrative, narrativeState: "ready" });
      mark(w, true);
      input.current.onGenerated();
      return;
    }
    if (result.kind === "unavailable") {
      setData((d) => d && { ...d, narrativeState: "unavailable" });
      return;
    }
    if (result.kind === "network") input.current.toast("err.reviewNetwork");
    else if (result.error === "review_quota_exceeded") input.current.toast("err.reviewQuota");
    else input.current.toast("err.reviewGenerate");
    setData((d) => d && { ...d, narrativeState: d.narrative !== null ? "stale" : "idle" });
  }, [week, mark]);

  const consent = useCallback(async () => {
    const current = dataRef.current;
    const n = reviewNum.current;
    const willGenerate =
      !!current && !isEmptyWeek(current.digest) && current.narrativeState === "idle";
    if (willGenerate) setData((d) => d && { ...d, narrativeState: "loading" });
    const ok = await input.current.giveConsent();
    if (n !== reviewNum.current) return;
    if (!ok) {
      if (willGenerate) setData((d) => d && { ...d, narrativeState: "idle" });
      return;
    }
    if (willGenerate) await generate();
  }, [generate]);

  /** After a day log closes: may open the prompt's week by itself. */
  const dayLogClosed = useCallback(
    async (date: IsoDate, hasEntry: boolean, lastSave: () => Promise<unknown>) => {
      const w = autoOpenWeek({
        date,
        hasEntry,
        journalToday: input.current.journalToday,
        closedWeeks: closed.current,
        reviewedMarks: marks.current,
      });
      if (!w) return;
      const notes = await fetchAnnotations(w, 1, "week");
      if (!notes || notes.length > 0) return;
      await lastSave().catch(() => undefined);
      await new Promise((r) => setTimeout(r, 0));
      open(w);
    },
    [open],
  );

  const pending = promptWeek !== null && promptReviewed === false;
  return {
    week,
    data,
    reviewed,
    promptReviewed,
    pending,
    justWrapped,
    open,
    close,
    step,
    saveNote,
    generate,
    consent,
    dayLogClosed,
    reload: loadReviewed,
  };
}
