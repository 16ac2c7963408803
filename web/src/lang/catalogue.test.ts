import { describe, expect, expectTypeOf, it } from "vitest";
import { en, type MessageKey } from "./en";
import { ja } from "./ja";

type Dictionary = Record<string, unknown>;
type FunctionKey = {
  [K in MessageKey]: (typeof en)[K] extends (...args: never[]) => string ? K : never;
}[MessageKey];

// One call per parameterised entry, in catalogue order. Its key list is the fixed list of
// parameterised entries: the tests below require both dictionaries to match it exactly.
const SAMPLE_ARGS = {
  "settings.accounts.anchored": ["ana@example.com"],
  "settings.accounts.nameAria": ["ana@example.com"],
  "settings.accounts.disconnectConfirm": ["ana@example.com"],
  "settings.accounts.lastSynced": ["3 min ago"],
  "settings.appPasswords.shownOnce": ["Phone"],
  "settings.appPasswords.passwordAria": ["Phone"],
  "settings.appPasswords.lastUsed": ["3 min ago"],
  "settings.appPasswords.revokeConfirm": ["Phone"],
  "settings.duration.min": [45],
  "settings.duration.hr": [1, 30],
  "settings.nudge.minBefore": [7],
  "settings.override.active": ["Europe/Lisbon"],
  "files.preview.count": [3, 1],
  "files.preview.span": ["2026-03-02", "2026-03-20"],
  "files.preview.target": ["Work"],
  "files.preview.skipped": [2],
  "files.done.count": [3, 1],
  "files.subscribe.lastRefresh": ["2026-03-04 12:00:00"],
  "files.subscribe.error": ["The feed answered with status 500."],
  "sync.minAgo": [12],
  "sync.atTime": ["14:05"],
  "synced.minutes": [5],
  "synced.hours": [3],
  "synced.days": [2],
  "tz.viewing": ["Lisbon", "WET"],
  "tz.reorder": ["Asia/Kolkata"],
  "tz.label": ["Asia/Kolkata"],
  "tz.remove": ["Asia/Kolkata"],
  "splash.linked.body": ["ana@example.com"],
  "err.auth.generic": ["server_error"],
  "err.formRequest": [502],
  "err.rsvp": ["not_attendee"],
  "err.autoDecline": [409],
  "err.delete": ["gone_away"],
  "err.duplicate": ["gone_away"],
  "err.move": [503],
  "err.travel.generic": ["route_timeout"],
  "err.import": ["read_only_calendar"],
  "err.export": ["not_found"],
  "err.subscribe": ["The feed answered with status 500."],
  "banner.move": ["ana@example.com"],
  "banner.welcome": ["ana@example.com"],
  "topbar.week": [51],
  "nav.prev": ["week"],
  "nav.next": ["month"],
  "capture.parse.unresolved": ["“Sam”, “Kenji”"],
  "tasks.refreshSynced": ["just now"],
  "tasks.complete": ["Buy milk"],
  "tasks.reopen": ["Buy milk"],
  "tasks.reopenIn": ["TickTick"],
  "tasks.checkIn": ["Stretch"],
  "tasks.clearCheckIn": ["Stretch"],
  "tasks.skip": ["Stretch"],
  "tasks.clearSkip": ["Stretch"],
  "tasks.lockedComplete": ["Google Tasks"],
  "tasks.lockedCheckIn": ["TickTick"],
  "tasks.cantComplete": ["Google Tasks"],
  "tasks.cantCompleteHabits": ["TickTick"],
  "tasks.tally": [8],
  "tasks.loggedInProvider": ["TickTick"],
  "tasks.due.daysAgo": [13],
  "tasks.due.withTime": ["Tomorrow", "9:30"],
  "event.join": ["Zoom"],
  "event.moreAttendees": [4],
  "month.more": [6],
  "month.completed": [9],
  "month.openWeek": ["Dec 14 – 20"],
  "move.confirm": ["Thu 9–10AM"],
  "move.changeTo": ["9–11AM"],
  "daylog.aria": ["Tue, Dec 15"],
  "note.left": [42],
  "note.long": [-17],
  "review.forWeek": ["Dec 7 – 13"],
  "review.chain.count": [11],
  "review.chain.dotWrapped": ["Nov 30 – Dec 6"],
  "review.wrapped": [50, "11 weeks logged this year"],
  "form.removeAttendee": ["kenji@example.com"],
  "weekday.long": [0],
  "weekday.short": [0],
  "weekday.min": [0],
  "weekday.narrow": [0],
  "recur.weeklyOn": ["Tuesday"],
  "recur.monthlyOn": [3, "Wednesday"],
  "recur.annuallyOn": [7, 14],
  "place.add": ["Work"],
  "place.remove": ["Work"],
  "tzt.range": ["9:00", "17:30"],
  "anybox.captureText": ["lunch with Sam Tue 1pm"],
  "toast.moved": ["Fri 3–4PM"],
  "toast.deleted": ["Standup"],
  "toast.duplicated": ["Standup"],
  "undo.move": ["Standup"],
  "undo.edit": ["Standup"],
  "undo.delete": ["Standup"],
  "undo.create": ["Standup"],
  "undo.duplicate": ["Standup"],
  "undo.undo": ["move of “Standup”"],
  "undo.redo": ["move of “Standup”"],
  "undo.undone": ["move of “Standup”"],
  "undo.redone": ["move of “Standup”"],
  "undo.skipped": ["move of “Standup”"],
  "undo.undoFailed": ["move of “Standup”"],
  "undo.redoFailed": ["move of “Standup”"],
  "series.every": [2, "week"],
  "series.onDays": ["Tuesday and Thursday"],
  "series.times": [13],
  "series.until": ["Mar 4, 2027"],
  "reminder.alert.now": ["Standup"],
  "reminder.alert.inMinutes": ["Meeting", 10],
  "reminder.alert.inHours": ["Meeting", 2],
  "reminder.alert.inDays": ["Trip", 3],
  "reminder.alert.today": ["Trip"],
  "reminder.alert.tomorrow": ["Trip"],
  "reminder.remove": ["10 min before"],
  "reminder.minutesBefore": [10],
  "reminder.hoursBefore": [1],
  "reminder.daysBefore": [2],
  "reminder.onTheDayAt": ["09:00"],
  "reminder.daysBeforeAt": [1, "09:00"],
  "calendar.options": ["Work"],
  "calendar.providerName": ["Work"],
  "calendar.colorName": [0],
  "a11y.timeRange": ["9:00", "9:15"],
  "a11y.calendar": ["Work"],
} satisfies { [K in FunctionKey]: Parameters<(typeof en)[K]> };

