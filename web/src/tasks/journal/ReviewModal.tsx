import { useEffect, useLayoutEffect, useRef, useState } from "react";
import {
  addDays,
  isEmptyWeek,
  isoWeekNumber,
  weekRangeLabel,
  type IsoDate,
  type Locale,
} from "../../calendar/time";
import { isComposing } from "../../foundation/shell/ime";
import type { Translate } from "../../foundation/shell/translate";
import { moodEntry, noteCounter, WEEK_NOTE_LIMIT } from "./journal";
import type { ReviewData } from "./useWeeklyReview";
import { useFocusTrap } from "../../foundation/shell/useFocusTrap";

export interface ReviewModalProps {
  week: IsoDate;
  data: ReviewData | null;
  canBack: boolean;
  canForward: boolean;
  wrapping: boolean;
  premium: boolean;
  consent: boolean;
  locale: Locale;
  onStep(dir: -1 | 1): void;
  onSaveNote(text: string): void;
  onGenerate(): void;
  onConsent(): void;
  onClose(): void;
  t: Translate;
}

/** The weekly review: the chain of recent weeks, the week's moods, the narrative and the week note. */
export function ReviewModal(p: ReviewModalProps) {
  const { t, data } = p;
  const ref = useRef<HTMLDivElement>(null);
  useFocusTrap(ref);
  useEffect(() => ref.current?.focus(), [p.week]);

  // On the window: the focus may have left the dialog (a pressed button that is
  // replaced as the narrative arrives leaves it on the page's body).
  const latest = useRef(p);
  useEffect(() => {
    latest.current = p;
  });
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const q = latest.current;
      if (isComposing(e)) return;
      const target = e.target instanceof HTMLElement ? e.target : null;
      const inNote = target?.classList.contains("review-note") ?? false;
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (inNote) q.onSaveNote((target as HTMLTextAreaElement).value);
        q.onClose();
        return;
      }
      if (inNote || e.metaKey || e.ctrlKey || e.altKey || e.shiftKey) return;
      if (e.key === "ArrowLeft" && q.canBack) q.onStep(-1);
      else if (e.key === "ArrowRight" && q.canForward) q.onStep(1);
      else return;
      e.preventDefault();
      e.stopImmediatePropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  const empty = data ? isEmptyWeek(data.digest) : true;
  return (
    <div
      className="overlay review-overlay"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) p.onClose();
      }}
    >
      <div
        ref={ref}
        role="dialog"
        aria-modal="true"
        aria-label={t("review.title")}
        tabIndex={-1}
        className="modal review-modal"
      >
        <header className="review-head">
          <h2>{weekRangeLabel(p.week, p.locale)}</h2>
          <div role="group" aria-label={t("review.changeWeek")} className="review-nav">
            <button
              type="button"
              aria-label={t("nav.prev", t("nav.unit.week"))}
              disabled={!p.canBack}
              onClick={() => p.onStep(-1)}
            >
              ‹
            </button>
            <button
              type="button"
              aria-label={t("nav.next", t("nav.unit.week"))}
              disabled={!p.canForward}
              onClick={() => p.onStep(1)}
            >
              ›
            </button>
          </div>
        </header>
        {data?.chain && (
          <ChainView week={p.week} data={data} wrapping={p.wrapping} locale={p.locale} t={t} />
        )}
        {!data ? (
          <p className="review-loading">{t("review.loading")}</p>
        ) : (
          <>
            <section className="review-moods">
              <h3>{t("review.moods")}</h3>
              {empty ? (
                <p className="review-empty">{t("review.empty")}</p>
              ) : (
                <div className={`review-faces${p.wrapping ? " is-wrapping" : ""}`}>
                  {data.digest.days.map((d) =>
                    d.mood != null ? (
                      <span
                        key={d.date}
                        className="review-face"
                        title={`${d.date} · ${t(moodEntry(d.mood).label)}`}
                      >
                        {moodEntry(d.mood).emoji}
                      </span>
                    ) : (
                      <span key={d.date} className="review-face review-face-gap" title={d.date}>
                        ·
                      </span>
                    ),
                  )}
                </div>
              )}
            </section>
            <section className="review-narrative">
              <h3>
                {t("review.narrative")}{" "}
                <span
                  className="review-info"
                  title={t("review.narrativeInfo")}
                  aria-label={t("review.narrativeInfo")}
                >
                  ?
                </span>
              </h3>
              <NarrativeBody p={p} data={data} empty={empty} />
            </section>
            <WeekNote key={p.week} initial={data.weekNote ?? ""} p={p} />
          </>
        )}
      </div>
    </div>
  );
}

