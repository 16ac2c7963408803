import { useCallback, useEffect, useState, type ReactNode } from "react";
import { track } from "../foundation/analytics";
import { requestNotificationPermission } from "../foundation/bridge";
import { OPEN_CALENDAR_FILE_EVENT } from "../foundation/bridge/calendar-file-link";
import { API_BASE } from "../foundation/config";
import { readDevBias, removePreference, writePreference } from "../foundation/preferences";
import type { Profile } from "../foundation/session/profile";
import {
  refreshProfile,
  setLocalProfile,
  signOut,
  type SessionStore,
} from "../foundation/session/session";
import type { ShortcutFeature } from "../foundation/shell/shortcuts";
import type { ShowToast } from "../foundation/shell/toast";
import type { useZones } from "../foundation/shell/useZones";
import { isLoopbackService } from "../foundation/sync/syncText";
import { requestLinkToken } from "../foundation/transport";
import type { LanguagePreference, Translator } from "../lang";
import { SavedPlaceField, type usePlaceLookups } from "../places";
import { ReminderSettingsSection } from "../reminders/ReminderSettingsSection";
import type { useReminderFeature } from "../reminders/useReminderFeature";
import type { useTasks } from "../tasks/useTasks";
import type { Theme } from "../theme";
import {
  zoneLabel,
  type ClockFormat,
  type Instant,
  type Locale,
  type Zone,
} from "../calendar/time";
import { ZoneSettingsSection } from "../calendar/zones";
import { isCalendarFile } from "./calendarFiles";
import { taskListsOf } from "./ConnectionsTab";
import { isDeveloperBase, switchNudges } from "./dialogModel";
import { Switch } from "./SettingsBlock";
import { SettingsDialog } from "./SettingsDialog";
import { savedPlacesWith } from "./settings";
import type { CloudSettings } from "./useCloudSettings";
import { CalendarLookList } from "./CalendarLook";
import { runImportUndo, useImportUndo } from "./importUndo";
import { useCalendarLooks, type CalendarLookDeps } from "./useCalendarLooks";
import type { useAccountActions } from "./useAccountActions";

const OPEN_SETTINGS_EVENT = "app:open-settings";

/**
 * The settings dialog's state held by the shell: the open tab, a calendar file
 * waiting for the import preview, and the developer's place-search bias; with
 * the ways in (the host's menu item, a calendar file dropped on the window or
 * opened with the application).
 */
export function useSettingsFeature(d: {
  sessionStore: SessionStore;
  calendar: { reload(): Promise<void>; setEvents: CalendarLookDeps["setEvents"] };
  showToast: ShowToast;
  t: Translator;
}) {
  const [importUndo, importUndoOffer] = useImportUndo();
  const looks = useCalendarLooks({
    getProfile: () => d.sessionStore.get().profile,
    setProfile: (p) => setLocalProfile(d.sessionStore, p),
    refreshProfile: () => refreshProfile(d.sessionStore),
    setEvents: d.calendar.setEvents,
    reloadEvents: d.calendar.reload,
    toast: (key) => d.showToast(d.t(key)),
  });
  // What an import or its undo (from the toast or the palette) reloads.
  const onFilesChanged = () => {
    void d.calendar.reload();
    void refreshProfile(d.sessionStore);
  };
  const [tab, setTab] = useState<string | null>(null);
  const [pendingFile, setPendingFile] = useState<File | null>(null);
  const [devBias, setDevBias] = useState(readDevBias);

  const open = useCallback((next = "accounts") => {
    setTab(next);
    track("settings_opened", { tab: next });
  }, []);

  useEffect(() => {
    const onMenu = () => open();
    const calendarFile = (e: DragEvent) =>
      Array.from(e.dataTransfer?.files ?? []).find((f) => isCalendarFile(f));
    const onOver = (e: DragEvent) => {
      if (e.dataTransfer?.types.includes("Files")) e.preventDefault();
    };
    const onDrop = (e: DragEvent) => {
      const file = calendarFile(e);
      if (!file) return;
      e.preventDefault();
      setPendingFile(file);
      open("calendars");
    };
    // A file opened with the application (the host hands it over as a link).
    const onOpened = (e: Event) => {
      const file = (e as CustomEvent<unknown>).detail;
      if (!(file instanceof File)) return;
      setPendingFile(file);
      open("calendars");
    };
    window.addEventListener(OPEN_SETTINGS_EVENT, onMenu);
    window.addEventListener("dragover", onOver);
    window.addEventListener("drop", onDrop);
    window.addEventListener(OPEN_CALENDAR_FILE_EVENT, onOpened);
    return () => {
      window.removeEventListener(OPEN_SETTINGS_EVENT, onMenu);
      window.removeEventListener("dragover", onOver);
      window.removeEventListener("drop", onDrop);
      window.removeEventListener(OPEN_CALENDAR_FILE_EVENT, onOpened);
    };
  }, [open]);

  return {
    looks,
    importUndo,
    importUndoOffered: importUndoOffer !== null,
    onFilesChanged,
    undoImport: () =>
      void runImportUndo(importUndo, { onChanged: onFilesChanged, showToast: d.showToast, t: d.t }),
    tab,
    setTab,
    open,
    close: () => setTab(null),
    pendingFile,
    takePendingFile: () => setPendingFile(null),
    devBias,
    setDevBias: (bias: string) => {
      writePreference("dev-bias", bias);
      setDevBias(bias);
    },
  };
}

