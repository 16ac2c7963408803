import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { setCalendarFlag } from "./accounts/calendarFlags";
import type { CalendarViewInput } from "./calendar/grid/CalendarView";
import { useHourHeight } from "./calendar/grid/useHourHeight";
import { useMoveEvent } from "./calendar/grid/useMoveEvent";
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
  zoneLabel,
  type IsoDate,
  type ViewKind,
} from "./calendar/time";
import { identifyUser, track } from "./foundation/analytics";
import { checkForUpdate, routeExternalLinks, shellBridge } from "./foundation/bridge";
import { MainLayout } from "./foundation/layout/MainLayout";
import { useLayoutState } from "./foundation/layout/useLayoutState";
import { readCaptureHintSeen, readView, writePreference } from "./foundation/preferences";
import { sessionScreen } from "./foundation/session/profile";
import {
  LinkedScreen,
  ServiceDownScreen,
  SignInScreen,
  Splash,
} from "./foundation/session/screens";
import {
  acceptMoveOffer,
  loadProfile,
  refreshProfile,
  signOut,
} from "./foundation/session/session";
import { useSession } from "./foundation/session/useSession";
import {
  calendarIdsFlagged,
  defaultCalendar,
  reorderedGutters,
  writableCalendars,
  zoneGutters,
} from "./foundation/shell/derive";
import type { ShortcutFeature } from "./foundation/shell/shortcuts";
import { Toast, useToast } from "./foundation/shell/toast";
import { OpenFailedNotice } from "./foundation/session/OpenFailedNotice";
import { useShellKeyboard } from "./foundation/shell/useShellKeyboard";
import { useZones } from "./foundation/shell/useZones";
import { TaskRail } from "./tasks/TaskRail";
import { useTasks } from "./tasks/useTasks";
import { API_BASE } from "./foundation/config";
import { isLoopbackService, syncAgoText } from "./foundation/sync/syncText";
import { useLiveSync } from "./foundation/sync/useLiveSync";
import {
  applyLanguage,
  languagePreference,
  LocaleContext,
  resolveLocale,
  translatorFor,
} from "./lang";
import { applyTheme, storedTheme } from "./theme";
import { useEventForm } from "./calendar/form/useEventForm";
import { useEventActions } from "./calendar/popover/useEventActions";
import "./App.css";

const OPEN_SETTINGS_EVENT = "app:open-settings";
const deviceZoneNow = () => Intl.DateTimeFormat().resolvedOptions().timeZone;

/**
 * The surfaces this client draws. Shortcuts and triggers for any other are not
 * offered, so no key sets state that nothing shows; a surface joins the set
 * when it is rendered.
 */
const FEATURES: ReadonlySet<ShortcutFeature> = new Set<ShortcutFeature>([
  "eventEditor",
  "hourZoom",
]);