function NarrativeBody({
  p,
  data,
  empty,
}: {
  p: ReviewModalProps;
  data: ReviewData;
  empty: boolean;
}) {
  const { t } = p;
  if (!p.premium) {
    return (
      <div className="review-teaser">
        {t("settings.premium.review")}{" "}
        <span className="review-badge">{t("review.teaserBadge")}</span>
      </div>
    );
  }
  if (!p.consent) {
    return (
      <div className="banner review-consent" role="alert">
        <span>{t("review.consent")}</span>
        <button type="button" onClick={p.onConsent}>
          {t("review.consent.cta")}
        </button>
      </div>
    );
  }
  switch (data.narrativeState) {
    case "loading":
      return <p className="review-status">{t("review.summarizing")}</p>;
    case "unavailable":
      return <p className="review-status">{t("review.unavailable")}</p>;
    case "idle":
      return (
        <button type="button" className="review-generate" disabled={empty} onClick={p.onGenerate}>
          {t("review.generate")}
        </button>
      );
    default:
      return (
        <>
          <p className="review-narrative-text">{data.narrative}</p>
          {data.narrativeState === "stale" && (
            <button type="button" className="review-regenerate" onClick={p.onGenerate}>
              {t("review.regenerate")}
            </button>
          )}
        </>
      );
  }
}

function ChainView(p: {
  week: IsoDate;
  data: ReviewData;
  wrapping: boolean;
  locale: Locale;
  t: Translate;
}) {
  const { t } = p;
  const chain = p.data.chain!;
  const n = chain.yearCount;
  const count = t("review.chain.count", n);
  let text: string;
  if (p.wrapping) text = t("review.wrapped", isoWeekNumber(p.week), count);
  else if (n > 0) text = count;
  else text = t("review.chain.start");
  return (
    <section className="review-chain">
      <h3>{t("review.chain.title")}</h3>
      <div className={`review-chain-dots${p.wrapping ? " is-wrapping" : ""}`}>
        {chain.weeks.map((filled, i) => {
          const w = addDays(p.week, -77 + i * 7);
          const label = weekRangeLabel(w, p.locale);
          const cls = ["review-chain-dot"];
          if (filled) cls.push("is-filled");
          if (i === 11) cls.push("is-current");
          return (
            <span
              key={w}
              className={cls.join(" ")}
              title={filled ? t("review.chain.dotWrapped", label) : label}
            />
          );
        })}
      </div>
      <p className="review-chain-count">{text}</p>
    </section>
  );
}

function WeekNote({ initial, p }: { initial: string; p: ReviewModalProps }) {
  const { t } = p;
  const [text, setText] = useState(initial);
  const ref = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = `${el.scrollHeight}px`;
  }, [text]);
  const counter = noteCounter(text.length, WEEK_NOTE_LIMIT, 200);
  return (
    <section className="review-note-section">
      <h3>{t("review.note")}</h3>
      <textarea
        ref={ref}
        className="day-log-note review-note"
        rows={2}
        maxLength={WEEK_NOTE_LIMIT}
        placeholder={t("review.notePlaceholder")}
        value={text}
        onChange={(e) => setText(e.target.value.slice(0, WEEK_NOTE_LIMIT))}
        onBlur={() => p.onSaveNote(text)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && (e.metaKey || e.ctrlKey) && !isComposing(e)) {
            e.preventDefault();
            p.onSaveNote(text);
            p.onClose();
          }
        }}
      />
      {counter && <div className="day-log-count">{t("note.left", counter.left)}</div>}
    </section>
  );
}
