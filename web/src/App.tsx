import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAccountActions } from "./accounts/useAccountActions";
import { useHourHeight } from "./calendar/grid/useHourHeight";
import { useCloudSettings } from "./accounts/useCloudSettings";
import {
  displayList as prepareDisplayList,
  useCalendarData,
  useMinuteClock,
} from "./calendar/model";
import {
  dateInZone,
  journalDate,
  minutesInZone,
  stepAnchor,
  viewRange,
  type IsoDate,
  type ViewKind,
} from "./calendar/time";
import { identifyUser, track } from "./foundation/analytics";
import {
  checkForUpdate,
  routeExternalLinks,
  sendNotification,
  shellBridge,
} from "./foundation/bridge";
import { MainLayout } from "./foundation/layout/MainLayout";
import { useLayoutState } from "./foundation/layout/useLayoutState";
import { readView, writePreference } from "./foundation/preferences";
import { sessionScreen } from "./foundation/session/profile";
import { loadProfile, refreshProfile, setLocalProfile } from "./foundation/session/session";
import { useSession } from "./foundation/session/useSession";
import {
  calendarIdsFlagged,
  defaultCalendar,
  writableCalendars,
  zoneGutters,
} from "./foundation/shell/derive";
import { Toast, useToast } from "./foundation/shell/toast";
import { OpenFailedNotice } from "./foundation/session/OpenFailedNotice";
import { useZones } from "./foundation/shell/useZones";
import { nudgeEligible } from "./places/nudges/nudges";
import { useReminderFeature } from "./reminders/useReminderFeature";
import { useTasks } from "./tasks/useTasks";
import { DEVELOPER_MODE } from "./foundation/config";
import {
  applyLanguage,
  languagePreference,
  LocaleContext,
  resolveLocale,
  translatorFor,
} from "./lang";
import { useLeaveNudges } from "./places";
import { applyTheme, storedTheme } from "./theme";
import { useJournalFeature } from "./tasks/journal";
import { paletteCommands, settingsTabs } from "./calendar/palette";
import { OverrideStrip } from "./calendar/zones";
import { undoPaletteCommands } from "./undo/paletteCommands";
import { useUndo } from "./undo/useUndo";
import { settingsDialogElement, useSettingsFeature } from "./accounts/useSettingsFeature";
import { paletteElement, usePaletteFeature } from "./calendar/palette/usePaletteFeature";
import { useZoneOverlays } from "./calendar/zones/useZoneOverlays";
import { useEventFeature } from "./calendar/useEventFeature";
import { stageInput } from "./calendar/grid/stageInput";
import { taskRailSlot } from "./tasks/taskRailSlot";
import { useShellCommands } from "./foundation/shell/useShellCommands";
import { shellBanners } from "./foundation/session/shellBanners";
import { useFindEvents } from "./calendar/search";
import { useShellSync } from "./foundation/sync/useShellSync";
import { sessionScreenElement } from "./foundation/session/sessionScreenElement";
import { FEATURES } from "./foundation/shell/features";
import "./App.css";

const deviceZoneNow = () => Intl.DateTimeFormat().resolvedOptions().timeZone;

