import { indexed, type Entry } from "./types";

const ordinal = (n: number): string =>
  n === 1 ? "1st" : n === 2 ? "2nd" : n === 3 ? "3rd" : `${n}th`;

const MONTHS = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
] as const;

const plural = (n: number, word: string): string => `${n} ${word}${n === 1 ? "" : "s"}`;

// English dictionary. Both dictionaries hold exactly the same keys, in this order.
export const en = {
  // settings
  "settings.title": "Settings",
  "settings.tab.accounts": "Accounts",
  "settings.tab.connections": "Connections",
  "settings.tab.timezones": "Calendar",
  "settings.tab.premium": "Premium",
  "settings.tab.shortcuts": "Shortcuts",
  "settings.tab.developer": "Developer",
  "settings.tab.about": "About",
  "settings.accounts.anchored": (email: string) =>
    `Your Ferrowin account is anchored to <1>${email}</1>. Signing in with any Google account connected here opens this same space.`,
  "settings.accounts.anchorFallback": "a Google account",
  "settings.accounts.namePlaceholder": "Name this account (e.g. Main, Work)",
  "settings.accounts.nameAria": (email: string) => `Name for ${email}`,
  "settings.accounts.primary": "Primary",
  "settings.accounts.reauth": "Access expired; reconnect",
  "settings.accounts.makePrimary": "Make primary",
  "settings.accounts.disconnect": "Disconnect",
  "settings.accounts.disconnectConfirm": (email: string) =>
    `Disconnect ${email}? Its calendars leave Ferrowin; what you logged stays.`,
  "settings.accounts.connectAnother": "+ Connect another Google account",
  "settings.accounts.syncDegraded":
    "Google is rate-limiting requests right now; updates may lag a few minutes",
  "settings.accounts.syncPush": "Calendars stay up to date via Google push",
  "settings.accounts.syncLocal": "Calendars stay up to date with changes from the local service",
  "settings.accounts.syncPoll": "Calendars refresh automatically every few minutes",
  "settings.accounts.lastSynced": (status: string) => ` · last synced ${status}`,
  "settings.accounts.thisDevice": "This device",
  "settings.accounts.signOutDesc":
    "Signing out ends this session only; your accounts stay connected.",
  "settings.accounts.signOut": "Sign out",
  "settings.accounts.signOutUnsaved": "Sign out and discard the event you are editing?",
  "settings.connectLink.summary": "Signed into that account in another browser profile?",
  "settings.connectLink.note":
    "Open the link in a Chrome profile signed into that account (not one already signed into Ferrowin), then refresh here. It expires in 10 minutes; don't share it.",
  "settings.connectLink.urlAria": "Sign-in link",
  "settings.connectLink.copy": "Copy",
  "settings.connectLink.copied": "Copied",
  "settings.connectLink.generate": "Generate sign-in link",
  "settings.connectLink.generating": "Generating…",
  "settings.connectLink.error": "Couldn't create the link; try again.",
  "settings.connections.caption":
    "Connected services feed your calendar log; what you finish shows up as part of your day. Disconnecting keeps everything already logged.",
  "settings.connections.accessExpired": "Access expired",
  "settings.connections.notConnected": "Not connected",
  "settings.connections.enable": "Enable",
  "settings.connections.connectTickTick": "Connect TickTick",
  "settings.connections.reconnect": "Reconnect",
  "settings.connections.allowCompleting": "Allow completing tasks",
  "settings.duration.title": "Default event duration",
  "settings.duration.caption":
    "The duration a new event starts at when you create one without dragging a span on the grid.",
  "settings.duration.min": (minutes: number) => `${minutes} min`,
  "settings.duration.hr": (hours: number, minutes: number) =>
    minutes === 0 ? `${hours} hr` : `${hours} hr ${minutes} min`,
  "settings.appearance.title": "Appearance",
  "settings.appearance.caption": "Light, dark, or follow the system. This device only.",
  "settings.systemDefault": "System",
  "settings.appearance.light": "Light",
  "settings.appearance.dark": "Dark",
  "settings.language.title": "Language",
  "settings.language.caption": "Applies to menus, dates, and AI-written text. This device only.",
  "settings.timeFormat.title": "Time format",
  "settings.timeFormat.caption": "How clock times read across the calendar.",
  "settings.timeFormat.ampm": "AM/PM",
  "settings.timeFormat.24h": "24-hour",
  "settings.nudge.title": "Nudge before events",
  "settings.nudge.caption":
    "Ferrowin uses this one rule instead of Google Calendar's reminders, so notifications set by others never reach you here. Google's own apps still follow their own settings.",
  "settings.nudge.delivery": "Delivered by the Ferrowin desktop app.",
  "settings.nudge.switch": "Nudge",
  "settings.nudge.timing": "Timing",
  "settings.nudge.atStart": "At start",
  "settings.nudge.minBefore": (minutes: number) => `${minutes} min before`,
  "settings.reminders.title": "Default reminders",
  "settings.reminders.caption":
    "Used for events of this calendar that have no reminders of their own. Informational and hidden calendars send none.",
  "settings.reminders.timed": "Events",
  "settings.reminders.allDay": "All-day events",
  "settings.reminders.browser": "Show reminders in this browser",
  "settings.reminders.browserCaption":
    "The desktop app always shows them; a browser tab shows them only while it is open.",
  "settings.travel.title": "Travel defaults",
  "settings.travel.caption":
    "Defaults for adding travel time to an event. Home and Work are the origins offered when there's no earlier event to leave from.",
  "settings.travel.koreaHint":
    "Travel routing barely works in South Korea; Google Maps can't route there, so travel times may be missing or wrong.",
  "settings.travel.mode": "Mode",
  "settings.travel.buffer": "Buffer",
  "settings.travel.home": "Home",
  "settings.travel.work": "Work",
  "settings.override.active": (zone: string) => `Override active; viewing ${zone}`,
  "settings.override.revert": "Revert",
  "settings.premium.caption":
    "Included free during the friends-and-family beta. Turn a feature off to hide it across the app.",
  "settings.premium.travel": "Travel time",
  "settings.premium.travelDesc": "One-tap travel blocks between events on your calendar",
  "settings.premium.quickadd": "Capture anything",
  "settings.premium.quickaddDesc":
    "Type a sentence or drop a screenshot, get a ready-to-confirm event draft",
  "settings.premium.review": "Weekly narrative",
  "settings.premium.reviewDesc": "An AI-written recap of your week inside the weekly review",
  "settings.shortcuts.title": "Keyboard shortcuts",
  "settings.shortcuts.intro":
    "Press <1>?</1> or <2>⌘</2><3>/</3> anywhere to open this list without leaving the keyboard.",
  "settings.shortcuts.systemMissing":
    "Your desktop has not granted Ferrowin its system-wide shortcut <1>Super+Shift+K</1>. To open the command palette from anywhere, add a custom shortcut in your desktop's keyboard settings that runs <2>xdg-open ferrowin://palette</2>.",
  "settings.about.acknowledgements": "Acknowledgements",
  "settings.about.credits":
    "Neighborhood names come from <1>Pediacities NYC Neighborhoods</1> (CC BY 3.0), simplified. Places, routing, and maps are powered by Google Maps Platform.",
  "settings.about.bundled":
    "City names come from GeoNames (CC BY 4.0); time zones from the IANA Time Zone Database (public domain). Built with React (MIT), temporal-polyfill (MIT), DOMPurify (Apache-2.0 or MPL-2.0) and nlohmann/json (MIT).",

  // sync
  "sync.justNow": "just now",
  "sync.minAgo": (minutes: number) => `${minutes} min ago`,
  "sync.atTime": (clock: string) => `at ${clock}`,

  // synced
  "synced.never": "Not synced yet",
  "synced.justNow": "Synced just now",
  "synced.minutes": (minutes: number) => `Synced ${minutes}m ago`,
  "synced.hours": (hours: number) => `Synced ${hours}h ago`,
  "synced.days": (days: number) => `Synced ${days}d ago`,

  // tz
  "tz.caption":
    "The primary timezone sets the grid; add up to three more as columns beside the hours.",
  "tz.viewing": (city: string, label: string) => `Viewing in ${city} time (${label})`,
  "tz.back": "Back to my time",
  "tz.settingsTitle": "Timezones",
  "tz.primary": "Primary",
  "tz.followsBrowser": "Follows your browser",
  "tz.additional": "Additional timezones",
  "tz.search": "Search city, abbreviation, or offset…",
  "tz.full": "Maximum of 4 hour columns reached; remove one to add.",
  "tz.setPrimary": "Set primary",
  "tz.empty": "Extra hour columns appear left of your calendar.",
  "tz.dragReorder": "Drag to reorder",
  "tz.reorder": (zone: string) => `Reorder ${zone}`,
  "tz.label": (zone: string) => `Label for ${zone}`,
  "tz.remove": (zone: string) => `Remove ${zone}`,
  "tz.override.confirm": "View in this timezone",
  "tz.override.empty": "No matching timezone",

  // action
  "action.tryAgain": "Try again",
  "action.add": "Add",
  "action.move": "Move",
  "action.close": "Close",
  "action.dismiss": "Dismiss",
  "action.cancel": "Cancel",
  "action.create": "Create",
  "action.save": "Save",

  // splash
  "splash.linked.title": "Account connected",
  "splash.linked.body": (email: string) =>
    `<1>${email}</1> is now linked to your Ferrowin account. Close this tab, then return to your other window and refresh to see it.`,
  "splash.apiDown": "Can't reach Ferrowin right now. The server may still be starting up.",
  "splash.tagline": "The calendar that knows the way.",
  "splash.signIn": "Sign in with Google",
  "splash.signInHint":
    "Use a Google account you've connected before to open your Ferrowin account, or any other to start a new one.",
  "splash.legal":
    "By continuing, you agree to the <1>Terms of Service</1> and <2>Privacy Policy</2>.",

  // err
  "err.browserNotificationsDenied":
    "Notifications are blocked for this site; allow them in the browser's site settings",
  "err.auth.access_denied": "Google sign-in was cancelled before it finished.",
  "err.auth.invalid_state": "That sign-in link expired; please start over.",
  "err.auth.no_refresh_token":
    "Google didn't grant Ferrowin offline access. Remove Ferrowin under your Google account's third-party access settings, then try again.",
  "err.auth.account_belongs_to_other_user":
    "That Google account is already attached to another Ferrowin account. Sign in with it, disconnect it from Settings → Accounts there, then connect it here.",
  "err.auth.desktop_signin_failed": "Sign-in didn't complete. Please try again.",
  "err.auth.calendar_scope_missing":
    'Google Calendar access was unchecked during sign-in, and Ferrowin can’t work without it. Try again and keep "Google Calendar" checked.',
  "err.auth.generic": (code: string) => `Sign-in failed (${code}). Please try again.`,
  "err.dayLogSave": "Couldn't save the day log; reverted",
  "err.weekLoad": "Couldn't load the week; please try again",
  "err.weekNoteSave": "Couldn't save the week note; please try again",
  "err.reviewQuota": "Daily narrative limit reached; try again tomorrow",
  "err.reviewGenerate": "Couldn't generate the narrative; please try again",
  "err.reviewNetwork": "Couldn't generate the narrative; network error",
  "err.settingsSave": "Couldn't save settings; please try again",
  "err.moveOfferExpired": "The move offer expired; connect the account again to retry",
  "err.linkStart": "Could not start the account link; try again",
  "err.openFailed": "Couldn't open your browser. Open this address in any browser:",
  "err.desktopOtherUser": "That Google account belongs to a different Ferrowin user",
  "err.accountDisconnect": "Couldn't disconnect the account; please try again",
  "err.connectionDisconnect": "Couldn't disconnect; please try again",
  "err.listUpdate": "Couldn't update the list; reverted",
  "err.taskCreate": "Couldn't add the task; it was not saved",
  "err.taskNetwork": "Couldn't update the task; network error",
  "err.taskComplete": "Couldn't complete the task; reverted",
  "err.taskReopen": "Couldn't reopen the task; reverted",
  "err.habitCheckin": "Couldn't check the habit in; reverted",
  "err.habitClear": "Couldn't clear the check-in; reverted",
  "err.habitSkip": "Couldn't skip the habit; reverted",
  "err.changeSave": "Couldn't save the change; reverted",
  "err.formNetwork": "Network error; please try again",
  "err.formRequest": (status: number) => `Request failed (${status})`,
  "err.rsvpNetwork": "Couldn't send your response; network error",
  "err.rsvp": (reason: string | number) => `Couldn't send your response (${reason})`,
  "err.autoDeclineNetwork": "Couldn't update auto-decline; network error",
  "err.autoDecline": (reason: string | number) => `Couldn't update auto-decline (${reason})`,
  "err.deleteNetwork": "Couldn't delete the event; network error",
  "err.deleteReadOnly": "Couldn't delete the event; its calendar is read-only",
  "err.delete": (reason: string | number) => `Couldn't delete the event (${reason})`,
  "err.moveNetwork": "Couldn't move the event; network error",
  "err.moveReadOnly": "Couldn't move the event; its calendar is read-only",
  "err.move": (reason: string | number) => `Couldn't move the event (${reason})`,
  "err.readOnlyDrag": "This calendar is read-only; its events can't be moved",
  "err.notificationsDenied":
    "Notifications are off for Ferrowin; enable them in System Settings › Notifications",
  "err.travel.transit_unavailable_japan":
    "Transit routing in Japan is unavailable right now. Try Drive or Walk.",
  "err.travel.no_route": "No route found for that trip.",
  "err.travel.network": "Couldn't add travel time; network error",
  "err.travel.generic": (reason: string | number) => `Couldn't add travel time: ${reason}`,

  // banner
  "banner.offline": "You're offline; showing the last loaded events",
  "banner.tryNow": "Try now",
  "banner.openAccounts": "Open Accounts",
  "banner.move": (email: string) =>
    `<1>${email}</1> belongs to another Ferrowin account. Move it, with its calendars, into this one?`,
  "banner.move.cta": "Move it here",
  "banner.move.fallbackAccount": "that Google account",
  "banner.welcome": (email: string) =>
    `This sign-in created a new Ferrowin account anchored to <1>${email}</1>. To see more calendars, connect your other Google accounts. Already had a Ferrowin account? Sign in with the Google account it was created with instead.`,
  "banner.welcome.fallbackAccount": "this Google account",
  "banner.people":
    "Contacts access was left unchecked during sign-in, so attendee names may not show. To grant it later, reconnect the account from Settings → Accounts.",

  // sidebar
  "sidebar.hide": "Hide sidebar",
  "sidebar.hideTitle": "Hide calendars (press [)",
  "sidebar.show": "Show sidebar",
  "sidebar.showTitle": "Show calendars (press [)",
  "sidebar.calendars": "Calendars",
  "sidebar.reconnect": "reconnect",
  "sidebar.showCalendar": "Show calendar",
  "sidebar.hideCalendar": "Hide calendar",
  "sidebar.informationalOn": "Showing as informational; click to show normally",
  "sidebar.informationalOff": "Show as informational (de-emphasize beside real events)",
  "sidebar.addCalendar": "+ Add calendar",
  "sidebar.resizer": "Drag to resize · double-click to reset",

  // topbar
  "topbar.monthView": "Month view (M)",
  "topbar.weeklyReview": "Weekly review (⇧J)",
  "topbar.wrapLastWeek": "Wrap last week (⇧J)",
  "topbar.week": (week: number) => `Week ${week}`,
  "topbar.today": "Today",
  "topbar.settingsTitle": "Settings (⌘,)",
  "topbar.tasksTitle": "Tasks (L)",

  // nav
  "nav.prev": (unit: string) => `Previous ${unit}`,
  "nav.next": (unit: string) => `Next ${unit}`,
  "nav.unit.day": "day",
  "nav.unit.3days": "3 days",
  "nav.unit.week": "week",
  "nav.unit.month": "month",
  "nav.unit.year": "year",

  // capture
  "capture.title": "Capture anything (⌘K)",
  "capture.placeholder": "Capture anything…",
  "capture.hint.title": "✨ New: capture anything",
  "capture.hint.body": "Type <1>“lunch with Sam Tue 1pm”</1> and get a ready event draft.",
  "capture.hint.image": "Or paste an image: an invite email, a flyer, a chat message.",
  "capture.hint.gotIt": "Got it",
  "capture.tip": "Tip: next time press ⌘K and just type the event, or drop a screenshot",
  "capture.err.limit": "You've hit today's capture limit; click or drag on the grid instead",
  "capture.err.tooLarge": "That image is too large; try a smaller one",
  "capture.err.noVision": "Image parsing is unavailable right now; type the event instead",
  "capture.err.failed": "Capture failed; try the grid instead",
  "capture.err.image": "Couldn't read that image; try another one",
  "capture.parse.fallback":
    "AI was unavailable; this is a best-effort parse, review before creating",
  "capture.parse.unresolved": (names: string) => `No contact found for ${names}; add them by email`,

  // tasks
  "tasks.title": "Tasks",
  "tasks.syncing": "Syncing…",
  "tasks.refresh": "Refresh tasks",
  "tasks.refreshSynced": (status: string) => `Refresh tasks · Last synced ${status}`,
  "tasks.hide": "Hide tasks",
  "tasks.hideTitle": "Hide tasks (press L)",
  "tasks.section.overdue": "Overdue",
  "tasks.section.today": "Today",
  "tasks.section.upcoming": "Upcoming",
  "tasks.section.noDue": "No due date",
  "tasks.section.completed": "Completed",
  "tasks.section.earlier": "Earlier",
  "tasks.section.habits": "Habits",
  "tasks.untitled": "Untitled",
  "tasks.fallbackTask": "task",
  "tasks.fallbackHabit": "habit",
  "tasks.fallbackProvider": "the connection",
  "tasks.complete": (title: string) => `Complete ${title}`,
  "tasks.reopen": (title: string) => `Reopen ${title}`,
  "tasks.reopenIn": (provider: string) => `Reopen in ${provider}`,
  "tasks.checkIn": (habit: string) => `Check in ${habit}`,
  "tasks.clearCheckIn": (habit: string) => `Clear check-in for ${habit}`,
  "tasks.skip": (habit: string) => `Skip ${habit} today`,
  "tasks.clearSkip": (habit: string) => `Clear the skip for ${habit}`,
  "tasks.skipped": "Skipped",
  "tasks.lockedComplete": (provider: string) => `Completing needs ${provider} reconnected`,
  "tasks.lockedCheckIn": (provider: string) => `Checking in needs ${provider} reconnected`,
  "tasks.cantComplete": (provider: string) => `Can't complete ${provider} tasks.`,
  "tasks.cantCompleteHabits": (provider: string) => `Can't complete ${provider} habits.`,
  "tasks.tally": (count: number) => plural(count, "check-in"),
  "tasks.loggedInProvider": (provider: string) => `Logged in ${provider}; read-only here`,
  "tasks.approxTime": "approximate time",
  "tasks.due.yesterday": "Yesterday",
  "tasks.due.daysAgo": (days: number) => `${days} days ago`,
  "tasks.due.tomorrow": "Tomorrow",
  "tasks.due.withTime": (date: string, clock: string) => `${date}, ${clock}`,
  "tasks.empty.offline": "You’re offline; showing the last loaded tasks",
  "tasks.empty.connect": "Connect Google Tasks or TickTick to see your tasks here.",
  "tasks.empty.connectCta": "Connect in Settings",
  "tasks.empty.reauth": "Your task connection needs to be reconnected.",
  "tasks.empty.reauthCta": "Reconnect in Settings",
  "tasks.empty.syncing": "Syncing your tasks…",
  "tasks.empty.hidden": "All your lists are hidden.",
  "tasks.empty.hiddenCta": "Manage in Settings",
  "tasks.empty.none": "No tasks yet.",
  "tasks.add.placeholder": "Add a task",
  "tasks.add.due": "Due date",
  "tasks.add.list": "List",
  "tasks.add.repeat": "Repeat",
  "tasks.add.repeatNone": "No repeat",

  // event
  "event.create": "Create event",
  "event.edit": "Edit event",
  "event.delete": "Delete event",
  "event.duplicate": "Copy to another calendar",
  "event.alsoOn": "Also on",
  "event.kind.focus": "Focus time",
  "event.kind.ooo": "Out of office",
  "event.autoDecline": "Auto-decline invitations",
  "event.allDay": "all day",
  "event.going": "Going?",
  "event.join": (service: string) => `Join ${service}`,
  "event.you": "You",
  "event.organizer": "organizer",
  "event.moreAttendees": (count: number) => `+${count} more`,
  "event.task": "Task",

  // rsvp
  "rsvp.yes": "Yes",
  "rsvp.no": "No",
  "rsvp.maybe": "Maybe",
  "rsvp.invited": "Invited",
  "rsvp.declined": "Declined",

  // travel
  "travel.add": "Add travel time",
  "travel.from": "From",
  "travel.current": "Current location",
  "travel.other": "Other…",
  "travel.locating": "Locating…",
  "travel.locateFailed": "Couldn't get your location; check permissions.",
  "travel.fromPlaceholder": "Travel from address…",
  "travel.noTransitJp": "Transit routing is not available in Japan via Google. Use Drive or Walk.",
  "travel.preview": "Preview route ↗",
  "travel.mode.train": "Train",
  "travel.mode.bus": "Bus",
  "travel.mode.drive": "Drive",
  "travel.mode.walk": "Walk",

  // month
  "month.more": (count: number) => `+${count} more`,
  "month.completed": (count: number) => `${count} completed`,
  "month.openWeek": (week: string) => `Open week of ${week}`,

  // log
  "log.inferred": "logged when Ferrowin noticed it; TickTick doesn’t report the exact time",

  // move
  "move.confirm": (target: string) => `Move to ${target}?`,
  "move.changeTo": (range: string) => `Change to ${range}?`,
  "move.inviteeWarn": "You're an invitee on this event; the organizer's version may not follow.",

  // daylog
  "daylog.mark": "Day log",
  "daylog.aria": (date: string) => `Day log for ${date}`,
  "daylog.nudgeYesterday": "Yesterday isn't wrapped; ← to switch",
  "daylog.nudgeLastWeek": "Last week isn't wrapped",
  "daylog.notePlaceholder": "A note about today",

  // note
  "note.left": (left: number) => `${left} left`,
  "note.long": (left: number) => `${left} · getting long for a day note`,

  // mood
  "mood.1": "Rough",
  "mood.2": "Off",
  "mood.3": "Fine",
  "mood.4": "Good",
  "mood.5": "Great",

  // review
  "review.title": "Weekly review",
  "review.forWeek": (week: string) => `Weekly review for ${week}`,
  "review.changeWeek": "Change week",
  "review.loading": "Loading…",
  "review.moods": "Moods",
  "review.empty": "Nothing logged this week.",
  "review.narrative": "Narrative",
  "review.narrativeInfo":
    "An AI-written summary of your week, built from your events, moods, and notes. Nothing is generated until you ask.",
  "review.teaserBadge": "✨ Premium",
  "review.summarizing": "Summarizing your week…",
  "review.unavailable": "AI narrative unavailable.",
  "review.generate": "Generate",
  "review.regenerate": "Week changed · Regenerate",
  "review.chain.title": "Recent weeks",
  "review.chain.count": (weeks: number) => `${plural(weeks, "week")} logged this year`,
  "review.chain.start": "Write a note below to wrap your first week",
  "review.chain.dotWrapped": (week: string) => `${week} · wrapped`,
  "review.wrapped": (week: number, count: string) => `Week ${week} wrapped · ${count}`,
  "review.note": "Your note",
  "review.notePlaceholder": "What would you keep or change about this week?",
  "review.consent":
    "Your week's events and notes are sent to the AI service to write the narrative.",
  "review.consent.cta": "Turn on",

  // task
  "task.noTitle": "(no title)",

  // form
  "form.title": "Event title",
  "form.calendar": "Calendar",
  "form.busy": "Busy",
  "form.free": "Free",
  "form.location": "Add location",
  "form.removeLocation": "Remove location",
  "form.conferencing": "Conferencing",
  "form.conf.none": "No conferencing",
  "form.conf.create": "Create Google Meet",
  "form.conf.paste": "Paste existing link",
  "form.meetingLink": "Meeting link",
  "form.attendees": "Add guests",
  "form.addAttendee": "Add attendee…",
  "form.removeAttendee": (attendee: string) => `Remove ${attendee}`,
  "form.description": "Add a description",
  "form.repeat": "Repeats",
  "form.repeat.none": "Does not repeat",
  "form.repeat.custom": "Custom…",
  "form.repeat.every": "Every",
  "form.repeat.interval": "Interval",
  "form.repeat.unit": "Repeat unit",
  "form.repeat.days": "days",
  "form.repeat.weeks": "weeks",
  "form.repeat.months": "months",
  "form.repeat.years": "years",
  "form.repeat.ends": "Ends",
  "form.repeat.never": "Never",
  "form.repeat.onDate": "On date",
  "form.repeat.after": "After",
  "form.repeat.endsOn": "Ends on",
  "form.repeat.count": "Occurrences",
  "form.repeat.occurrences": "occurrences",
  "form.time.edit": "Edit date and time",
  "form.time.startDate": "Start date",
  "form.time.startTime": "Start time",
  "form.time.endTime": "End time",
  "form.time.endDate": "End date",
  "form.time.addEndDate": "+ end date",
  "form.time.allDay": "All day",
  "form.time.tz": "Timezone",
  "form.time.expand": "Expand to timeline",
  "form.time.timeline": "Timeline",
  "form.time.openTimeline": "Open timezone timeline",

  // weekday: index 0 is Monday
  "weekday.long": indexed([
    "Monday",
    "Tuesday",
    "Wednesday",
    "Thursday",
    "Friday",
    "Saturday",
    "Sunday",
  ]),
  "weekday.short": indexed(["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]),
  "weekday.min": indexed(["Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"]),
  "weekday.narrow": indexed(["M", "T", "W", "T", "F", "S", "S"]),

  // recur
  "recur.daily": "Daily",
  "recur.weekday": "Every weekday (Mon–Fri)",
  "recur.weeklyOn": (weekday: string) => `Weekly on ${weekday}`,
  "recur.monthlyOn": (week: number, weekday: string) =>
    `Monthly on the ${ordinal(week)} ${weekday}`,
  // Month names come from a fixed table (any year with 29 February reads the same), so a month
  // outside 1-12 yields "" rather than rolling into a neighbouring month or year.
  "recur.annuallyOn": (month: number, day: number) => {
    const name = Number.isInteger(month) ? MONTHS[month - 1] : undefined;
    return name === undefined ? "" : `Annually on ${name} ${day}`;
  },

  // place
  "place.openMaps": "Open in Google Maps",
  "place.add": (label: string) => `Add ${label.toLowerCase()}…`,
  "place.remove": (label: string) => `Remove ${label}`,

  // tzt
  "tzt.aria": "Schedule across time zones",
  "tzt.title": "Across time zones",
  "tzt.close": "Close timeline",
  "tzt.band": "Event time",
  "tzt.range": (start: string, end: string) => `${start} to ${end}`,
  "tzt.hint": "Drag the band to reschedule · drag its edges to change duration",

  // cmd
  "cmd.new": "New",
  "cmd.section.actions": "Actions",
  "cmd.section.view": "View",
  "cmd.tzOverride": "View in another timezone",
  "cmd.tzOverride.detail": "See events on another zone’s clock; display only, nothing is saved",
  "cmd.dayLog": "Wrap the day",
  "cmd.dayLog.detail": "Journal a mood + short note for today",
  "cmd.weeklyReview": "Wrap the week",
  "cmd.weeklyReview.detail": "Your week’s moods, an AI narrative, and your note",
  "cmd.view.day": "Day view",
  "cmd.view.3days": "3-day view",
  "cmd.view.week": "Week view",
  "cmd.view.month": "Month view",
  "cmd.view.year": "Year view",
  "cmd.today": "Jump to today",
  "cmd.tasks.detail": "Your Google Tasks and TickTick lists in a rail beside the calendar",
  "cmd.sidebar": "Toggle calendars",

  // shortcut
  "shortcut.palette": "Quick actions (alias)",
  "shortcut.capture": "Quick actions & capture",
  "shortcut.views": "Day · Week · Month · Year",
  "shortcut.step": "Previous · next",
  "shortcut.zoom": "Zoom hours (or pinch)",

  // anybox
  "anybox.aria": "Quick actions and capture",
  "anybox.drop": "Drop image to attach",
  "anybox.removeImage": "Remove image",
  "anybox.ph.image": "Image attached; Enter to create",
  "anybox.ph.capture": "Type a command or “lunch with Sam Tue 1pm”",
  "anybox.ph.command": "Type a command…",
  "anybox.captureImage": "Create event from image",
  "anybox.captureText": (text: string) => `Create event: “${text}”`,
  "anybox.noMatch": "No matching command",
  "anybox.parsing": "Parsing…",
  "anybox.footDraft": "draft event",
  "anybox.footRun": "run",
  "anybox.footClose": "close",
  "anybox.footAttach": "or attach an image",

  // toast
  "toast.undo": "Undo",
  "toast.moved": (target: string) => `Moved to ${target}`,
  "toast.ticktickConnected": "TickTick connected",

  // dev
  "dev.captureReset": "Capture onboarding reset; the bubble and tip will show again",
  "dev.badgesReset": "New badges reset; the ⌘K box will highlight new features again",

  // reminders
  "reminder.alert.now": (title: string) => `${title} is starting now`,
  "reminder.alert.inMinutes": (title: string, n: number) => `${title} in ${plural(n, "minute")}`,
  "reminder.alert.inHours": (title: string, n: number) => `${title} in ${plural(n, "hour")}`,
  "reminder.alert.inDays": (title: string, n: number) => `${title} in ${plural(n, "day")}`,
  "reminder.alert.today": (title: string) => `${title} today`,
  "reminder.alert.tomorrow": (title: string) => `${title} tomorrow`,
  "reminder.field": "Reminders",
  "reminder.calendarDefault": "Calendar default",
  "reminder.none": "No reminders",
  "reminder.add": "Add reminder",
  "reminder.custom": "Custom…",
  "reminder.remove": (label: string) => `Remove ${label}`,
  "reminder.atStart": "At start",
  "reminder.minutesBefore": (n: number) => `${n} min before`,
  "reminder.hoursBefore": (n: number) => `${plural(n, "hour")} before`,
  "reminder.daysBefore": (n: number) => `${plural(n, "day")} before`,
  "reminder.onTheDayAt": (at: string) => `On the day at ${at}`,
  "reminder.daysBeforeAt": (n: number, at: string) => `${plural(n, "day")} before at ${at}`,
  "reminder.customMinutes": "Minutes before",
  "reminder.customDays": "Days before",
  "reminder.customAt": "Time of day",
  // accessibility
  "a11y.separator": ", ",
  "a11y.timeRange": (from: string, to: string) => `${from} to ${to}`,
  "a11y.calendar": (name: string) => `${name} calendar`,
  "a11y.response.accepted": "accepted",
  "a11y.response.declined": "declined",
  "a11y.response.tentative": "maybe",
  "a11y.response.needsAction": "not answered",
  "a11y.events": "Events",
  "a11y.allDayEvents": "All-day events",
  "a11y.monthEvents": "Events of the month",
  "a11y.yearDays": "Days of the year",
} as const satisfies Record<string, Entry>;

export type MessageKey = keyof typeof en;
