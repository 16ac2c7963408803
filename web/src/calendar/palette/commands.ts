import type { MessageKey } from "../../foundation/shell/translate";
import type { ShortcutId } from "../../foundation/shell/shortcuts";
import type { ViewKind } from "../time";

export type PaletteSection = "Actions" | "View" | "Settings";

/** What running a command asks of the application shell. */
export type PaletteAction =
  | { kind: "newEvent" }
  | { kind: "tzOverride" }
  | { kind: "tzRevert" }
  | { kind: "dayLog" }
  | { kind: "weeklyReview" }
  | { kind: "help" }
  | { kind: "view"; view: ViewKind }
  | { kind: "today" }
  | { kind: "tasks" }
  | { kind: "sidebar" }
  | { kind: "settings"; tab: string }
  | { kind: "undo" }
  | { kind: "redo" }
  | { kind: "undoImport" };

export interface PaletteCommand {
  id: string;
  titleKey: MessageKey;
  /** Shown instead of the key's text when the title names something of the moment. */
  title?: string;
  keywords: string;
  section: PaletteSection;
  isNew?: boolean;
  newDetailKey?: MessageKey;
  keys?: readonly string[];
  shortcutId?: ShortcutId;
  action: PaletteAction;
}

export interface CommandConditions {
  hasWritableCalendar: boolean;
  overrideActive: boolean;
  /** Settings tabs in the dialog's order; "developer" only in developer mode. */
  settingsTabs: readonly string[];
  /** This window's last import can still be undone (until its next change). */
  importUndoOffered?: boolean;
}

const VIEW_COMMANDS: readonly [ViewKind, MessageKey, string][] = [
  ["day", "cmd.view.day", "D"],
  ["3days", "cmd.view.3days", "3"],
  ["week", "cmd.view.week", "W"],
  ["month", "cmd.view.month", "M"],
  ["year", "cmd.view.year", "Y"],
];

export const SETTINGS_KEYWORDS: Readonly<Record<string, string>> = {
  accounts: "settings google calendar connect 設定 アカウント 接続",
  connections: "settings connections tasks google ticktick todo logging 設定 連携 タスク",
  timezones: "settings timezones zone city clock defaults 設定 タイムゾーン 都市 時計",
  calendars:
    "settings calendars import export subscribe ics 設定 カレンダー 読み込み 書き出し 購読",
  premium: "settings travel quickadd defaults 設定 プレミアム 移動時間",
  shortcuts: "settings keyboard keys 設定 ショートカット キーボード",
  developer: "settings debug bias reset 設定 開発者",
  about: "settings acknowledgements version 設定 情報 バージョン",
};

/** The palette's commands in their fixed order, those whose condition fails left out. */
export function paletteCommands(c: CommandConditions): PaletteCommand[] {
  const list: PaletteCommand[] = [];
  if (c.hasWritableCalendar) {
    list.push({
      id: "new-event",
      titleKey: "event.create",
      keywords: "new add compose 予定 作成 新規",
      section: "Actions",
      keys: ["C"],
      action: { kind: "newEvent" },
    });
  }
  if (!c.overrideActive) {
    list.push({
      id: "tz-override",
      titleKey: "cmd.tzOverride",
      keywords: "timezone override travel zone タイムゾーン 時差 海外",
      section: "Actions",
      isNew: true,
      newDetailKey: "cmd.tzOverride.detail",
      keys: ["Z"],
      action: { kind: "tzOverride" },
    });
  } else {
    list.push({
      id: "tz-revert",
      titleKey: "tz.back",
      keywords: "timezone override revert exit タイムゾーン 戻る",
      section: "Actions",
      keys: ["Z"],
      action: { kind: "tzRevert" },
    });
  }
  list.push(
    {
      id: "day-log",
      titleKey: "cmd.dayLog",
      keywords: "journal mood note day log wrap 日記 気分 メモ 一日",
      section: "Actions",
      isNew: true,
      newDetailKey: "cmd.dayLog.detail",
      keys: ["J"],
      action: { kind: "dayLog" },
    },
    {
      id: "weekly-review",
      titleKey: "cmd.weeklyReview",
      keywords: "weekly review retro journal week wrap narrative summary 週間 レビュー 振り返り",
      section: "Actions",
      isNew: true,
      newDetailKey: "cmd.weeklyReview.detail",
      keys: ["⇧", "J"],
      action: { kind: "weeklyReview" },
    },
    {
      id: "help",
      titleKey: "settings.shortcuts.title",
      keywords: "help keys ショートカット ヘルプ キーボード",
      section: "Actions",
      keys: ["?"],
      action: { kind: "help" },
    },
  );
  for (const [view, titleKey, key] of VIEW_COMMANDS) {
    list.push({
      id: `view-${view}`,
      titleKey,
      keywords: "switch view 表示 切り替え",
      section: "View",
      keys: [key],
      action: { kind: "view", view },
    });
  }
  list.push(
    {
      id: "today",
      titleKey: "cmd.today",
      keywords: "now current date 今日 現在",
      section: "View",
      keys: ["T"],
      action: { kind: "today" },
    },
    {
      id: "tasks",
      titleKey: "tasks.title",
      keywords: "todo google tasks list タスク リスト やること",
      section: "View",
      isNew: true,
      newDetailKey: "cmd.tasks.detail",
      keys: ["L"],
      action: { kind: "tasks" },
    },
    {
      id: "sidebar",
      titleKey: "cmd.sidebar",
      keywords: "sidebar hide show panel サイドバー カレンダー 表示",
      section: "View",
      keys: ["["],
      action: { kind: "sidebar" },
    },
  );
  // Calendar files live in the settings dialog's calendars tab.
  const files = { kind: "settings", tab: "calendars" } as const;
  if (c.hasWritableCalendar) {
    list.push({
      id: "import-ics",
      titleKey: "cmd.import",
      keywords: "import ics ical file calendar open 読み込み インポート ファイル",
      section: "Actions",
      action: files,
    });
  }
  if (c.importUndoOffered) {
    list.push({
      id: "undo-import",
      titleKey: "files.undo",
      keywords: "undo import revert ics 取り消し 読み込み 元に戻す",
      section: "Actions",
      action: { kind: "undoImport" },
    });
  }
  list.push(
    {
      id: "export-ics",
      titleKey: "cmd.export",
      keywords: "export ics ical file save download 書き出し エクスポート 保存",
      section: "Actions",
      action: files,
    },
    {
      id: "subscribe",
      titleKey: "cmd.subscribe",
      keywords: "subscribe webcal feed url calendar 購読 公開 カレンダー",
      section: "Actions",
      action: files,
    },
  );
  for (const tab of c.settingsTabs) {
    list.push({
      id: `settings-${tab}`,
      titleKey: `settings.tab.${tab}` as MessageKey,
      keywords: SETTINGS_KEYWORDS[tab] ?? "settings 設定",
      section: "Settings",
      action: { kind: "settings", tab },
    });
  }
  return list;
}

/** The settings dialog's tabs in order; "developer" only in developer mode. */
export function settingsTabs(developerMode: boolean): string[] {
  return [
    "accounts",
    "connections",
    "timezones",
    "calendars",
    "premium",
    "shortcuts",
    "developer",
    "about",
  ].filter((tab) => tab !== "developer" || developerMode);
}