// Group sizes by first key segment, in catalogue order.
const GROUPS: [string, number][] = [
  ["settings", 111],
  ["files", 26],
  ["sync", 3],
  ["synced", 5],
  ["tz", 17],
  ["action", 8],
  ["splash", 7],
  ["err", 53],
  ["banner", 9],
  ["sidebar", 12],
  ["topbar", 7],
  ["nav", 7],
  ["capture", 14],
  ["tasks", 50],
  ["event", 16],
  ["rsvp", 5],
  ["travel", 13],
  ["month", 3],
  ["log", 1],
  ["move", 3],
  ["daylog", 5],
  ["note", 2],
  ["mood", 5],
  ["review", 22],
  ["task", 1],
  ["form", 43],
  ["weekday", 4],
  ["recur", 5],
  ["place", 3],
  ["tzt", 6],
  ["cmd", 20],
  ["shortcut", 5],
  ["anybox", 14],
  ["toast", 5],
  ["undo", 12],
  ["series", 8],
  ["dev", 2],
  ["reminder", 21],
  ["viewbar", 7],
  ["search", 7],
  ["zonemenu", 1],
  ["calendar", 12],
  ["a11y", 11],
];

const MARKUP_KEYS = [
  "settings.accounts.anchored",
  "settings.shortcuts.intro",
  "settings.shortcuts.systemMissing",
  "settings.about.credits",
  "splash.linked.body",
  "splash.legal",
  "capture.hint.body",
  "banner.move",
  "banner.welcome",
];

const LANGUAGES = { en, ja } as const satisfies Record<string, Dictionary>;

