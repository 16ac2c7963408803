import type { PaletteAction } from "../../calendar/palette";
import type { ViewKind } from "../../calendar/time";
import type { ShortcutFeature } from "./shortcuts";
import { useShellKeyboard } from "./useShellKeyboard";

/** The shell's actions, reached by key and by palette command alike. */
export interface ShellCommands {
  features: ReadonlySet<ShortcutFeature>;
  signedIn: boolean;
  palette: { open: boolean; capturing: boolean; setOpen(open: boolean): void; toggle(): void };
  /** Absent without a writable calendar. */
  newEvent?(): void;
  switchView(view: ViewKind): void;
  goToday(): void;
  step(direction: -1 | 1): void;
  layout: {
    tasksOpen: boolean;
    toggleTasks(): void;
    setTasksOpen(open: boolean): void;
    toggleSidebar(): void;
  };
  journal: { openDayLog(): void; openWeeklyReview(): void };
  overrideActive: boolean;
  openZonePicker(): void;
  revertOverride(): void;
  openSettings(tab?: string): void;
  helpOpen: boolean;
  setHelpOpen(update: boolean | ((open: boolean) => boolean)): void;
  editor: { isOpen: boolean; close(): void };
  undo(): void;
  redo(): void;
  undoImport(): void;
}

/** Wires the keyboard to the shell's actions and returns the runner of palette commands. */
export function useShellCommands(c: ShellCommands): (action: PaletteAction) => void {
  useShellKeyboard(
    {
      features: c.features,
      paletteOpen: c.palette.open,
      captureInProgress: c.palette.capturing,
      closePalette: () => c.palette.setOpen(false),
    },
    c.signedIn
      ? {
          togglePalette: c.palette.toggle,
          newEvent: c.newEvent,
          setView: c.switchView,
          today: c.goToday,
          toggleTasks: c.layout.toggleTasks,
          openDayLog: c.journal.openDayLog,
          openWeeklyReview: c.journal.openWeeklyReview,
          step: c.step,
          toggleSidebar: c.layout.toggleSidebar,
          timezone: () => (c.overrideActive ? c.revertOverride() : c.openZonePicker()),
          openSettings: () => c.openSettings(),
          toggleHelp: () => c.setHelpOpen((open) => !open),
        }
      : {},
    {
      helpOpen: c.helpOpen,
      closeHelp: () => c.setHelpOpen(false),
      overrideActive: c.overrideActive,
      revertOverride: c.revertOverride,
      tasksOpen: c.layout.tasksOpen,
      closeTasks: () => c.layout.setTasksOpen(false),
      editorOpen: c.editor.isOpen,
      closeEditor: c.editor.close,
    },
  );

  return (action) => {
    if (action.kind === "newEvent") c.newEvent?.();
    else if (action.kind === "tzOverride") c.openZonePicker();
    else if (action.kind === "tzRevert") c.revertOverride();
    else if (action.kind === "dayLog") c.journal.openDayLog();
    else if (action.kind === "weeklyReview") c.journal.openWeeklyReview();
    else if (action.kind === "help") c.setHelpOpen(true);
    else if (action.kind === "view") c.switchView(action.view);
    else if (action.kind === "today") c.goToday();
    else if (action.kind === "tasks") c.layout.toggleTasks();
    else if (action.kind === "sidebar") c.layout.toggleSidebar();
    else if (action.kind === "settings") c.openSettings(action.tab);
    else if (action.kind === "undo") c.undo();
    else if (action.kind === "redo") c.redo();
    else if (action.kind === "undoImport") c.undoImport();
  };
}