export type SettingsFeature = ReturnType<typeof useSettingsFeature>;

async function produceConnectLink(): Promise<string> {
  const token = await requestLinkToken();
  if (!token) throw new Error("no link token");
  return `${API_BASE}/auth/google/start?link=${encodeURIComponent(token)}`;
}

/** What the dialog shows and changes, all of it held by the shell. */
export interface SettingsDialogInput {
  feature: SettingsFeature;
  profile: Profile;
  sessionStore: SessionStore;
  inShell: boolean;
  now: Instant;
  locale: Locale;
  clockFormat: ClockFormat;
  displayZone: Zone;
  deviceZone: Zone;
  cloud: CloudSettings;
  zones: ReturnType<typeof useZones>;
  places: ReturnType<typeof usePlaceLookups>;
  accountActions: ReturnType<typeof useAccountActions>;
  tasks: ReturnType<typeof useTasks>;
  reminders: ReturnType<typeof useReminderFeature>;
  lastSyncSignal: number | null;
  theme: Theme;
  setTheme(theme: Theme): void;
  language: LanguagePreference;
  setLanguage(language: LanguagePreference): void;
  features: ReadonlySet<ShortcutFeature>;
  /** Signing out drops an open event editor with it; the dialog asks first. */
  editor: { isOpen: boolean; close(): void };
  resetCaptureHint(): void;
  resetCommandsSeen(): void;
  showToast: ShowToast;
  t: Translator;
}

