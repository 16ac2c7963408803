import type { ReactNode } from "react";
import type { Reminder } from "../calendar/model";
import type { CalendarInfo, ReminderSetting } from "../foundation/session/profile";
import type { Translate } from "../foundation/shell/translate";
import { ReminderField } from "./ReminderField";

export type ReminderDefaultsField = "defaultReminders" | "defaultAllDayReminders";

export interface ReminderSettingsProps {
  /** The calendars that can send reminders: shown and not informational. */
  calendars: readonly CalendarInfo[];
  onChange(calendarId: string, field: ReminderDefaultsField, list: ReminderSetting[]): void;
  /** The plain browser's switch; absent inside the desktop host. */
  browser?: { on: boolean; onSwitch(on: boolean): void };
  /** The settings dialog's switch control. */
  renderSwitch(checked: boolean, onChange: (on: boolean) => void, label: string): ReactNode;
  t: Translate;
}

/** Settings → Calendar: each calendar's default reminders, and the browser switch. */
export function ReminderSettingsSection(p: ReminderSettingsProps) {
  const { t } = p;
  return (
    <div className="reminder-settings">
      {p.browser && (
        <div className="reminder-browser">
          {p.renderSwitch(p.browser.on, p.browser.onSwitch, t("settings.reminders.browser"))}
          <p className="settings-caption">{t("settings.reminders.browserCaption")}</p>
        </div>
      )}
      {p.calendars.map((c) => (
        <div key={c.id} className="reminder-settings-row" data-calendar={c.id}>
          <span className="reminder-settings-name">
            <span className="calendar-dot" style={{ background: c.color }} aria-hidden="true" />{" "}
            {c.summary}
          </span>
          <div className="reminder-settings-kinds">
            <div className="reminder-settings-kind">
              <span>{t("settings.reminders.timed")}</span>
              <ReminderField
                value={(c.defaultReminders ?? []) as Reminder[]}
                allDay={false}
                allowDefault={false}
                label={`${c.summary} · ${t("settings.reminders.timed")}`}
                onChange={(list) => p.onChange(c.id, "defaultReminders", list ?? [])}
                t={t}
              />
            </div>
            <div className="reminder-settings-kind">
              <span>{t("settings.reminders.allDay")}</span>
              <ReminderField
                value={(c.defaultAllDayReminders ?? []) as Reminder[]}
                allDay
                allowDefault={false}
                label={`${c.summary} · ${t("settings.reminders.allDay")}`}
                onChange={(list) => p.onChange(c.id, "defaultAllDayReminders", list ?? [])}
                t={t}
              />
            </div>
          </div>
        </div>
      ))}
    </div>
  );
}
