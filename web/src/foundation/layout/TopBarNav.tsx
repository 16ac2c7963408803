import type { ViewKind } from "../../calendar/time";
import { STEP_UNIT_KEYS } from "../shell/navigation";
import type { MessageKey, Translate } from "../shell/translate";
import "./topbarNav.css";

/** The views the switcher offers, shortest span first. */
export const SWITCHER_VIEWS: readonly { view: ViewKind; label: MessageKey; title: MessageKey }[] = [
  { view: "day", label: "viewbar.day", title: "cmd.view.day" },
  { view: "3days", label: "viewbar.3days", title: "cmd.view.3days" },
  { view: "week", label: "viewbar.week", title: "cmd.view.week" },
  { view: "month", label: "viewbar.month", title: "cmd.view.month" },
  { view: "year", label: "viewbar.year", title: "cmd.view.year" },
];

export interface NavButtonsProps {
  view: ViewKind;
  onToday(): void;
  onStep(direction: -1 | 1): void;
  t: Translate;
}

/** "Today" and the step buttons at the start of the bar; always shown, unlike the today chip. */
export function NavButtons({ view, onToday, onStep, t }: NavButtonsProps) {
  const unit = t(STEP_UNIT_KEYS[view]);
  return (
    <div className="topbar-nav">
      <button
        type="button"
        className="topbar-today"
        title={t("viewbar.todayTitle")}
        onClick={onToday}
      >
        {t("topbar.today")}
      </button>
      <button
        type="button"
        className="icon-button topbar-step"
        aria-label={t("nav.prev", unit)}
        title={t("nav.prev", unit)}
        onClick={() => onStep(-1)}
      >
        <span aria-hidden="true">‹</span>
      </button>
      <button
        type="button"
        className="icon-button topbar-step"
        aria-label={t("nav.next", unit)}
        title={t("nav.next", unit)}
        onClick={() => onStep(1)}
      >
        <span aria-hidden="true">›</span>
      </button>
    </div>
  );
}

export interface ViewSwitcherProps {
  view: ViewKind;
  onView(view: ViewKind): void;
  t: Translate;
}

/** One pressed button per view; the pressed one is the view on screen. */
export function ViewSwitcher({ view, onView, t }: ViewSwitcherProps) {
  return (
    <div className="view-switcher" role="group" aria-label={t("viewbar.views")}>
      {SWITCHER_VIEWS.map((v) => (
        <button
          key={v.view}
          type="button"
          aria-pressed={v.view === view}
          title={t(v.title)}
          onClick={() => {
            if (v.view !== view) onView(v.view);
          }}
        >
          {t(v.label)}
        </button>
      ))}
    </div>
  );
}
