import type { ReactNode } from "react";
import type { Translate } from "../foundation/shell/translate";
import { LOCALES, type LanguagePreference, type Locale } from "../lang";
import type { Theme } from "../theme";
import {
  BUFFER_CHOICES,
  DURATION_CHOICES,
  durationLabel,
  NUDGE_CHOICES,
  nudgeLabel,
  showsKoreaHint,
  TRAVEL_MODES,
} from "./dialogModel";
import type { Settings } from "./settings";
import { Chooser, SettingsBlock, Switch } from "./SettingsBlock";

export interface CalendarTabProps {
  settings: Settings;
  /** Saves the settings with one field changed. */
  onChange<K extends keyof Settings>(field: K, value: Settings[K]): void;
  onNudgeSwitch(on: boolean): void;
  theme: Theme;
  onTheme(theme: Theme): void;
  language: LanguagePreference;
  onLanguage(language: LanguagePreference): void;
  /** The machine's zone: the primary zone in effect when none is set. */
  deviceZone: string;
  /** The active display-zone override, with its revert. */
  override: { label: string } | null;
  onRevertOverride(): void;
  /** The Home and Work saved-place fields, when place look-ups are available. */
  savedPlaceFields?: ReactNode;
  /** The travel section of the places feature, standing in for the mode and buffer choosers. */
  travelSettings?: ReactNode;
  /** The zone settings of the zone tools. */
  zoneSettings?: ReactNode;
  /** Every calendar with its own name and colour. */
  calendarLooks?: ReactNode;
  /** The calendars' default reminders, from the reminders feature. */
  reminderSettings?: ReactNode;
  t: Translate;
}

export function CalendarTab(p: CalendarTabProps) {
  const { settings, t } = p;
  return (
    <section className="calendar-settings">
      <h3 className="settings-title">{t("settings.tab.timezones")}</h3>

      <SettingsBlock title={t("settings.duration.title")} caption={t("settings.duration.caption")}>
        {(id) => (
          <Chooser
            labelledBy={id}
            value={settings.defaultEventMinutes}
            choices={DURATION_CHOICES.map((m) => ({ value: m, label: durationLabel(t, m) }))}
            onChange={(m) => p.onChange("defaultEventMinutes", m)}
          />
        )}
      </SettingsBlock>

      <SettingsBlock
        title={t("settings.appearance.title")}
        caption={t("settings.appearance.caption")}
      >
        {(id) => (
          <Chooser<Theme>
            labelledBy={id}
            className="appearance-select"
            value={p.theme}
            choices={[
              { value: "system", label: t("settings.systemDefault") },
              { value: "light", label: t("settings.appearance.light") },
              { value: "dark", label: t("settings.appearance.dark") },
            ]}
            onChange={p.onTheme}
          />
        )}
      </SettingsBlock>

      <SettingsBlock title={t("settings.language.title")} caption={t("settings.language.caption")}>
        {(id) => (
          <Chooser<LanguagePreference>
            labelledBy={id}
            className="language-select"
            value={p.language}
            choices={[
              { value: "system", label: t("settings.systemDefault") },
              ...(Object.keys(LOCALES) as Locale[]).map((code) => ({
                value: code,
                label: LOCALES[code].label,
              })),
            ]}
            onChange={p.onLanguage}
          />
        )}
      </SettingsBlock>

      <SettingsBlock
        title={t("settings.timeFormat.title")}
        caption={t("settings.timeFormat.caption")}
      >
        {(id) => (
          <Chooser<Settings["timeFormat"]>
            labelledBy={id}
            value={settings.timeFormat}
            choices={[
              { value: "12h", label: t("settings.timeFormat.ampm") },
              { value: "24h", label: t("settings.timeFormat.24h") },
            ]}
            onChange={(f) => p.onChange("timeFormat", f)}
          />
        )}
      </SettingsBlock>

      <SettingsBlock
        title={t("settings.nudge.title")}
        caption={
          <>
            <p>{t("settings.nudge.caption")}</p>
            <p>{t("settings.nudge.delivery")}</p>
          </>
        }
      >
        {() => (
          <div className="nudge-controls">
            <Switch
              className="nudge-switch"
              checked={settings.nudgeEnabled}
              onChange={p.onNudgeSwitch}
              label={t("settings.nudge.switch")}
            />
            <label className="inline-field">
              <span>{t("settings.nudge.timing")}</span>
              <Chooser
                disabled={!settings.nudgeEnabled}
                value={settings.nudgeMinutes}
                choices={NUDGE_CHOICES.map((m) => ({ value: m, label: nudgeLabel(t, m) }))}
                onChange={(m) => p.onChange("nudgeMinutes", m)}
              />
            </label>
          </div>
        )}
      </SettingsBlock>

      {p.reminderSettings && (
        <SettingsBlock
          className="reminder-defaults"
          title={t("settings.reminders.title")}
          caption={t("settings.reminders.caption")}
        >
          {() => p.reminderSettings}
        </SettingsBlock>
      )}

      {settings.premiumTravel && (
        <SettingsBlock
          className="travel-defaults"
          title={t("settings.travel.title")}
          caption={t("settings.travel.caption")}
        >
          {() => (
            <>
              {showsKoreaHint(settings.primaryTz, p.deviceZone) && (
                <p className="settings-hint korea-hint">{t("settings.travel.koreaHint")}</p>
              )}
              {p.travelSettings ?? (
                <div className="travel-controls">
                  <label className="inline-field">
                    <span>{t("settings.travel.mode")}</span>
                    <Chooser
                      value={settings.defaultTravelMode}
                      choices={TRAVEL_MODES.map((m) => ({
                        value: m,
                        label: t(`travel.mode.${m}`),
                      }))}
                      onChange={(m) => p.onChange("defaultTravelMode", m)}
                    />
                  </label>
                  <label className="inline-field">
                    <span>{t("settings.travel.buffer")}</span>
                    <Chooser
                      value={settings.defaultTravelBufferMinutes}
                      choices={BUFFER_CHOICES.map((m) => ({
                        value: m,
                        label: t("settings.duration.min", m),
                      }))}
                      onChange={(m) => p.onChange("defaultTravelBufferMinutes", m)}
                    />
                  </label>
                </div>
              )}
              {p.savedPlaceFields}
            </>
          )}
        </SettingsBlock>
      )}

      {p.override && (
        <div className="override-note">
          <span>{t("settings.override.active", p.override.label)}</span>
          <button type="button" onClick={p.onRevertOverride}>
            {t("settings.override.revert")}
          </button>
        </div>
      )}

      {p.calendarLooks}

      {p.zoneSettings}
    </section>
  );
}
