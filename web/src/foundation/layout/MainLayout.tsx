import type { LookChangeHandler } from "../../accounts/CalendarLook";
import type { ReactNode, RefObject } from "react";
import type { CalendarViewInput } from "../../calendar/grid/CalendarView";
import { MiniMonth } from "../../calendar/month/MiniMonth";
import type { CalendarEvent } from "../../calendar/model";
import type { ClockFormat, IsoDate, Locale, ViewKind, ViewRange, Zone } from "../../calendar/time";
import {
  SIDEBAR_DEFAULT_WIDTH,
  SIDEBAR_MAX_WIDTH,
  SIDEBAR_MIN_WIDTH,
  TASKS_DEFAULT_WIDTH,
  TASKS_MAX_WIDTH,
  TASKS_MIN_WIDTH,
} from "../preferences";
import { shellBridge } from "../bridge/shell";
import type { Profile, SessionState } from "../session/profile";
import { STEP_UNIT_KEYS, titleDate, viewTitle } from "../shell/navigation";
import type { Translate } from "../shell/translate";
import type { ShortcutFeature } from "../shell/shortcuts";
import { anyBanner, Banners, type BannersProps } from "./Banners";
import { PeekSidebar } from "./PeekSidebar";
import { ResizeHandle } from "./ResizeHandle";
import { ShortcutsHelp } from "./ShortcutsHelp";
import { Sidebar, type FlagChange } from "./Sidebar";
import { Stage } from "./Stage";
import { TasksRail } from "./TasksRail";
import { CaptureHint, showsCaptureHint, TopBar, type TopBarProps } from "./TopBar";
import type { LayoutState } from "./useLayoutState";

const PRIMARY_GUTTER_PX = 64;
const EXTRA_GUTTER_PX = 52;

export interface MainLayoutProps {
  rootRef: RefObject<HTMLDivElement | null>;
  inShell: boolean;
  layout: LayoutState;
  session: SessionState;
  profile: Profile;
  view: ViewKind;
  range: ViewRange;
  displayList: CalendarEvent[];
  displayZone: Zone;
  gutterCount: number;
  today: IsoDate;
  now: string;
  timeFormat: ClockFormat;
  locale: Locale;
  topBar: Omit<
    TopBarProps,
    "view" | "range" | "today" | "locale" | "sidebarOpen" | "tasksOpen" | "t"
  >;
  banners: Omit<BannersProps, "session" | "t">;
  /** The display-zone override's strip, while an override is active: between banners and stage. */
  overrideStrip?: ReactNode;
  tasks: {
    canRefresh: boolean;
    refreshing: boolean;
    justSynced: boolean;
    lastSyncedText: string | null;
    onRefresh(): void;
    /** The rail's body. */
    children?: ReactNode;
  };
  onFlag: FlagChange;
  onLook?: LookChangeHandler;
  calendarView: CalendarViewInput;
  onStep(direction: -1 | 1): void;
  onOpenSettings(): void;
  features: ReadonlySet<ShortcutFeature>;
  helpOpen: boolean;
  onCloseHelp(): void;
  /** The settings dialog, while open. */
  settingsDialog?: ReactNode;
  t: Translate;
}

/** The desktop may draw the window buttons on the right or not at all; the default is left. */
function buttonSideClass(): string {
  const side = shellBridge()?.config?.windowButtons;
  return side === "right" || side === "none" ? ` buttons-${side}` : "";
}

