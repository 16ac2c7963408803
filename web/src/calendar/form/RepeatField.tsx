import { useTranslator } from "../../lang";
import type { IsoDate } from "../time";
import type { RepeatFreq, RepeatRule, Weekday } from "./draft";
import {
  isWorkweekRule,
  presetLabel,
  presetRule,
  REPEAT_PRESETS,
  WEEKDAYS,
  weekdayOf,
  type RepeatPreset,
} from "./recurrence";

export type RepeatChoice = "none" | RepeatPreset | "custom";

interface RepeatFieldProps {
  choice: RepeatChoice;
  rule: RepeatRule | undefined;
  startDate: IsoDate;
  onChange(choice: RepeatChoice, rule: RepeatRule | undefined): void;
}

const UNITS: readonly {
  freq: RepeatFreq;
  key: "form.repeat.days" | "form.repeat.weeks" | "form.repeat.months" | "form.repeat.years";
}[] = [
  { freq: "daily", key: "form.repeat.days" },
  { freq: "weekly", key: "form.repeat.weeks" },
  { freq: "monthly", key: "form.repeat.months" },
  { freq: "yearly", key: "form.repeat.years" },
];

function positive(text: string): number {
  const n = Number(text);
  return Number.isInteger(n) && n >= 1 ? n : 1;
}

export function RepeatField({ choice, rule, startDate, onChange }: RepeatFieldProps) {
  const t = useTranslator();
  const validStart = /^\d{4}-\d{2}-\d{2}$/.test(startDate);
  const customLabel =
    choice === "custom" &&
    rule &&
    isWorkweekRule(rule) &&
    rule.interval === 1 &&
    !rule.count &&
    !rule.until
      ? t("recur.weekday")
      : t("form.repeat.custom");

  const update = (patch: Partial<RepeatRule>) => {
    if (rule) onChange("custom", { ...rule, ...patch });
  };
  const ends = rule?.count !== undefined ? "after" : rule?.until !== undefined ? "on" : "never";

  return (
    <div className="form-repeat">
      <select
        aria-label={t("form.repeat")}
        value={choice}
        onChange={(e) => {
          const next = e.currentTarget.value as RepeatChoice;
          if (next === "none") onChange("none", undefined);
          else if (next === "custom") onChange("custom", rule ?? presetRule("weekly", startDate));
          else onChange(next, presetRule(next, startDate));
        }}
      >
        <option value="none">{t("form.repeat.none")}</option>
        {validStart &&
          REPEAT_PRESETS.map((preset) => (
            <option key={preset} value={preset}>
              {presetLabel(preset, startDate, t)}
            </option>
          ))}
        <option value="custom">{customLabel}</option>
      </select>
      {choice === "custom" && rule && (
        <div className="form-repeat-custom">
          <div className="form-row">
            <span>{t("form.repeat.every")}</span>
            <input
              type="number"
              min={1}
              aria-label={t("form.repeat.interval")}
              value={rule.interval}
              onChange={(e) => update({ interval: positive(e.currentTarget.value) })}
            />
            <select
              aria-label={t("form.repeat.unit")}
              value={rule.freq}
              onChange={(e) => {
                const freq = e.currentTarget.value as RepeatFreq;
                update({
                  freq,
                  ...(freq === "weekly" && rule.byDay.length === 0
                    ? { byDay: [weekdayOf(startDate)] }
                    : {}),
                });
              }}
            >
              {UNITS.map((u) => (
                <option key={u.freq} value={u.freq}>
                  {t(u.key)}
                </option>
              ))}
            </select>
          </div>
          {rule.freq === "weekly" && (
            <div className="form-row weekday-chips">
              {WEEKDAYS.map((day: Weekday, i) => {
                const on = rule.byDay.includes(day);
                return (
                  <button
                    key={day}
                    type="button"
                    className={`weekday-chip${on ? " active" : ""}`}
                    aria-pressed={on}
                    onClick={() =>
                      update({
                        byDay: on ? rule.byDay.filter((d) => d !== day) : [...rule.byDay, day],
                      })
                    }
                  >
                    {t("weekday.min", i)}
                  </button>
                );
              })}
            </div>
          )}
          <div className="form-row">
            <span>{t("form.repeat.ends")}</span>
            <select
              aria-label={t("form.repeat.ends")}
              value={ends}
              onChange={(e) => {
                const next = e.currentTarget.value;
                if (next === "never") update({ count: undefined, until: undefined });
                else if (next === "on") update({ count: undefined, until: startDate });
                else update({ count: 13, until: undefined });
              }}
            >
              <option value="never">{t("form.repeat.never")}</option>
              <option value="on">{t("form.repeat.onDate")}</option>
              <option value="after">{t("form.repeat.after")}</option>
            </select>
            {ends === "on" && (
              <input
                type="date"
                aria-label={t("form.repeat.endsOn")}
                value={rule.until ?? ""}
                min={startDate}
                onChange={(e) => update({ until: e.currentTarget.value || startDate })}
              />
            )}
            {ends === "after" && (
              <>
                <input
                  type="number"
                  min={1}
                  aria-label={t("form.repeat.count")}
                  value={rule.count ?? 1}
                  onChange={(e) => update({ count: positive(e.currentTarget.value) })}
                />
                <span>{t("form.repeat.occurrences")}</span>
              </>
            )}
          </div>
        </div>
      )}
    </div>
  );
}