/** Renders an entry the way the translator does: texts as they are, functions with sample args. */
function render(dict: Dictionary, key: string): string {
  const entry = dict[key];
  if (typeof entry === "string") return entry;
  const args: readonly unknown[] = (SAMPLE_ARGS as Record<string, readonly unknown[]>)[key];
  return (entry as (...a: unknown[]) => string)(...args);
}

const call = (dict: Dictionary, key: string, ...args: unknown[]): string =>
  (dict[key] as (...a: unknown[]) => string)(...args);

const functionKeys = (dict: Dictionary) =>
  Object.keys(dict).filter((key) => typeof dict[key] === "function");

const tagNumbers = (text: string, pattern: RegExp) =>
  [...text.matchAll(pattern)].map((m) => m[1]).sort();

describe("catalogue shape", () => {
  it("holds the same 591 keys in both languages, in the same order", () => {
    expect(Object.keys(en)).toHaveLength(591);
    expect(Object.keys(ja)).toEqual(Object.keys(en));
  });

  it("keeps every group together, in catalogue order and at its size", () => {
    const runs: [string, number][] = [];
    for (const key of Object.keys(en)) {
      const group = key.slice(0, key.indexOf("."));
      const last = runs.at(-1);
      if (last?.[0] === group) last[1] += 1;
      else runs.push([group, 1]);
    }
    expect(runs).toEqual(GROUPS);
  });

  it("parameterises exactly the same 124 keys in both languages", () => {
    const expected = Object.keys(SAMPLE_ARGS);
    expect(expected).toHaveLength(124);
    expect(functionKeys(en)).toEqual(expected);
    expect(functionKeys(ja)).toEqual(expected);
  });

  it("lets the compiler tell texts from functions per key", () => {
    expectTypeOf(ja["settings.title"]).toEqualTypeOf<string>();
    expectTypeOf(ja["topbar.week"]).toEqualTypeOf<(week: number) => string>();
    expectTypeOf(ja["tz.viewing"]).toEqualTypeOf<(city: string, label: string) => string>();
    expectTypeOf<Parameters<(typeof en)["err.rsvp"]>>().toEqualTypeOf<[string | number]>();
  });

  it.each(Object.entries(LANGUAGES))("renders every %s entry to non-blank text", (_, dict) => {
    const blank = Object.keys(dict).filter((key) => render(dict, key).trim() === "");
    expect(blank).toEqual([]);
  });

  it("keeps every parameter in the rendered text of both languages", () => {
    // English spells the month and lower-cases the label; the weekday index becomes a name;
    // Japanese names a series' unit in its own word.
    const transformed = new Set([
      "ja:series.every",
      "en:recur.annuallyOn",
      "en:place.add",
      "en:weekday.long",
      "en:weekday.short",
      "en:weekday.min",
      "en:weekday.narrow",
      "ja:weekday.long",
      "ja:weekday.short",
      "ja:weekday.min",
      "ja:weekday.narrow",
      "en:calendar.colorName",
      "ja:calendar.colorName",
    ]);
    const dropped: string[] = [];
    for (const [lang, dict] of Object.entries(LANGUAGES)) {
      for (const [key, args] of Object.entries(SAMPLE_ARGS)) {
        if (transformed.has(`${lang}:${key}`)) continue;
        const text = render(dict, key);
        for (const arg of args) if (!text.includes(String(arg))) dropped.push(`${lang}:${key}`);
      }
    }
    expect(dropped).toEqual([]);
  });

  it("translates every entry into Japanese", () => {
    // Entries made only of their parameters and punctuation.
    const languageNeutral = new Set([
      "sync.atTime",
      "tasks.due.withTime",
      "tzt.range",
      "series.onDays",
      "a11y.separator",
      "a11y.timeRange",
    ]);
    const japanese = /[\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Han}]/u;
    const untranslated = Object.keys(ja).filter(
      (key) => !languageNeutral.has(key) && !japanese.test(render(ja, key)),
    );
    expect(untranslated).toEqual([]);
  });

  it("writes parentheses full-width in Japanese", () => {
    const halfWidth = Object.keys(ja).filter((key) => /[()]/.test(render(ja, key)));
    expect(halfWidth).toEqual([]);
  });
});

