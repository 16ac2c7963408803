// The journal feature as the shell mounts it: the day-log marks, the log chips,
// the month's week marks, the day-log popover and the weekly review.
import { useCallback, useEffect, useMemo, type ReactNode } from "react";
import type { Settings } from "../../accounts/settings";
import type { Completion } from "../../calendar/model";
import {
  addDays,
  isDaytime,
  weekStartOf,
  type ClockFormat,
  type Instant,
  type IsoDate,
  type Locale,
  type ViewKind,
  type Zone,
} from "../../calendar/time";
import { track } from "../../foundation/analytics";
import type { Translate } from "../../foundation/shell/translate";
import { DayLogMark } from "./DayLogMark";
import { DayLogPopover } from "./DayLogPopover";
import { bottomNudge, canStep, logChips, shortcutWeek } from "./journal";
import { reviewPrompt } from "../../calendar/time";
import { LogChips } from "./LogChips";
import { ReviewModal } from "./ReviewModal";
import { useJournal } from "./useJournal";
import { useWeeklyReview } from "./useWeeklyReview";
import { WeekChip } from "./WeekChip";
import { WeekMark } from "./WeekMark";
import "./journal.css";

export interface JournalInput {
  signedIn: boolean;
  view: ViewKind;
  range: { start: IsoDate; days: number };
  displayZone: Zone;
  primaryZone: Zone;
  now: Instant;
  today: IsoDate;
  journalToday: IsoDate;
  locale: Locale;
  clockFormat: ClockFormat;
  hourHeight: number;
  completions: readonly Completion[];
  leftOutCalendars: ReadonlySet<string>;
  settings: Settings;
  saveSettings(next: Settings): Promise<boolean>;
  toast(text: string): void;
  /** Told each time the day log or the weekly review opens, however it was opened. */
  onOpened(surface: "day-log" | "weekly-review"): void;
  t: Translate;
}

/** Where the shell opens a day log: under the date's mark, else near the top of the main column. */
function shellAnchor(date: IsoDate): { x: number; y: number } {
  const mark = document.querySelector(`.day-log-mark[data-date="${date}"]`);
  if (mark) {
    const r = mark.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.bottom };
  }
  const main = document.querySelector(".main");
  if (main) {
    const r = main.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + 96 };
  }
  return { x: window.innerWidth / 2, y: window.innerHeight / 2 };
}

