import { useState } from "react";
import type { Reminder } from "../calendar/model";
import type { Translate } from "../foundation/shell/translate";
import { ALL_DAY_PRESETS, reminderId, reminderLabel, TIMED_PRESETS, withReminder } from "./labels";
import "./reminders.css";

export interface ReminderFieldProps {
  /** null: the calendar's defaults (offered only with `allowDefault`). */
  value: Reminder[] | null;
  allDay: boolean;
  allowDefault: boolean;
  label: string;
  onChange(next: Reminder[] | null): void;
  t: Translate;
}

/**
 * A list of reminders as removable chips, with a menu that adds a preset, a
 * custom one, or switches to none (or to the calendar's defaults).
 */
export function ReminderField(p: ReminderFieldProps) {
  const { t, value } = p;
  const [custom, setCustom] = useState(false);
  const [minutes, setMinutes] = useState("20");
  const [days, setDays] = useState("2");
  const [at, setAt] = useState("09:00");
  const presets: readonly Reminder[] = p.allDay ? ALL_DAY_PRESETS : TIMED_PRESETS;
  const list = value ?? [];
  const add = (r: Reminder) => p.onChange(withReminder(list, r));

  const choose = (choice: string) => {
    setCustom(false);
    if (choice === "default") p.onChange(null);
    else if (choice === "none") p.onChange([]);
    else if (choice === "custom") setCustom(true);
    else {
      const preset = presets.find((r) => reminderId(r) === choice);
      if (preset) add(preset);
    }
  };
  const addCustom = () => {
    if (p.allDay) {
      const d = Math.min(7, Math.max(0, Math.round(Number(days))));
      if (Number.isFinite(d) && /^\d\d:\d\d$/.test(at)) add({ daysBefore: d, at });
    } else {
      const m = Math.min(10080, Math.max(0, Math.round(Number(minutes))));
      if (Number.isFinite(m)) add({ minutesBefore: m });
    }
    setCustom(false);
  };

  return (
    <div className="reminder-field" role="group" aria-label={p.label}>
      <span className="reminder-icon" aria-hidden="true">
        🔔
      </span>
      <div className="reminder-list">
        {value === null && <span className="reminder-note">{t("reminder.calendarDefault")}</span>}
        {value !== null && value.length === 0 && (
          <span className="reminder-note">{t("reminder.none")}</span>
        )}
        {list.map((r) => {
          const text = reminderLabel(r, t);
          return (
            <span key={reminderId(r)} className="reminder-chip">
              {text}
              <button
                type="button"
                aria-label={t("reminder.remove", text)}
                onClick={() => p.onChange(list.filter((x) => reminderId(x) !== reminderId(r)))}
              >
                ×
              </button>
            </span>
          );
        })}
        <select
          className="reminder-add"
          aria-label={t("reminder.add")}
          value=""
          onChange={(e) => choose(e.target.value)}
        >
          <option value="">{t("reminder.add")}</option>
          {presets
            .filter((r) => !list.some((x) => reminderId(x) === reminderId(r)))
            .map((r) => (
              <option key={reminderId(r)} value={reminderId(r)}>
                {reminderLabel(r, t)}
              </option>
            ))}
          <option value="custom">{t("reminder.custom")}</option>
          {value !== null && value.length > 0 && <option value="none">{t("reminder.none")}</option>}
          {p.allowDefault && value !== null && (
            <option value="default">{t("reminder.calendarDefault")}</option>
          )}
        </select>
      </div>
      {custom && (
        <div className="reminder-custom">
          {p.allDay ? (
            <>
              <input
                type="number"
                min={0}
                max={7}
                aria-label={t("reminder.customDays")}
                value={days}
                onChange={(e) => setDays(e.target.value)}
              />
              <input
                type="time"
                aria-label={t("reminder.customAt")}
                value={at}
                onChange={(e) => setAt(e.target.value)}
              />
            </>
          ) : (
            <input
              type="number"
              min={0}
              max={10080}
              aria-label={t("reminder.customMinutes")}
              value={minutes}
              onChange={(e) => setMinutes(e.target.value)}
            />
          )}
          <button type="button" onClick={addCustom}>
            {t("action.add")}
          </button>
        </div>
      )}
    </div>
  );
}