describe("markup", () => {
  it.each(Object.entries(LANGUAGES))(
    "is used by exactly the nine markup entries in %s",
    (_, dict) => {
      const withTags = Object.keys(dict).filter((key) => /<\/?\d+>/.test(render(dict, key)));
      expect(withTags.sort()).toEqual([...MARKUP_KEYS].sort());
    },
  );

  it.each(MARKUP_KEYS)("%s carries the same balanced tags in both languages", (key) => {
    const tags = (text: string) => ({
      open: tagNumbers(text, /<(\d+)>/g),
      close: tagNumbers(text, /<\/(\d+)>/g),
    });
    const enTags = tags(render(en, key));
    expect(enTags.open).toEqual(enTags.close);
    expect(tags(render(ja, key))).toEqual(enTags);
    for (const text of [render(en, key), render(ja, key)]) {
      // Each stretch closes on the same line, before the next one opens.
      expect(text).toMatch(/^(?:[^<]|<(\d+)>[^<\n]*<\/\1>)*$/);
    }
  });

  it.each(["settings.accounts.anchored", "splash.linked.body", "banner.move", "banner.welcome"])(
    "%s puts the e-mail inside tag 1 in both languages",
    (key) => {
      for (const dict of [en, ja]) {
        expect(call(dict, key, "ana@example.com")).toContain("<1>ana@example.com</1>");
      }
    },
  );

  it("keeps the key caps of the shortcut line in Japanese", () => {
    expect(ja["settings.shortcuts.intro"]).toContain("<1>?</1>");
    expect(ja["settings.shortcuts.intro"]).toContain("<2>⌘</2><3>/</3>");
  });
});

describe("weekday names", () => {
  const tables: [string, string[], string[]][] = [
    [
      "weekday.long",
      ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"],
      ["月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日", "日曜日"],
    ],
    [
      "weekday.short",
      ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"],
      ["月", "火", "水", "木", "金", "土", "日"],
    ],
    [
      "weekday.min",
      ["Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"],
      ["月", "火", "水", "木", "金", "土", "日"],
    ],
    [
      "weekday.narrow",
      ["M", "T", "W", "T", "F", "S", "S"],
      ["月", "火", "水", "木", "金", "土", "日"],
    ],
  ];

  it.each(tables)("%s runs Monday (0) to Sunday (6)", (key, english, japanese) => {
    const indexes = [0, 1, 2, 3, 4, 5, 6];
    expect(indexes.map((i) => call(en, key, i))).toEqual(english);
    expect(indexes.map((i) => call(ja, key, i))).toEqual(japanese);
  });

  it.each(tables.map(([key]) => key))("%s yields an empty text outside 0-6", (key) => {
    for (const index of [-1, 7, 8, 1.5, Number.NaN, Number.POSITIVE_INFINITY]) {
      expect(call(en, key, index)).toBe("");
      expect(call(ja, key, index)).toBe("");
    }
  });
});