/** The settings dialog while a tab is open, else nothing. */
export function settingsDialogElement(i: SettingsDialogInput): ReactNode {
  const { feature, profile, cloud, zones, places, t, showToast } = i;
  if (feature.tab === null) return null;
  const { settings } = cloud;
  const save = (next: typeof settings) => void cloud.save(next);
  const developerTools = {
    bias: feature.devBias,
    onBias: feature.setDevBias,
    onResetCapture: () => {
      writePreference("capture-hint", "");
      i.resetCaptureHint();
      showToast(t("dev.captureReset"));
    },
    onResetBadges: () => {
      removePreference("cmd-seen");
      // The palette reads the set held by the shell and the next command writes
      // it back whole: it must forget too, not only the stored copy.
      i.resetCommandsSeen();
      showToast(t("dev.badgesReset"));
    },
  };
  const savedPlaceFields = places.lookups
    ? (["home", "work"] as const).map((which) => {
        const label = t(which === "home" ? "settings.travel.home" : "settings.travel.work");
        return (
          <div className="settings-row" key={which}>
            <span>{label}</span>
            <SavedPlaceField
              label={label}
              value={settings.savedPlaces[which]}
              searchPlaces={places.lookups?.searchPlaces}
              resolvePlace={places.lookups?.resolvePlace}
              onChange={(place) =>
                save({
                  ...settings,
                  savedPlaces: savedPlacesWith(settings.savedPlaces, which, place),
                })
              }
            />
          </div>
        );
      })
    : undefined;
  const browser = i.reminders.browser;
  return (
    <SettingsDialog
      tab={feature.tab}
      onClose={feature.close}
      onTabChange={feature.setTab}
      accounts={{
        profile,
        syncStatus: {
          push: profile.push,
          localService: isLoopbackService(API_BASE),
          degraded: profile.degraded,
          lastSync: i.lastSyncSignal,
        },
        now: i.now,
        timeFormat: i.clockFormat,
        locale: i.locale,
        produceConnectLink: i.inShell ? undefined : produceConnectLink,
        onRename: i.accountActions.rename,
        onMakePrimary: i.accountActions.makePrimary,
        onDisconnect: i.accountActions.disconnectAccount,
        onSignOut: () => {
          if (i.editor.isOpen && !window.confirm(t("settings.accounts.signOutUnsaved"))) return;
          feature.close();
          i.editor.close();
          signOut(i.sessionStore);
        },
      }}
      connections={{
        accounts: profile.accounts,
        connections: profile.connections ?? [],
        lists: taskListsOf(i.tasks.data.lists),
        nowMs: Date.parse(i.now),
        onOpen: i.tasks.loadIfNeverRequested,
        onToggleList: i.tasks.toggleListVisibility,
        onDisconnect: i.accountActions.disconnectConnection,
      }}
      files={{
        calendars: profile.accounts.flatMap((a) => a.calendars),
        displayZone: i.displayZone,
        pendingFile: feature.pendingFile,
        onPendingTaken: feature.takePendingFile,
        onChanged: feature.onFilesChanged,
        importUndo: feature.importUndo,
        showToast: (message) => showToast(message),
      }}
      calendar={{
        settings,
        onChange: (field, value) => save({ ...settings, [field]: value }),
        onNudgeSwitch: (on) =>
          switchNudges(
            {
              settings,
              save: cloud.save,
              requestPermission: requestNotificationPermission,
              onDenied: () => showToast(t("err.notificationsDenied")),
            },
            on,
          ),
        theme: i.theme,
        onTheme: i.setTheme,
        language: i.language,
        onLanguage: i.setLanguage,
        deviceZone: i.deviceZone,
        override: zones.override
          ? { label: zones.override.city ?? zoneLabel(zones.override.tz) }
          : null,
        onRevertOverride: () => zones.setOverride(null),
        travelSettings: undefined,
        savedPlaceFields,
        calendarLooks: <CalendarLookList profile={profile} onChange={feature.looks.change} t={t} />,
        reminderSettings: (
          <ReminderSettingsSection
            calendars={profile.accounts
              .flatMap((a) => a.calendars)
              .filter((c) => !c.hidden && !c.informational)}
            onChange={i.accountActions.setReminders}
            browser={
              browser.available
                ? {
                    on: browser.on,
                    onSwitch: (on) =>
                      void browser.switch(on).then((answer) => {
                        if (answer === "denied") showToast(t("err.browserNotificationsDenied"));
                      }),
                  }
                : undefined
            }
            renderSwitch={(checked, onChange, label) => (
              <Switch
                className="reminder-browser-switch"
                checked={checked}
                onChange={onChange}
                label={label}
              />
            )}
            t={t}
          />
        ),
        zoneSettings: (
          <ZoneSettingsSection
            settings={settings}
            primaryZone={zones.primaryZone}
            // The tab shows the override and its revert above the section.
            override={null}
            now={i.now}
            clockFormat={i.clockFormat}
            locale={i.locale}
            t={t}
            onChange={(next) => save({ ...settings, ...next })}
            onRevertOverride={() => zones.setOverride(null)}
          />
        ),
      }}
      onFeature={(field, on) => save({ ...settings, [field]: on })}
      features={i.features}
      developer={isDeveloperBase(API_BASE) ? developerTools : undefined}
      t={t}
    />
  );
}