/** The signed-in window: sidebar, main column with top bar and stage, tasks rail, overlays. */
export function MainLayout(p: MainLayoutProps) {
  const { layout, t } = p;
  const rootClass =
    "app" +
    (layout.sidebarOpen ? "" : " sidebar-hidden") +
    (layout.tasksOpen ? " tasks-open" : "") +
    (p.inShell && !layout.fullscreen ? " titlebar-overlay" + buttonSideClass() : "") +
    (layout.dragging.sidebar || layout.dragging.tasks ? " resizing" : "");
  const miniMonth = (
    <MiniMonth
      anchor={p.topBar.anchor}
      today={p.today}
      locale={p.locale}
      onSelectDay={(date) => p.calendarView.onAnchor?.(date)}
      onSelectMonth={p.topBar.onMonthView}
      t={t}
    />
  );
  const content = { profile: p.profile, onFlag: p.onFlag, onLook: p.onLook, miniMonth, t };
  const gridView = p.view !== "month" && p.view !== "year";
  const navInset = gridView ? PRIMARY_GUTTER_PX + EXTRA_GUTTER_PX * p.gutterCount : 0;

  return (
    <div
      ref={p.rootRef}
      className={rootClass}
      style={{
        ["--sidebar-width" as string]: `${layout.sidebarWidth}px`,
        ["--tasks-width" as string]: `${layout.tasksWidth}px`,
      }}
    >
      {layout.sidebarOpen ? (
        <Sidebar
          {...content}
          onHide={layout.toggleSidebar}
          onOpenSettings={p.onOpenSettings}
          resizer={
            <ResizeHandle
              className="sidebar-resizer"
              rootRef={p.rootRef}
              spec={{
                property: "--sidebar-width",
                min: SIDEBAR_MIN_WIDTH,
                max: SIDEBAR_MAX_WIDTH,
                defaultWidth: SIDEBAR_DEFAULT_WIDTH,
                widthAt: (x) => x,
              }}
              onDragging={(d) => layout.setDragging("sidebar", d)}
              onCommit={layout.commitSidebarWidth}
              t={t}
            />
          }
        />
      ) : (
        <PeekSidebar
          {...content}
          peek={layout.peek}
          setPeek={layout.setPeek}
          rootRef={p.rootRef}
          timers={layout.peekTimers}
        />
      )}
      <main className="main">
        <TopBar
          {...p.topBar}
          view={p.view}
          range={p.range}
          today={p.today}
          locale={p.locale}
          sidebarOpen={layout.sidebarOpen}
          tasksOpen={layout.tasksOpen}
          onStep={p.onStep}
          t={t}
        />
        {/* A banner below the bar takes the hint's place until it goes. */}
        {showsCaptureHint({
          ...p.topBar,
          bannersShown: anyBanner(p.session, p.banners.offline),
        }) && <CaptureHint t={t} onSeen={p.topBar.onCaptureHintSeen} />}
        <Banners {...p.banners} session={p.session} t={t} />
        {p.overrideStrip}
        <Stage
          label={viewTitle(p.view, titleDate(p.view, p.topBar.anchor, p.range), p.locale)}
          view={p.view}
          range={p.range}
          events={p.displayList}
          displayZone={p.displayZone}
          today={p.today}
          now={p.now}
          timeFormat={p.timeFormat}
          locale={p.locale}
          navInset={navInset}
          onStep={p.onStep}
          unitText={t(STEP_UNIT_KEYS[p.view])}
          calendarView={p.calendarView}
          t={t}
        />
      </main>
      {layout.tasksOpen && (
        <TasksRail
          {...p.tasks}
          onHide={() => layout.setTasksOpen(false)}
          resizer={
            <ResizeHandle
              className="tasks-resizer"
              rootRef={p.rootRef}
              spec={{
                property: "--tasks-width",
                min: TASKS_MIN_WIDTH,
                max: TASKS_MAX_WIDTH,
                defaultWidth: TASKS_DEFAULT_WIDTH,
                widthAt: (x) => window.innerWidth - x,
              }}
              onDragging={(d) => layout.setDragging("tasks", d)}
              onCommit={layout.commitTasksWidth}
              t={t}
            />
          }
          t={t}
        />
      )}
      {p.helpOpen && <ShortcutsHelp features={p.features} onClose={p.onCloseHelp} t={t} />}
      {p.settingsDialog}
    </div>
  );
}