export function useJournalFeature(p: JournalInput) {
  const { t } = p;
  const journal = useJournal({
    enabled: p.signedIn,
    start: p.range.start,
    days: p.range.days,
    onSaveFailed: () => p.toast(t("err.dayLogSave")),
  });
  const review = useWeeklyReview({
    enabled: p.signedIn,
    zone: p.primaryZone,
    lang: p.locale,
    journalToday: p.journalToday,
    range: p.view === "week" || p.view === "month" ? p.range : null,
    leftOutCalendars: p.leftOutCalendars,
    consent: p.settings.aiReviewConsent,
    giveConsent: () => p.saveSettings({ ...p.settings, aiReviewConsent: true }),
    toast: (key) => p.toast(t(key)),
    onGenerated: () => track("review_generated"),
  });

  const { onOpened } = p;
  const dayLogOpen = journal.open !== null;
  const reviewOpen = review.week !== null;
  useEffect(() => {
    if (dayLogOpen) onOpened("day-log");
  }, [dayLogOpen, onOpened]);
  useEffect(() => {
    if (reviewOpen) onOpened("weekly-review");
  }, [reviewOpen, onOpened]);

  const chips = useMemo(
    () => logChips(p.completions, p.displayZone, p.hourHeight),
    [p.completions, p.displayZone, p.hourHeight],
  );

  const openAt = journal.setOpen;
  const dayMark = useCallback(
    (date: IsoDate): ReactNode => (
      <DayLogMark
        date={date}
        today={p.today}
        journalToday={p.journalToday}
        annotation={journal.annotations.get(date)}
        popoverOpen={journal.open !== null}
        pop={journal.justMarked === date}
        onOpen={(d, anchor) => openAt({ date: d, byShell: false, anchor })}
        t={t}
      />
    ),
    [p.today, p.journalToday, journal.annotations, journal.open, journal.justMarked, openAt, t],
  );
  const weekMark = useCallback(
    (monday: IsoDate): ReactNode => (
      <WeekMark
        monday={monday}
        reviewed={review.reviewed.has(monday)}
        locale={p.locale}
        onOpen={review.open}
        t={t}
      />
    ),
    [review.reviewed, review.open, p.locale, t],
  );
  const logChipsFor = useCallback(
    (date: IsoDate): ReactNode => {
      const list = chips.get(date);
      if (!list) return null;
      return (
        <LogChips
          chips={list}
          hourHeight={p.hourHeight}
          zone={p.displayZone}
          clockFormat={p.clockFormat}
          locale={p.locale}
          t={t}
        />
      );
    },
    [chips, p.hourHeight, p.displayZone, p.clockFormat, p.locale, t],
  );

  const thisWeek = weekStartOf(p.journalToday);
  const prompt = reviewPrompt(p.journalToday);
  const weekChip = (weekStart: IsoDate): ReactNode => {
    // Later weeks keep the plain chip.
    if (weekStart > thisWeek) return null;
    const current = weekStart === thisWeek;
    const reviewed = review.reviewed.has(weekStart);
    let dot: "done" | "pending" | null = null;
    if (reviewed) dot = "done";
    else if (!current || review.pending) dot = "pending";
    return (
      <WeekChip
        weekStart={weekStart}
        lookBack={current && !!prompt?.lookBack}
        dot={dot}
        wrapped={review.justWrapped === weekStart}
        onOpen={() =>
          review.open(current ? shortcutWeek(p.journalToday, review.promptReviewed) : weekStart)
        }
        t={t}
      />
    );
  };

  const open = journal.open;
  const yesterday = addDays(p.journalToday, -1);
  const popover = open && (
    <DayLogPopover
      key={open.date}
      date={open.date}
      dateLabel={open.date}
      annotation={journal.annotations.get(open.date)}
      anchor={open.anchor ?? shellAnchor(open.date)}
      focusNote={open.byShell}
      showYesterdayNudge={
        open.date === p.journalToday &&
        isDaytime(p.displayZone, p.now) &&
        !journal.annotations.has(yesterday)
      }
      weekNudge={bottomNudge(open.date, p.journalToday, review.promptReviewed, review.reviewed)}
      onSave={(d, mood, note) => void journal.save(d, mood, note)}
      onClose={(d, entry) => {
        openAt(null);
        void review.dayLogClosed(d, entry, journal.lastSave);
      }}
      onYesterday={() =>
        openAt({ date: yesterday, byShell: false, anchor: open.anchor ?? shellAnchor(open.date) })
      }
      onOpenReview={(week) => review.open(week)}
      t={t}
    />
  );

  const modal = review.week && (
    <ReviewModal
      week={review.week}
      data={review.data}
      canBack={canStep(review.week, -1, p.journalToday)}
      canForward={canStep(review.week, 1, p.journalToday)}
      wrapping={review.justWrapped === review.week}
      premium={p.settings.premiumReview}
      consent={p.settings.aiReviewConsent}
      locale={p.locale}
      onStep={review.step}
      onSaveNote={review.saveNote}
      onGenerate={() => void review.generate()}
      onConsent={() => void review.consent()}
      onClose={review.close}
      t={t}
    />
  );

  return {
    dayMark,
    weekMark,
    logChips: logChipsFor,
    elements: (
      <>
        {popover}
        {modal}
      </>
    ),
    openDayLog: () => void journal.openToday(p.journalToday),
    openWeeklyReview: () => review.open(shortcutWeek(p.journalToday, review.promptReviewed)),
    weekChip,
    reloadAnnotations: () => {
      void journal.reload();
      void review.reload();
    },
  };
}