export function App() {
  const inShell = shellBridge() !== null;
  const [toast, showToast] = useToast();
  const [theme] = useState(storedTheme);
  const [langPref] = useState(languagePreference);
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
  const writable = useMemo(() => writableCalendars(profile), [profile]);
  const defaultCal = defaultCalendar(writable);
  const gutters = zoneGutters(settings, zones);

  const [lastSyncSignal, setLastSyncSignal] = useState<number | null>(null);
  useLiveSync(signedIn, profile?.push ?? true, {
    reloadEvents: calendar.reload,
    reloadAnnotations: () => undefined,
    reloadTasksIfRequested: tasks.reloadIfRequested,
    refreshProfile: () => refreshProfile(sessionStore),
    onSyncSignal: setLastSyncSignal,
    onTaskCreateFailed: (pendingId) => {
      tasks.dropPending(pendingId);
      showToast(t("err.taskCreate"));
    },
  });

  // Overlays and feature surfaces.
  const [helpOpen, setHelpOpen] = useState(false);
  const [settingsTab, setSettingsTab] = useState<string | null>(null);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [captureHintSeen, setCaptureHintSeen] = useState(readCaptureHintSeen);
  const [dayLogDate, setDayLogDate] = useState<IsoDate | null>(null);
  const [overridePickerOpen, setOverridePickerOpen] = useState(false);
  // Rendered by the event editor, the day log and the zone tools as they arrive.
  void [dayLogDate, overridePickerOpen];

  const openSettings = useCallback((tab = "accounts") => {
    setSettingsTab(tab);
    track("settings_opened", { tab });
  }, []);
  const markCaptureHintSeen = useCallback(() => {
    writePreference("capture-hint", "1");
    setCaptureHintSeen(true);
  }, []);
  // The event form and the popover's actions.
  const form = useEventForm({
    displayZone,
    extraZones: gutters.map((g) => g.zone),
    deviceZone,
    clockFormat: settings.timeFormat,
    defaultEventMinutes: settings.defaultEventMinutes,
    writable,
    defaultCalendarId: defaultCal?.id,
    reload: calendar.reload,
    showToast,
    t,
    quickAddIntro: {
      available: settings.premiumQuickadd && defaultCal !== undefined,
      seen: captureHintSeen,
      markSeen: markCaptureHintSeen,
    },
  });
  const eventActions = useEventActions({
    t,
    showToast,
    reload: calendar.reload,
    setEvents: calendar.setEvents,
    openEdit: form.openEdit,
    openCopy: defaultCal ? form.openCopy : undefined,
  });
  const togglePalette = useCallback(() => {
    setPaletteOpen((open) => !open);
    markCaptureHintSeen();
  }, [markCaptureHintSeen]);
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

  useEffect(() => {
    const onOpen = () => openSettings();
    window.addEventListener(OPEN_SETTINGS_EVENT, onOpen);
    if (!inShell) return () => window.removeEventListener(OPEN_SETTINGS_EVENT, onOpen);
    const stopRouting = routeExternalLinks();
    void checkForUpdate();
    return () => {
      window.removeEventListener(OPEN_SETTINGS_EVENT, onOpen);
      stopRouting();
    };
  }, [inShell, openSettings]);

  useShellKeyboard(
    {
      features: FEATURES,
      paletteOpen,
      captureInProgress: false,
      closePalette: () => setPaletteOpen(false),
    },
    signedIn
      ? {
          togglePalette,
          newEvent: defaultCal
            ? () => form.openNew(today, minutesInZone(now, displayZone))
            : undefined,
          setView: switchView,
          today: goToday,
          toggleTasks: layout.toggleTasks,
          openDayLog: () => setDayLogDate(journalToday),
          step,
          toggleSidebar: layout.toggleSidebar,
          timezone: () => (zones.override ? setOverride(null) : setOverridePickerOpen(true)),
          openSettings: () => openSettings(),
          toggleHelp: () => setHelpOpen((open) => !open),
        }
      : {},
    {
      helpOpen,
      closeHelp: () => setHelpOpen(false),
      overrideActive: zones.override !== null,
      revertOverride: () => setOverride(null),
      tasksOpen: layout.tasksOpen,
      closeTasks: () => layout.setTasksOpen(false),
      editorOpen: form.isOpen,
      closeEditor: form.close,
    },
  );

  // The views of the stage: grid, month and year.
  const [hourHeight, setHourHeight] = useHourHeight();
  const moves = useMoveEvent({
    displayZone,
    clockFormat: settings.timeFormat,
    locale,
    setEvents: calendar.setEvents,
    reload: calendar.reload,
    showToast,
    t,
  });
  const informationalIds = useMemo(() => calendarIdsFlagged(profile, "informational"), [profile]);
  const accountNames = useMemo(
    () => new Map((profile?.accounts ?? []).map((a) => [a.email, a.displayName || a.email])),
    [profile],
  );
  const calendarView: CalendarViewInput = {
    anchor,
    completions: calendar.completions,
    gutters,
    primaryLabel: zoneLabel(displayZone),
    primaryCity: zones.override ? null : settings.primaryCity,
    overridden: zones.override !== null,
    informationalIds,
    hourHeight,
    onHourHeight: setHourHeight,
    draftColor: form.ghostColor ?? defaultCal?.color,
    draftGhost: form.ghost.timed,
    allDayDraftGhost: form.ghost.allDay,
    accountNames,
    popoverHandlers: eventActions,
    onCreateTimed: defaultCal ? form.openTimed : undefined,
    onCreateAllDay: defaultCal ? form.openAllDay : undefined,
    onMove: (event, date, start, end) => void moves.move(event, date, start, end),
    onReadOnlyDrag: moves.readOnlyDrag,
    onSelectDay: (date) => {
      setAnchor(date);
      switchView("day");
    },
    onSelectWeek: (monday) => {
      setAnchor(monday);
      switchView("week");
    },
    onAnchor: setAnchor,
    // Reordering the extra hour columns is not offered while a zone override is active.
    onReorderGutters: zones.override
      ? undefined
      : (shown) =>
          saveSettings({ ...settings, gutters: reorderedGutters(settings.gutters, shown) }),
  };

  const rootRef = useRef<HTMLDivElement>(null);
  const screen = sessionScreen(session);
  const localeValue = useMemo(() => ({ t, locale }), [t, locale]);

  let body;
  if (screen === "linked") body = <LinkedScreen t={t} email={session.linkedEmail ?? ""} />;
  else if (screen === "splash") body = <Splash />;
  else if (screen === "serviceDown")
    body = <ServiceDownScreen t={t} onRetry={() => void loadProfile(sessionStore)} />;
  else if (screen === "signIn" || !profile)
    body = <SignInScreen t={t} authError={session.authError} />;
  else
    body = (
      <MainLayout
        rootRef={rootRef}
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
          quickAddAvailable:
            FEATURES.has("palette") && settings.premiumQuickadd && defaultCal !== undefined,
          captureHintSeen,
          onShowSidebar: layout.toggleSidebar,
          onMonthView: (date) => {
            setAnchor(date);
            switchView("month");
          },
          onToday: goToday,
          onOpenPalette: togglePalette,
          onCaptureHintSeen: markCaptureHintSeen,
          onOpenSettings: () => openSettings(),
          onOpenTasks: () => layout.setTasksOpen(true),
        }}
        banners={{
          offline: calendar.offline,
          onRetryNow: calendar.retryNow,
          onDismissAuthError: () => sessionStore.set({ authError: null }),
          onAcceptMove: () =>
            void acceptMoveOffer(sessionStore, () => showToast(t("err.moveOfferExpired"))),
          onDismissMove: () => sessionStore.set({ moveOffer: null }),
          onDismissWelcome: () => sessionStore.set({ welcome: false }),
          onDismissContacts: () => sessionStore.set({ contacts: false }),
          onOpenAccounts: () => openSettings("accounts"),
        }}
        tasks={{
          canRefresh: (profile.connections ?? []).some((c) => !c.needsReauth),
          refreshing: tasks.refreshing,
          justSynced: tasks.justSynced,
          lastSyncedText:
            tasks.data.lastSyncedAt === null
              ? null
              : syncAgoText(t, tasks.data.lastSyncedAt, now, settings.timeFormat, locale),
          onRefresh: tasks.refresh,
          children: (
            <TaskRail
              data={tasks.data}
              connections={profile.connections ?? []}
              zone={displayZone}
              now={now}
              timeFormat={settings.timeFormat}
              locale={locale}
              failed={tasks.failed}
              pending={tasks.pending}
              onRetry={() => void tasks.load()}
              onOpenConnections={() => openSettings("connections")}
              onComplete={tasks.complete}
              onReopen={tasks.reopen}
              onCheckin={tasks.checkin}
              onAdd={tasks.add}
              t={t}
            />
          ),
        }}
        onFlag={(calendarId, flag, value) =>
          void setCalendarFlag(
            {
              getProfile: () => sessionStore.get().profile,
              setProfile: (p) => sessionStore.set({ profile: p }),
              refreshProfile: () => refreshProfile(sessionStore),
              onFailed: () => showToast(t("err.changeSave")),
            },
            calendarId,
            flag,
            value,
          )
        }
        onStep={step}
        calendarView={calendarView}
        onOpenSettings={() => openSettings()}
        features={FEATURES}
        helpOpen={helpOpen}
        onCloseHelp={() => setHelpOpen(false)}
        settingsTab={settingsTab}
        onCloseSettings={() => setSettingsTab(null)}
        syncStatus={{
          push: profile.push,
          localService: isLoopbackService(API_BASE),
          degraded: profile.degraded,
          lastSync: lastSyncSignal,
        }}
        onSignOut={() => {
          setSettingsTab(null);
          signOut(sessionStore);
        }}
        t={t}
      />
    );

  return (
    <LocaleContext.Provider value={localeValue}>
      {body}
      {signedIn && form.element}
      <Toast toast={toast} onClose={() => showToast(null)} t={t} />
      {inShell && <OpenFailedNotice t={t} />}
    </LocaleContext.Provider>
  );
}
