import type { ReactNode } from "react";
import {
  isoWeekNumber,
  type IsoDate,
  type Locale,
  type ViewKind,
  type ViewRange,
} from "../../calendar/time";
import { pagePlatform, withCommandKey } from "../platform";
import { dragRegion } from "../session/screens";
import { titleDate, todayChip, viewTitle } from "../shell/navigation";
import type { Translate } from "../shell/translate";
import { renderMarkup } from "../../lang";
import { ChecklistIcon, GearIcon, PanelLeftIcon } from "./icons";
import { NavButtons, ViewSwitcher } from "./TopBarNav";

export interface TopBarProps {
  view: ViewKind;
  anchor: IsoDate;
  range: ViewRange;
  today: IsoDate;
  locale: Locale;
  sidebarOpen: boolean;
  tasksOpen: boolean;
  quickAddAvailable: boolean;
  captureHintSeen: boolean;
  onShowSidebar(): void;
  onMonthView(date: IsoDate): void;
  onToday(): void;
  /** The bar's step buttons and view switcher; absent, they are not drawn. */
  onStep?(direction: -1 | 1): void;
  onView?(view: ViewKind): void;
  onOpenPalette(): void;
  onCaptureHintSeen(): void;
  onOpenSettings(): void;
  onOpenTasks(): void;
  /** The week chip when a feature draws it as a button; nothing keeps the plain chip. */
  weekChip?(weekStart: IsoDate): ReactNode;
  t: Translate;
}

export function TopBar(p: TopBarProps) {
  const { t } = p;
  const date = titleDate(p.view, p.anchor, p.range);
  const title = viewTitle(p.view, date, p.locale);
  const chip = todayChip(p.view, p.anchor, p.range, p.today);
  return (
    <header className="topbar" {...dragRegion()}>
      {!p.sidebarOpen && (
        <button
          type="button"
          className="icon-button"
          aria-label={t("sidebar.show")}
          title={t("sidebar.showTitle")}
          onClick={p.onShowSidebar}
        >
          <PanelLeftIcon />
        </button>
      )}
      {p.onStep && <NavButtons view={p.view} onToday={p.onToday} onStep={p.onStep} t={t} />}
      {p.view === "month" ? (
        <h1 className="view-title">{title}</h1>
      ) : (
        <h1 className="view-title">
          <button type="button" title={t("topbar.monthView")} onClick={() => p.onMonthView(date)}>
            {title}
          </button>
        </h1>
      )}
      {p.view === "week" &&
        (p.weekChip?.(p.range.start) ?? (
          <span className="week-chip">{t("topbar.week", isoWeekNumber(p.range.start))}</span>
        ))}
      {chip && (
        <button type="button" className={`today-chip ${chip}`} onClick={p.onToday}>
          {chip === "before" && <span aria-hidden="true">← </span>}
          {t("topbar.today")}
          {chip === "after" && <span aria-hidden="true"> →</span>}
        </button>
      )}
      <div className="topbar-spacer" />
      {p.onView && <ViewSwitcher view={p.view} onView={p.onView} t={t} />}
      {p.quickAddAvailable && (
        <div className="capture-wrap">
          <button
            type="button"
            className="capture-trigger"
            title={t("capture.title")}
            onClick={p.onOpenPalette}
          >
            <span>{t("capture.placeholder")}</span>
            <kbd>{withCommandKey("⌘K", pagePlatform())}</kbd>
          </button>
        </div>
      )}
      {!p.sidebarOpen && (
        <button
          type="button"
          className="icon-button"
          aria-label={t("settings.title")}
          title={t("topbar.settingsTitle")}
          onClick={p.onOpenSettings}
        >
          <GearIcon />
        </button>
      )}
      {!p.tasksOpen && (
        <button
          type="button"
          className="icon-button"
          aria-label={t("tasks.title")}
          title={t("topbar.tasksTitle")}
          onClick={p.onOpenTasks}
        >
          <ChecklistIcon />
        </button>
      )}
    </header>
  );
}

/** The introduction shows until seen, while quick add is there and no banner takes its place. */
export function showsCaptureHint(p: {
  quickAddAvailable: boolean;
  captureHintSeen: boolean;
  bannersShown: boolean;
}): boolean {
  return p.quickAddAvailable && !p.captureHintSeen && !p.bannersShown;
}

/**
 * The quick-add introduction. It stands in its own row under the top bar, at the
 * right below the trigger, so it pushes the view down instead of covering it.
 */
export function CaptureHint({ t, onSeen }: { t: Translate; onSeen(): void }) {
  return (
    <div className="capture-hint" role="note">
      <strong>{t("capture.hint.title")}</strong>
      <p>{renderMarkup(t("capture.hint.body"), { 1: (s) => <em>{s}</em> })}</p>
      <p>{t("capture.hint.image")}</p>
      <button type="button" onClick={onSeen}>
        {t("capture.hint.gotIt")}
      </button>
    </div>
  );
}
