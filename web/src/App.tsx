import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from "react";
import { SettingsDialog } from "./accounts/SettingsDialog";
import { taskListsOf } from "./accounts/ConnectionsTab";
import { isDeveloperBase, switchNudges } from "./accounts/dialogModel";
import { useAccountActions } from "./accounts/useAccountActions";
import { CalendarLookList } from "./accounts/CalendarLook";
import { useCalendarLooks } from "./accounts/useCalendarLooks";
import type { CalendarViewInput } from "./calendar/grid/CalendarView";
import { useHourHeight } from "./calendar/grid/useHourHeight";
import { useMoveEvent } from "./calendar/grid/useMoveEvent";
import { useCloudSettings } from "./accounts/useCloudSettings";
import { savedPlacesWith } from "./accounts/settings";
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
import {
  checkForUpdate,
  requestNotificationPermission,
  routeExternalLinks,
  sendNotification,
  shellBridge,
} from "./foundation/bridge";
import { MainLayout } from "./foundation/layout/MainLayout";
import { useLayoutState } from "./foundation/layout/useLayoutState";
import {
  readCaptureHintSeen,
  readDevBias,
  readView,
  removePreference,
  writePreference,
} from "./foundation/preferences";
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
  setLocalProfile,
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
import { Switch } from "./accounts/SettingsBlock";
import { EventPopover } from "./calendar/popover/EventPopover";
import { nudgeEligible } from "./places/nudges/nudges";
import { ReminderSettingsSection } from "./reminders/ReminderSettingsSection";
import { useReminderFeature } from "./reminders/useReminderFeature";
import { useTasks } from "./tasks/useTasks";
import { API_BASE, DEVELOPER_MODE } from "./foundation/config";
import { requestLinkToken } from "./foundation/transport";
import { isLoopbackService, syncAgoText } from "./foundation/sync/syncText";
import { useLiveSync } from "./foundation/sync/useLiveSync";
import {
  applyLanguage,
  languagePreference,
  LocaleContext,
  resolveLocale,
  translatorFor,
} from "./lang";
import {
  positionSource,
  useLeaveNudges,
  usePlaceLookups,
  useRenewOnClose,
  useTravelSlot,
  SavedPlaceField,
} from "./places";
import { applyTheme, storedTheme } from "./theme";
import { useEventForm } from "./calendar/form/useEventForm";
import { useEventActions } from "./calendar/popover/useEventActions";
import { useJournalFeature } from "./tasks/journal";
import {
  captureHint,
  formDraftFromCapture,
  markSeen,
  Palette,
  paletteCommands,
  readCmdSeen,
  settingsTabs,
  type PaletteAction,
} from "./calendar/palette";
import {
  OverridePicker,
  OverrideStrip,
  PromoteConfirm,
  ZoneSettingsSection,
} from "./calendar/zones";
import type { GridGutter } from "./calendar/grid/TimeGrid";
import { useFindEvents } from "./calendar/search";
import { isCalendarFile } from "./accounts/calendarFiles";
import { runImportUndo, useImportUndo } from "./accounts/importUndo";
import { OPEN_CALENDAR_FILE_EVENT } from "./foundation/bridge/calendar-file-link";
import "./App.css";

const OPEN_SETTINGS_EVENT = "app:open-settings";
// The host's global shortcut and its palette link bring the window forward with this.
const OPEN_PALETTE_EVENT = "app:open-palette";
const deviceZoneNow = () => Intl.DateTimeFormat().resolvedOptions().timeZone;

/**
 * The surfaces this client draws. Shortcuts and triggers for any other are not
 * offered, so no key sets state that nothing shows; a surface joins the set
 * when it is rendered.
 */
const FEATURES: ReadonlySet<ShortcutFeature> = new Set<ShortcutFeature>([
  "eventEditor",
  "hourZoom",
  "dayLog",
  "weeklyReview",
  "palette",
  "zonePicker",
]);