describe("parameterised entries", () => {
  it.each([
    ["tasks.tally", [0], "0 check-ins", "0回"],
    ["tasks.tally", [1], "1 check-in", "1回"],
    ["tasks.tally", [2], "2 check-ins", "2回"],
    ["review.chain.count", [0], "0 weeks logged this year", "今年 0 週を記録"],
    ["review.chain.count", [1], "1 week logged this year", "今年 1 週を記録"],
    ["review.chain.count", [2], "2 weeks logged this year", "今年 2 週を記録"],
    ["recur.monthlyOn", [1, "Monday"], "Monthly on the 1st Monday", "毎月第1Monday"],
    ["recur.monthlyOn", [2, "Tuesday"], "Monthly on the 2nd Tuesday", "毎月第2Tuesday"],
    ["recur.monthlyOn", [3, "Wednesday"], "Monthly on the 3rd Wednesday", "毎月第3Wednesday"],
    ["recur.monthlyOn", [4, "木曜日"], "Monthly on the 4th 木曜日", "毎月第4木曜日"],
    ["recur.monthlyOn", [5, "Friday"], "Monthly on the 5th Friday", "毎月第5Friday"],
    ["recur.monthlyOn", [6, "Friday"], "Monthly on the 6th Friday", "毎月第6Friday"],
    ["recur.annuallyOn", [2, 29], "Annually on February 29", "毎年2月29日"],
    ["recur.annuallyOn", [1, 1], "Annually on January 1", "毎年1月1日"],
    ["recur.annuallyOn", [12, 31], "Annually on December 31", "毎年12月31日"],
    ["recur.annuallyOn", [13, 1], "", ""],
    ["recur.annuallyOn", [0, 1], "", ""],
    ["settings.duration.hr", [1, 30], "1 hr 30 min", "1時間30分"],
    ["settings.duration.hr", [2, 0], "2 hr", "2時間"],
    ["settings.duration.min", [45], "45 min", "45分"],
    ["settings.nudge.minBefore", [0], "0 min before", "0分前"],
    ["place.add", ["Home"], "Add home…", "Homeを追加…"],
    ["place.add", ["自宅"], "Add 自宅…", "自宅を追加…"],
    ["place.remove", ["Work"], "Remove Work", "Workを削除"],
    ["topbar.week", [1], "Week 1", "第1週"],
    ["event.moreAttendees", [3], "+3 more", "ほか3人"],
    ["month.more", [3], "+3 more", "ほか3件"],
    ["note.left", [12], "12 left", "残り12文字"],
    ["sync.atTime", ["午後2:05"], "at 午後2:05", "午後2:05"],
    ["tasks.due.withTime", ["Thu", "9:30"], "Thu, 9:30", "Thu 9:30"],
    ["tzt.range", ["9:00", "17:00"], "9:00 to 17:00", "9:00〜17:00"],
    [
      "anybox.captureText",
      ["lunch with Sam"],
      "Create event: “lunch with Sam”",
      "予定を作成: 「lunch with Sam」",
    ],
    ["settings.accounts.lastSynced", ["just now"], " · last synced just now", undefined],
    ["err.formRequest", [500], "Request failed (500)", undefined],
    ["err.move", ["read_only"], "Couldn't move the event (read_only)", undefined],
    ["err.travel.generic", [502], "Couldn't add travel time: 502", undefined],
    ["tz.viewing", ["Tokyo", "JST"], "Viewing in Tokyo time (JST)", "Tokyoの時刻で表示中（JST）"],
    [
      "review.wrapped",
      [7, "3 weeks logged this year"],
      "Week 7 wrapped · 3 weeks logged this year",
      undefined,
    ],
  ] as const)("%s %j", (key, args, english, japanese) => {
    expect(call(en, key, ...args)).toBe(english);
    if (japanese !== undefined) expect(call(ja, key, ...args)).toBe(japanese);
  });

  it("composes the navigation labels from the unit texts", () => {
    expect(en["nav.prev"](en["nav.unit.month"])).toBe("Previous month");
    expect(en["nav.next"](en["nav.unit.week"])).toBe("Next week");
    expect(en["nav.next"](en["nav.unit.3days"])).toBe("Next 3 days");
  });
});

