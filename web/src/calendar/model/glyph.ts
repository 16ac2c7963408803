import type { CalendarEvent, TravelMode } from "./types";

const TRAVEL_MARKERS = ["Added by Ferrowin", "Added by Tarnwick"];
const TRAVEL_TITLE = /^(Train|Bus|Drive|Walk)(: | → )/;
const TRAVEL_GLYPHS: Record<TravelMode, string> = {
  train: "🚆",
  bus: "🚌",
  drive: "🚗",
  walk: "🚶",
};

/** Whether the travel feature wrote this event (current or older product marker). */
export function isTravelBlock(ev: Pick<CalendarEvent, "description">): boolean {
  const d = ev.description ?? "";
  return TRAVEL_MARKERS.some((m) => d.includes(m));
}

/** The mode of a travel block, read from its title; nothing for other events. */
export function travelModeOf(
  ev: Pick<CalendarEvent, "title" | "description">,
): TravelMode | undefined {
  if (!isTravelBlock(ev)) return undefined;
  const m = TRAVEL_TITLE.exec(ev.title);
  return m ? (m[1].toLowerCase() as TravelMode) : undefined;
}

const KEYWORD_TABLE: [string[], string][] = [
  [["coffee", "cafe", "café", "espresso", "latte", "starbucks", "blue bottle"], "☕"],
  [["gym", "workout", "work out", "training", "lift", "crossfit"], "🏋️"],
  [["yoga", "pilates", "stretch"], "🧘"],
  [["run", "running", "jog", "jogging", "marathon"], "🏃"],
  [
    ["lunch", "dinner", "brunch", "breakfast", "restaurant", "ramen", "sushi", "pizza", "dining"],
    "🍽️",
  ],
  [["drinks", "beer", "bar", "happy hour", "cocktail", "wine"], "🍻"],
  [["flight", "airport", "jfk", "lga", "ewr", "boarding"], "✈️"],
  [["doctor", "dentist", "clinic", "hospital", "checkup", "appointment"], "🩺"],
  [["birthday", "bday", "anniversary"], "🎂"],
  [["call", "1:1", "one on one"], "📞"],
];

// Whole-word matching where accented letters (and their combining marks) are
// word characters, so "Cafétéria" does not match "café" and "Café" does. Plain
// substring search with a boundary check: case-insensitive Unicode-class
// regular expressions cost tens of milliseconds to compile on first use, which
// would land on the first render of every event list.
const WORD_BEFORE = /[\p{L}\p{M}\p{N}_]$/u;
const WORD_AFTER = /^[\p{L}\p{M}\p{N}_]/u;
const foldText = (s: string) => s.normalize("NFC").toLowerCase().replace(/\s+/g, " ");
const KEYWORDS: [string[], string][] = KEYWORD_TABLE.map(([words, glyph]) => [
  words.map(foldText),
  glyph,
]);

function containsWord(text: string, word: string): boolean {
  for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
    if (!WORD_BEFORE.test(text.slice(0, at)) && !WORD_AFTER.test(text.slice(at + word.length))) {
      return true;
    }
  }
  return false;
}

const LEADING_PICTOGRAPH = /^\s*\p{Extended_Pictographic}/u;

/** The emoji drawn before an event's title, if any. */
export function titleGlyph(
  ev: Pick<CalendarEvent, "title" | "description" | "eventType" | "location">,
): string | undefined {
  if (ev.eventType === "focusTime") return "🎧";
  if (ev.eventType === "outOfOffice") return "✕";
  if (isTravelBlock(ev)) {
    const mode = travelModeOf(ev);
    return mode ? TRAVEL_GLYPHS[mode] : undefined;
  }
  if (LEADING_PICTOGRAPH.test(ev.title)) return undefined;
  const text = foldText(`${ev.title} ${ev.location ?? ""}`);
  for (const [words, glyph] of KEYWORDS) {
    if (words.some((w) => containsWord(text, w))) return glyph;
  }
  return undefined;
}

/** Class of the glyph element; out-of-office glyphs sit in a round badge. */
export function glyphClass(ev: Pick<CalendarEvent, "eventType">): string {
  return ev.eventType === "outOfOffice" ? "event-glyph ooo-badge" : "event-glyph";
}