export function App() {
  const inShell = shellBridge() !== null;
  const [toast, showToast] = useToast();
  const [theme, setTheme] = useState(storedTheme);
  const [langPref, setLangPref] = useState(languagePreference);
  const locale = resolveLocale(langPref);
  const t = translatorFor(locale);
  const tRef = useRef(t);
  useEffect(() => {
    tRef.current = t;
  });
  useEffect(() => applyTheme(theme), [theme]);
  useEffect(() => applyLanguage(langPref), [langPref]);

  const [session, sessionStore] = useSession({ toast: (key) => showToast(tRef.current(key)) });
  const profile = session.profile;
  const signedIn = profile !== null;

  // Hook order is load order once a profile arrives: task data (rail open),
  // analytics identity, settings, the range's events, then live sync.
  const layout = useLayoutState();
  const tasks = useTasks(
    signedIn,
    layout.tasksOpen,
    (profile?.connections ?? []).some((c) => !c.needsReauth),
    {
      connections: profile?.connections ?? [],
      // Read when an operation runs; the zone is settled further down.
      zone: () => displayZone,
      toast: (key) => showToast(tRef.current(key)),
    },
  );

  const accountActions = useAccountActions({
    getProfile: () => sessionStore.get().profile,
    setProfile: (p) => setLocalProfile(sessionStore, p),
    refreshProfile: () => refreshProfile(sessionStore),
    loadProfile: () => loadProfile(sessionStore),
    toast: (key) => showToast(tRef.current(key)),
    reloadTasks: tasks.reloadIfRequested,
  });

  const userId = profile?.userId;
  useEffect(() => {
    if (userId) identifyUser(userId);
  }, [userId]);

  const onSettingsSaveFailed = useCallback(
    () => showToast(tRef.current("err.settingsSave")),
    [showToast],
  );
  const { settings, save: saveSettings } = useCloudSettings(signedIn, onSettingsSaveFailed);

  // Zones and the visible range.
  const [deviceZone] = useState(deviceZoneNow);
  const now = useMinuteClock();
  const zones = useZones(deviceZone, settings);
  const { displayZone, setOverride } = zones;

  const [view, setView] = useState<ViewKind>(readView);
  const [anchor, setAnchor] = useState<IsoDate>(() =>
    dateInZone(deviceZone, new Date().toISOString()),
  );
  const range = useMemo(() => viewRange(view, anchor), [view, anchor]);
  const today = dateInZone(displayZone, now);
  const journalToday = journalDate(displayZone, now);

  const calendar = useCalendarData({
    enabled: signedIn,
    start: range.start,
    days: range.days,
    zone: displayZone,
  });
  const hiddenIds = useMemo(() => calendarIdsFlagged(profile, "hidden"), [profile]);
  const shownEvents = useMemo(
    () => prepareDisplayList(calendar.events, hiddenIds),
    [calendar.events, hiddenIds],
  );
  const history = useUndo({
    signedIn,
    events: calendar.events,
    reload: calendar.reload,
    showToast,
    t,
  });
  const writable = useMemo(() => writableCalendars(profile), [profile]);
  const defaultCal = defaultCalendar(writable);
  const gutters = zoneGutters(settings, zones);

  const [hourHeight, setHourHeight] = useHourHeight();
  const informationalIds = useMemo(() => calendarIdsFlagged(profile, "informational"), [profile]);
  const leftOutOfReview = useMemo(
    () => new Set([...hiddenIds, ...informationalIds]),
    [hiddenIds, informationalIds],
  );
  const palette = usePaletteFeature();
  const journal = useJournalFeature({
    signedIn,
    view,
    range,
    displayZone,
    primaryZone: zones.primaryZone,
    now,
    today,
    journalToday,
    locale,
    clockFormat: settings.timeFormat,
    hourHeight,
    completions: calendar.completions,
    leftOutCalendars: leftOutOfReview,
    settings,
    saveSettings,
    toast: showToast,
    onOpened: palette.markCommandSeen,
    t,
  });

  const { lastSyncSignal, alertSignal } = useShellSync({
    signedIn,
    push: profile?.push ?? true,
    reloadEvents: () => void calendar.reload(),
    reloadAnnotations: journal.reloadAnnotations,
    reloadTasksIfRequested: tasks.reloadIfRequested,
    refreshProfile: () => void refreshProfile(sessionStore),
    onTaskCreateFailed: (pendingId) => {
      tasks.dropPending(pendingId);
      showToast(t("err.taskCreate"));
    },
  });

  // Overlays and feature surfaces.
  const [helpOpen, setHelpOpen] = useState(false);
  const zoneOverlays = useZoneOverlays();

  const settingsFeature = useSettingsFeature({ sessionStore, calendar, showToast, t });
  const openSettings = settingsFeature.open;
  const eventFeature = useEventFeature({
    inShell,
    profile,
    settings,
    displayZone,
    deviceZone,
    extraZones: gutters.map((g) => g.zone),
    writable,
    defaultCalendar: defaultCal,
    calendar,
    shown: shownEvents,
    history,
    locale,
    quickAddIntro: {
      available: settings.premiumQuickadd && defaultCal !== undefined,
      seen: palette.captureHintSeen,
      markSeen: palette.markCaptureHintSeen,
    },
    showToast,
    t,
  });
  const { places, form, accountNames } = eventFeature;
  const switchView = useCallback((next: ViewKind) => {
    writePreference("view", next);
    setView(next);
    track("view_switched", { view: next });
  }, []);
  const step = useCallback((dir: -1 | 1) => setAnchor((a) => stepAnchor(view, a, dir)), [view]);
  const goToday = useCallback(
    () => setAnchor(dateInZone(displayZone, new Date().toISOString())),
    [displayZone],
  );

  const quickAddAvailable =
    FEATURES.has("palette") && settings.premiumQuickadd && defaultCal !== undefined;

  useEffect(() => {
    if (!inShell) return;
    const stopRouting = routeExternalLinks();
    void checkForUpdate();
    return stopRouting;
  }, [inShell]);

  const runPaletteAction = useShellCommands({
    features: FEATURES,
    signedIn,
    palette,
    // The palette's new-event command is offered only with a writable calendar too.
    newEvent: defaultCal ? () => form.openNew(today, minutesInZone(now, displayZone)) : undefined,
    switchView,
    goToday,
    step,
    layout,
    journal,
    overrideActive: zones.override !== null,
    openZonePicker: () => zoneOverlays.openPicker(),
    revertOverride: () => setOverride(null),
    openSettings,
    helpOpen,
    setHelpOpen,
    editor: form,
    undo: history.undo,
    redo: history.redo,
    undoImport: settingsFeature.undoImport,
  });

  const nudgeCalendars = useMemo(
    () => ({ hidden: hiddenIds, informational: informationalIds }),
    [hiddenIds, informationalIds],
  );
  useLeaveNudges({
    active: inShell && signedIn && settings.nudgeEnabled,
    events: calendar.events,
    now,
    leadMinutes: settings.nudgeMinutes,
    calendars: nudgeCalendars,
    clockFormat: settings.timeFormat,
    locale,
    primaryZone: zones.primaryZone,
    noTitle: t("task.noTitle"),
    send: sendNotification,
  });
  const find = useFindEvents({
    signedIn,
    paletteOpen: palette.open,
    setPaletteOpen: palette.setOpen,
    view,
    setAnchor,
    switchView,
    displayZone,
    today,
    clockFormat: settings.timeFormat,
    hiddenCalendars: hiddenIds.size > 0,
    events: shownEvents,
    accountNames,
    extraZones: gutters.map((g) => g.zone),
    handlers: eventFeature.popoverHandlers,
  });
  const reminders = useReminderFeature({
    signedIn,
    inShell,
    loaded: calendar.events,
    shown: shownEvents,
    nudge: {
      active: inShell && signedIn && settings.nudgeEnabled,
      leadMinutes: settings.nudgeMinutes,
      eligible: (ev) => nudgeEligible(ev, nudgeCalendars),
    },
    clockFormat: settings.timeFormat,
    locale,
    primaryZone: zones.primaryZone,
    displayZone,
    refreshSignal: alertSignal,
    t,
    showDate: setAnchor,
    renderPopover: eventFeature.renderPopover,
  });
  const calendarView = stageInput({
    anchor,
    setAnchor,
    switchView,
    step,
    calendar,
    gutters,
    displayZone,
    overridden: zones.override !== null,
    settings,
    saveSettings: (next) => void saveSettings(next),
    informationalIds,
    hourHeight,
    setHourHeight,
    defaultCalendar: defaultCal,
    accountNames,
    events: eventFeature,
    journal,
    zoneOverlays,
  });

  const rootRef = useRef<HTMLDivElement>(null);
  const screen = sessionScreen(session);
  const localeValue = useMemo(() => ({ t, locale }), [t, locale]);

  let body = sessionScreenElement(screen, session, () => void loadProfile(sessionStore), t);
  if (!body && profile)
    body = (
      <MainLayout
        rootRef={rootRef}
        overrideStrip={
          zones.override && (
            <OverrideStrip override={zones.override} t={t} onBack={() => setOverride(null)} />
          )
        }
        inShell={inShell}
        layout={layout}
        session={session}
        profile={profile}
        view={view}
        range={range}
        displayList={shownEvents}
        displayZone={displayZone}
        gutterCount={gutters.length}
        today={today}
        now={now}
        timeFormat={settings.timeFormat}
        locale={locale}
        topBar={{
          anchor,
          quickAddAvailable,
          captureHintSeen: palette.captureHintSeen,
          onShowSidebar: layout.toggleSidebar,
          onMonthView: (date) => {
            setAnchor(date);
            switchView("month");
          },
          onToday: goToday,
          onView: switchView,
          onOpenPalette: palette.toggle,
          onCaptureHintSeen: palette.markCaptureHintSeen,
          onOpenSettings: () => openSettings(),
          onOpenTasks: () => layout.setTasksOpen(true),
          weekChip: journal.weekChip,
        }}
        banners={shellBanners({
          sessionStore,
          calendar,
          openAccounts: () => openSettings("accounts"),
          showToast,
          t,
        })}
        tasks={taskRailSlot({
          tasks,
          profile,
          zone: displayZone,
          now,
          clockFormat: settings.timeFormat,
          locale,
          openConnections: () => openSettings("connections"),
          t,
        })}
        onFlag={accountActions.setFlag}
        onLook={settingsFeature.looks.change}
        onStep={step}
        calendarView={calendarView}
        onOpenSettings={() => openSettings()}
        features={FEATURES}
        helpOpen={helpOpen}
        onCloseHelp={() => setHelpOpen(false)}
        settingsDialog={settingsDialogElement({
          feature: settingsFeature,
          profile,
          sessionStore,
          inShell,
          now,
          locale,
          clockFormat: settings.timeFormat,
          displayZone,
          deviceZone,
          cloud: { settings, save: saveSettings },
          zones,
          places,
          accountActions,
          tasks,
          reminders,
          lastSyncSignal,
          theme,
          setTheme,
          language: langPref,
          setLanguage: setLangPref,
          features: FEATURES,
          editor: form,
          resetCaptureHint: () => palette.setCaptureHintSeen(false),
          resetCommandsSeen: () => palette.setSeen(new Set()),
          showToast,
          t,
        })}
        t={t}
      />
    );

  return (
    <LocaleContext.Provider value={localeValue}>
      {body}
      {signedIn && form.element}
      {signedIn && journal.elements}
      {signedIn && reminders.element}
      {signedIn &&
        zoneOverlays.element({
          now,
          displayZone,
          clockFormat: settings.timeFormat,
          locale,
          setOverride,
          t,
        })}
      {signedIn &&
        paletteElement({
          palette,
          commands: [
            ...undoPaletteCommands(t, { undo: history.undoLabel, redo: history.redoLabel }),
            ...paletteCommands({
              hasWritableCalendar: defaultCal !== undefined,
              overrideActive: zones.override !== null,
              settingsTabs: settingsTabs(DEVELOPER_MODE),
              importUndoOffered: settingsFeature.importUndoOffered,
            }),
          ],
          quickAddAvailable,
          draftCalendarId: defaultCal?.id,
          openDraft: form.openDraft,
          run: runPaletteAction,
          eventSearch: find.paletteSearch,
          locale,
          displayZone,
          showToast,
          t,
        })}
      {signedIn && find.element}
      <Toast toast={toast} onClose={() => showToast(null)} t={t} />
      {inShell && <OpenFailedNotice t={t} signedIn={screen === "main"} />}
    </LocaleContext.Provider>
  );
}