describe("English wording", () => {
  it.each([
    ["settings.tab.accounts", "Accounts"],
    ["settings.accounts.anchorFallback", "a Google account"],
    [
      "settings.connectLink.note",
      "Open the link in a Chrome profile signed into that account (not one already signed into Ferrowin), then refresh here. It expires in 10 minutes; don't share it.",
    ],
    [
      "settings.travel.koreaHint",
      "Travel routing barely works in South Korea; Google Maps can't route there, so travel times may be missing or wrong.",
    ],
    [
      "settings.shortcuts.intro",
      "Press <1>?</1> or <2>⌘</2><3>/</3> anywhere to open this list without leaving the keyboard.",
    ],
    [
      "settings.about.credits",
      "Neighborhood names come from <1>Pediacities NYC Neighborhoods</1> (CC BY 3.0), simplified. Places, routing, and maps are powered by Google Maps Platform.",
    ],
    [
      "settings.premium.caption",
      "Included free during the friends-and-family beta. Turn a feature off to hide it across the app.",
    ],
    [
      "tz.caption",
      "The primary timezone sets the grid; add up to three more as columns beside the hours.",
    ],
    ["tz.search", "Search city, abbreviation, or offset…"],
    ["splash.apiDown", "Can't reach Ferrowin right now. The server may still be starting up."],
    [
      "splash.legal",
      "By continuing, you agree to the <1>Terms of Service</1> and <2>Privacy Policy</2>.",
    ],
    [
      "err.auth.account_belongs_to_other_user",
      "That Google account is already attached to another Ferrowin account. Sign in with it, disconnect it from Settings → Accounts there, then connect it here.",
    ],
    [
      "err.auth.calendar_scope_missing",
      'Google Calendar access was unchecked during sign-in, and Ferrowin can’t work without it. Try again and keep "Google Calendar" checked.',
    ],
    [
      "err.notificationsDenied",
      "Notifications are off for Ferrowin; enable them in System Settings › Notifications",
    ],
    ["err.readOnlyDrag", "This calendar is read-only; its events can't be moved"],
    ["banner.offline", "You're offline; showing the last loaded events"],
    ["tasks.empty.offline", "You’re offline; showing the last loaded tasks"],
    ["sidebar.resizer", "Drag to resize · double-click to reset"],
    ["topbar.weeklyReview", "Weekly review (⇧J)"],
    ["capture.hint.body", "Type <1>“lunch with Sam Tue 1pm”</1> and get a ready event draft."],
    ["capture.tip", "Tip: next time press ⌘K and just type the event, or drop a screenshot"],
    ["log.inferred", "logged when Ferrowin noticed it; TickTick doesn’t report the exact time"],
    [
      "move.inviteeWarn",
      "You're an invitee on this event; the organizer's version may not follow.",
    ],
    ["daylog.nudgeYesterday", "Yesterday isn't wrapped; ← to switch"],
    [
      "review.narrativeInfo",
      "An AI-written summary of your week, built from your events, moods, and notes. Nothing is generated until you ask.",
    ],
    ["task.noTitle", "(no title)"],
    ["recur.weekday", "Every weekday (Mon–Fri)"],
    ["form.addAttendee", "Add attendee…"],
    ["cmd.tzOverride.detail", "See events on another zone’s clock; display only, nothing is saved"],
    ["cmd.weeklyReview.detail", "Your week’s moods, an AI narrative, and your note"],
    ["anybox.ph.capture", "Type a command or “lunch with Sam Tue 1pm”"],
    ["dev.badgesReset", "New badges reset; the ⌘K box will highlight new features again"],
  ] as const)("%s", (key, text) => {
    expect(en[key]).toBe(text);
  });

  it.each([
    [
      "settings.accounts.anchored",
      "Your Ferrowin account is anchored to <1>ana@example.com</1>. Signing in with any Google account connected here opens this same space.",
    ],
    [
      "splash.linked.body",
      "<1>ana@example.com</1> is now linked to your Ferrowin account. Close this tab, then return to your other window and refresh to see it.",
    ],
    [
      "banner.move",
      "<1>ana@example.com</1> belongs to another Ferrowin account. Move it, with its calendars, into this one?",
    ],
    [
      "banner.welcome",
      "This sign-in created a new Ferrowin account anchored to <1>ana@example.com</1>. To see more calendars, connect your other Google accounts. Already had a Ferrowin account? Sign in with the Google account it was created with instead.",
    ],
    ["err.auth.generic", "Sign-in failed (server_error). Please try again."],
    ["capture.parse.unresolved", "No contact found for “Sam”, “Kenji”; add them by email"],
    ["tasks.refreshSynced", "Refresh tasks · Last synced just now"],
    ["tasks.cantComplete", "Can't complete Google Tasks tasks."],
    ["tasks.lockedCheckIn", "Checking in needs TickTick reconnected"],
    ["note.long", "-17 · getting long for a day note"],
    ["review.chain.dotWrapped", "Nov 30 – Dec 6 · wrapped"],
  ] as const)("%s with its sample parameters", (key, text) => {
    expect(render(en, key)).toBe(text);
  });
});