export function App() {
  const inShell = shellBridge() !== null;
  const [toast, showToast] = useToast();
  const [importUndo, importUndoOffer] = useImportUndo();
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
  const looks = useCalendarLooks({
    getProfile: () => sessionStore.get().profile,
    setProfile: (p) => setLocalProfile(sessionStore, p),
    refreshProfile: () => refreshProfile(sessionStore),
    setEvents: calendar.setEvents,
    reloadEvents: calendar.reload,
    toast: (key) => showToast(tRef.current(key)),
  });
  const hiddenIds = useMemo(() => calendarIdsFlagged(profile, "hidden"), [profile]);
  const shownEvents = useMemo(
    () => prepareDisplayList(calendar.events, hiddenIds),
    [calendar.events, hiddenIds],
  );
  const writable = useMemo(() => writableCalendars(profile), [profile]);
  const defaultCal = defaultCalendar(writable);
  const gutters = zoneGutters(settings, zones);

  const [hourHeight, setHourHeight] = useHourHeight();
  const informationalIds = useMemo(() => calendarIdsFlagged(profile, "informational"), [profile]);
  const leftOutOfReview = useMemo(
    () => new Set([...hiddenIds, ...informationalIds]),
    [hiddenIds, informationalIds],
  );
  const [cmdSeen, setCmdSeen] = useState(readCmdSeen);
  const markCommandSeen = useCallback(
    (id: string) => setCmdSeen((seen) => (seen.has(id) ? seen : markSeen(seen, id))),
    [],
  );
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
    onOpened: markCommandSeen,
    t,
  });

  const [lastSyncSignal, setLastSyncSignal] = useState<number | null>(null);
  // Every live-sync notice also asks for the reminders again.
  const [alertSignal, bumpAlerts] = useReducer((n: number) => n + 1, 0);
  useLiveSync(signedIn, profile?.push ?? true, {
    reloadEvents: () => {
      calendar.reload();
      bumpAlerts();
    },
    reloadAnnotations: journal.reloadAnnotations,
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
  const [capturing, setCapturing] = useState(false);
  const [captureHintSeen, setCaptureHintSeen] = useState(readCaptureHintSeen);
  const [overridePickerOpen, setOverridePickerOpen] = useState(false);
  const [pickerAnchor, setPickerAnchor] = useState<DOMRect | null>(null);
  const [promote, setPromote] = useState<{ gutter: GridGutter; rect: DOMRect } | null>(null);

  const openSettings = useCallback((tab = "accounts") => {
    setSettingsTab(tab);
    track("settings_opened", { tab });
  }, []);
  // A calendar file dropped on the window opens the import preview.
  const [pendingIcs, setPendingIcs] = useState<File | null>(null);
  useEffect(() => {
    const calendarFile = (e: DragEvent) =>
      Array.from(e.dataTransfer?.files ?? []).find((f) => isCalendarFile(f));
    const onOver = (e: DragEvent) => {
      if (e.dataTransfer?.types.includes("Files")) e.preventDefault();
    };
    const onDrop = (e: DragEvent) => {
      const file = calendarFile(e);
      if (!file) return;
      e.preventDefault();
      setPendingIcs(file);
      openSettings("calendars");
    };
    // A file opened with the application (the host hands it over as a link).
    const onOpened = (e: Event) => {
      const file = (e as CustomEvent<unknown>).detail;
      if (!(file instanceof File)) return;
      setPendingIcs(file);
      openSettings("calendars");
    };
    window.addEventListener("dragover", onOver);
    window.addEventListener("drop", onDrop);
    window.addEventListener(OPEN_CALENDAR_FILE_EVENT, onOpened);
    return () => {
      window.removeEventListener("dragover", onOver);
      window.removeEventListener("drop", onDrop);
      window.removeEventListener(OPEN_CALENDAR_FILE_EVENT, onOpened);
    };
  }, [openSettings]);
  const markCaptureHintSeen = useCallback(() => {
    writePreference("capture-hint", "1");
    setCaptureHintSeen(true);
  }, []);
  // Places and travel: look-ups for the form and the popover, leave nudges.
  const places = usePlaceLookups({ maps: profile?.maps ?? false, developerMode: DEVELOPER_MODE });
  const [locate] = useState(() => positionSource(inShell));
  // The event form and the popover's actions.
  const form = useEventForm({
    placeLookups: places.lookups,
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
  useRenewOnClose(form.isOpen, places.renewSession);
  const eventActions = useEventActions({
    t,
    showToast,
    reload: calendar.reload,
    setEvents: calendar.setEvents,
    openEdit: form.openEdit,
    openCopy: defaultCal ? form.openCopy : undefined,
  });
  const renderTravel = useTravelSlot({
    available: Boolean(profile?.maps) && settings.premiumTravel,
    displayed: shownEvents,
    savedPlaces: settings.savedPlaces,
    defaultMode: settings.defaultTravelMode,
    defaultBuffer: settings.defaultTravelBufferMinutes,
    jpTransit: profile?.jpTransit ?? false,
    displayZone,
    lookups: places.lookups,
    locate,
    t,
    showToast,
    reload: calendar.reload,
    track,
  });
  const popoverHandlers = useMemo(
    () => ({ ...eventActions, renderTravel }),
    [eventActions, renderTravel],
  );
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

  // What undoing an import from the toast or the palette reloads and says.
  const importUndoDeps = {
    onChanged: () => {
      calendar.reload();
      void refreshProfile(sessionStore);
    },
    showToast,
    t,
  };
  const runPaletteAction = (action: PaletteAction) => {
    if (action.kind === "newEvent") form.openNew(today, minutesInZone(now, displayZone));
    else if (action.kind === "tzOverride") setOverridePickerOpen(true);
    else if (action.kind === "tzRevert") setOverride(null);
    else if (action.kind === "dayLog") journal.openDayLog();
    else if (action.kind === "weeklyReview") journal.openWeeklyReview();
    else if (action.kind === "help") setHelpOpen(true);
    else if (action.kind === "view") switchView(action.view);
    else if (action.kind === "today") goToday();
    else if (action.kind === "tasks") layout.toggleTasks();
    else if (action.kind === "sidebar") layout.toggleSidebar();
    else if (action.kind === "settings") openSettings(action.tab);
    else if (action.kind === "undoImport") void runImportUndo(importUndo, importUndoDeps);
  };
  const quickAddAvailable =
    FEATURES.has("palette") && settings.premiumQuickadd && defaultCal !== undefined;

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

  useEffect(() => {
    const onOpen = () => setPaletteOpen(true);
    window.addEventListener(OPEN_PALETTE_EVENT, onOpen);
    return () => window.removeEventListener(OPEN_PALETTE_EVENT, onOpen);
  }, []);

  useShellKeyboard(
    {
      features: FEATURES,
      paletteOpen,
      captureInProgress: capturing,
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
          openDayLog: journal.openDayLog,
          openWeeklyReview: journal.openWeeklyReview,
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
  const moves = useMoveEvent({
    displayZone,
    clockFormat: settings.timeFormat,
    locale,
    setEvents: calendar.setEvents,
    reload: calendar.reload,
    showToast,
    t,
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
  const accountNames = useMemo(
    () => new Map((profile?.accounts ?? []).map((a) => [a.email, a.displayName || a.email])),
    [profile],
  );
  const find = useFindEvents({
    signedIn,
    paletteOpen,
    setPaletteOpen,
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
    handlers: popoverHandlers,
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
    renderPopover: (event, at, close) => (
      <EventPopover
        event={event}
        anchor={at}
        displayZone={displayZone}
        clockFormat={settings.timeFormat}
        accountNames={accountNames}
        extraZones={[]}
        handlers={popoverHandlers}
        onClose={close}
      />
    ),
  });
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
    popoverHandlers,
    onCreateTimed: defaultCal ? form.openTimed : undefined,
    onCreateAllDay: defaultCal ? form.openAllDay : undefined,
    onMove: (event, date, start, end) => void moves.move(event, date, start, end),
    onReadOnlyDrag: moves.readOnlyDrag,
    onStep: step,
    onSelectDay: (date) => {
      setAnchor(date);
      switchView("day");
    },
    onSelectWeek: (monday) => {
      setAnchor(monday);
      switchView("week");
    },
    onAnchor: setAnchor,
    dayMark: journal.dayMark,
    weekMark: journal.weekMark,
    logChips: journal.logChips,
    // Reordering the extra hour columns is not offered while a zone override is active.
    onPrimaryLabel: (rect) => {
      setPickerAnchor(rect);
      setOverridePickerOpen(true);
    },
    onPromoteGutter: (gutter, rect) => setPromote({ gutter, rect }),
    onReorderGutters: zones.override
      ? undefined
      : (shown) =>
          saveSettings({ ...settings, gutters: reorderedGutters(settings.gutters, shown) }),
  };

  // Settings dialog helpers.
  const produceConnectLink = useCallback(async () => {
    const token = await requestLinkToken();
    if (!token) throw new Error("no link token");
    return `${API_BASE}/auth/google/start?link=${encodeURIComponent(token)}`;
  }, []);
  const [devBias, setDevBias] = useState(readDevBias);
  const developerTools = {
    bias: devBias,
    onBias: (bias: string) => {
      writePreference("dev-bias", bias);
      setDevBias(bias);
    },
    onResetCapture: () => {
      writePreference("capture-hint", "");
      setCaptureHintSeen(false);
      showToast(t("dev.captureReset"));
    },
    onResetBadges: () => {
      removePreference("cmd-seen");
      // The palette reads the set held here and the next command writes it
      // back whole: it must forget too, not only the stored copy.
      setCmdSeen(new Set());
      showToast(t("dev.badgesReset"));
    },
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
          captureHintSeen,
          onShowSidebar: layout.toggleSidebar,
          onMonthView: (date) => {
            setAnchor(date);
            switchView("month");
          },
          onToday: goToday,
          onView: switchView,
          onOpenPalette: togglePalette,
          onCaptureHintSeen: markCaptureHintSeen,
          onOpenSettings: () => openSettings(),
          onOpenTasks: () => layout.setTasksOpen(true),
          weekChip: journal.weekChip,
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
              justAdded={tasks.justAdded}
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
        onFlag={accountActions.setFlag}
        onLook={looks.change}
        onStep={step}
        calendarView={calendarView}
        onOpenSettings={() => openSettings()}
        features={FEATURES}
        helpOpen={helpOpen}
        onCloseHelp={() => setHelpOpen(false)}
        settingsDialog={
          settingsTab !== null && (
            <SettingsDialog
              tab={settingsTab}
              onClose={() => setSettingsTab(null)}
              onTabChange={setSettingsTab}
              accounts={{
                profile,
                syncStatus: {
                  push: profile.push,
                  localService: isLoopbackService(API_BASE),
                  degraded: profile.degraded,
                  lastSync: lastSyncSignal,
                },
                now,
                timeFormat: settings.timeFormat,
                locale,
                produceConnectLink: inShell ? undefined : produceConnectLink,
                onRename: accountActions.rename,
                onMakePrimary: accountActions.makePrimary,
                onDisconnect: accountActions.disconnectAccount,
                onSignOut: () => {
                  // Signing out drops an open event editor with it; ask first.
                  if (form.isOpen && !window.confirm(t("settings.accounts.signOutUnsaved"))) return;
                  setSettingsTab(null);
                  form.close();
                  signOut(sessionStore);
                },
              }}
              connections={{
                accounts: profile.accounts,
                connections: profile.connections ?? [],
                lists: taskListsOf(tasks.data.lists),
                nowMs: Date.parse(now),
                onOpen: tasks.loadIfNeverRequested,
                onToggleList: tasks.toggleListVisibility,
                onDisconnect: accountActions.disconnectConnection,
              }}
              files={{
                calendars: profile.accounts.flatMap((a) => a.calendars),
                displayZone,
                pendingFile: pendingIcs,
                onPendingTaken: () => setPendingIcs(null),
                onChanged: importUndoDeps.onChanged,
                importUndo,
                showToast: (message) => showToast(message),
              }}
              calendar={{
                settings,
                onChange: (field, value) => void saveSettings({ ...settings, [field]: value }),
                onNudgeSwitch: (on) =>
                  switchNudges(
                    {
                      settings,
                      save: saveSettings,
                      requestPermission: requestNotificationPermission,
                      onDenied: () => showToast(tRef.current("err.notificationsDenied")),
                    },
                    on,
                  ),
                theme,
                onTheme: setTheme,
                language: langPref,
                onLanguage: setLangPref,
                deviceZone,
                override: zones.override
                  ? { label: zones.override.city ?? zoneLabel(zones.override.tz) }
                  : null,
                onRevertOverride: () => setOverride(null),
                travelSettings: undefined,
                savedPlaceFields: places.lookups
                  ? (["home", "work"] as const).map((which) => {
                      const label = t(
                        which === "home" ? "settings.travel.home" : "settings.travel.work",
                      );
                      return (
                        <div className="settings-row" key={which}>
                          <span>{label}</span>
                          <SavedPlaceField
                            label={label}
                            value={settings.savedPlaces[which]}
                            searchPlaces={places.lookups?.searchPlaces}
                            resolvePlace={places.lookups?.resolvePlace}
                            onChange={(place) =>
                              void saveSettings({
                                ...settings,
                                savedPlaces: savedPlacesWith(settings.savedPlaces, which, place),
                              })
                            }
                          />
                        </div>
                      );
                    })
                  : undefined,
                calendarLooks: <CalendarLookList profile={profile} onChange={looks.change} t={t} />,
                reminderSettings: (
                  <ReminderSettingsSection
                    calendars={(profile?.accounts ?? [])
                      .flatMap((a) => a.calendars)
                      .filter((c) => !c.hidden && !c.informational)}
                    onChange={accountActions.setReminders}
                    browser={
                      reminders.browser.available
                        ? {
                            on: reminders.browser.on,
                            onSwitch: (on) =>
                              void reminders.browser.switch(on).then((answer) => {
                                if (answer === "denied") {
                                  showToast(tRef.current("err.browserNotificationsDenied"));
                                }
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
                    now={now}
                    clockFormat={settings.timeFormat}
                    locale={locale}
                    t={t}
                    onChange={(next) => void saveSettings({ ...settings, ...next })}
                    onRevertOverride={() => setOverride(null)}
                  />
                ),
              }}
              onFeature={(field, on) => void saveSettings({ ...settings, [field]: on })}
              features={FEATURES}
              developer={isDeveloperBase(API_BASE) ? developerTools : undefined}
              t={t}
            />
          )
        }
        t={t}
      />
    );

  return (
    <LocaleContext.Provider value={localeValue}>
      {body}
      {signedIn && form.element}
      {signedIn && journal.elements}
      {signedIn && reminders.element}
      {signedIn && overridePickerOpen && (
        <OverridePicker
          anchor={pickerAnchor}
          now={now}
          t={t}
          onPick={(next) => {
            setOverride(next);
            setOverridePickerOpen(false);
            setPickerAnchor(null);
          }}
          onClose={() => {
            setOverridePickerOpen(false);
            setPickerAnchor(null);
          }}
        />
      )}
      {signedIn && promote && (
        <PromoteConfirm
          zone={promote.gutter.zone}
          city={promote.gutter.city}
          anchor={promote.rect}
          displayZone={displayZone}
          now={now}
          clockFormat={settings.timeFormat}
          locale={locale}
          t={t}
          onConfirm={(next) => {
            setOverride(next);
            setPromote(null);
          }}
          onClose={() => setPromote(null)}
        />
      )}
      {signedIn && (
        <Palette
          open={paletteOpen}
          t={t}
          locale={locale}
          displayZone={displayZone}
          commands={paletteCommands({
            hasWritableCalendar: defaultCal !== undefined,
            overrideActive: zones.override !== null,
            settingsTabs: settingsTabs(DEVELOPER_MODE),
            importUndoOffered: importUndoOffer !== null,
          })}
          seen={cmdSeen}
          quickAddAvailable={quickAddAvailable}
          onClose={() => setPaletteOpen(false)}
          onRun={(command) => {
            setPaletteOpen(false);
            setCmdSeen((seen) => markSeen(seen, command.id));
            track("palette_command", { id: command.id });
            runPaletteAction(command.action);
          }}
          onCaptured={(reply) => {
            if (!defaultCal) return;
            showToast(null);
            form.openDraft(formDraftFromCapture(reply.draft, defaultCal.id), captureHint(t, reply));
          }}
          onCapturingChange={setCapturing}
          showToast={showToast}
          eventSearch={find.paletteSearch}
        />
      )}
      {signedIn && find.element}
      <Toast toast={toast} onClose={() => showToast(null)} t={t} />
      {inShell && <OpenFailedNotice t={t} signedIn={screen === "main"} />}
    </LocaleContext.Provider>
  );
}
