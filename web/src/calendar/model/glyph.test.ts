import { describe, expect, test } from "vitest";
import { glyphClass, titleGlyph, travelModeOf } from "./glyph";

const glyph = (
  title: string,
  extra: { location?: string; description?: string; eventType?: string } = {},
) => titleGlyph({ title, ...extra });

describe("titleGlyph keyword table", () => {
  test.each([
    ["Coffee with Ana", "☕"],
    ["cafe chat", "☕"],
    ["Café Ruby", "☕"],
    ["Espresso tasting", "☕"],
    ["latte art", "☕"],
    ["Starbucks run", "☕"],
    ["Blue Bottle meetup", "☕"],
    ["Gym", "🏋️"],
    ["Morning workout", "🏋️"],
    ["work out with Jo", "🏋️"],
    ["Training session", "🏋️"],
    ["Lift day", "🏋️"],
    ["CrossFit", "🏋️"],
    ["Yoga", "🧘"],
    ["Pilates class", "🧘"],
    ["stretch break", "🧘"],
    ["Run", "🏃"],
    ["Running club", "🏃"],
    ["jog", "🏃"],
    ["Jogging", "🏃"],
    ["Tokyo Marathon", "🏃"],
    ["Lunch", "🍽️"],
    ["Dinner with Sam", "🍽️"],
    ["Brunch", "🍽️"],
    ["Breakfast", "🍽️"],
    ["Restaurant booking", "🍽️"],
    ["Ramen", "🍽️"],
    ["Sushi night", "🍽️"],
    ["Pizza Friday", "🍽️"],
    ["Fine dining", "🍽️"],
    ["Drinks", "🍻"],
    ["beer", "🍻"],
    ["Bar crawl", "🍻"],
    ["Happy hour", "🍻"],
    ["Cocktail party", "🍻"],
    ["wine tasting", "🍻"],
    ["Flight to SFO", "✈️"],
    ["Airport pickup", "✈️"],
    ["JFK", "✈️"],
    ["LGA", "✈️"],
    ["EWR", "✈️"],
    ["Boarding", "✈️"],
    ["Doctor", "🩺"],
    ["Dentist", "🩺"],
    ["Clinic visit", "🩺"],
    ["Hospital", "🩺"],
    ["Annual checkup", "🩺"],
    ["Appointment", "🩺"],
    ["Birthday", "🎂"],
    ["Ana's bday", "🎂"],
    ["Anniversary", "🎂"],
    ["Call Mom", "📞"],
    ["1:1 with Lee", "📞"],
    ["One on one", "📞"],
  ])("%s -> %s", (title, expected) => {
    expect(glyph(title)).toBe(expected);
  });

  test.each([
    // The coffee row is tested before the meal row.
    ["Lunch at Café Ruby", "☕"],
    // Whole words only, with accented letters counting as letters.
    ["Cafétéria", undefined],
    ["Barista training", "🏋️"],
    ["Runway review", undefined],
    ["Scalling", undefined],
    ["Recall", undefined],
    ["Crunch time", undefined],
    ["Bareback", undefined],
    ["Brunchéon", undefined],
    ["Design review", undefined],
    ["CAFÉ", "☕"],
    ["cafe\u0301", "☕"],
  ])("%s -> %s", (title, expected) => {
    expect(glyph(title)).toBe(expected);
  });

  test("the location takes part in the match", () => {
    expect(glyph("Catch up", { location: "Blue Bottle, Shibuya" })).toBe("☕");
    expect(glyph("Catch up", { location: "Room 4" })).toBeUndefined();
  });

  test("titles that begin with a pictograph get no glyph", () => {
    expect(glyph("☕ Coffee with Ana")).toBeUndefined();
    expect(glyph("  🎉 Birthday")).toBeUndefined();
    expect(glyph("✈️ Flight")).toBeUndefined();
  });

  test("kinds come before everything else", () => {
    expect(glyph("Lunch", { eventType: "focusTime" })).toBe("🎧");
    expect(glyph("Lunch", { eventType: "outOfOffice" })).toBe("✕");
    expect(glyphClass({ eventType: "outOfOffice" })).toBe("event-glyph ooo-badge");
    expect(glyphClass({ eventType: "default" })).toBe("event-glyph");
  });
});

describe("travel blocks", () => {
  const marker = "Route planned. Added by Ferrowin";
  test.each([
    ["Walk → Office", "🚶", "walk"],
    ["Train: Shibuya → Office", "🚆", "train"],
    ["Bus → Airport", "🚌", "bus"],
    ["Drive: to the dentist", "🚗", "drive"],
    ["Commute", undefined, undefined],
    ["Walking → Office", undefined, undefined],
    ["Train to lunch", undefined, undefined],
  ])("%s -> %s", (title, expected, mode) => {
    expect(glyph(title, { description: marker })).toBe(expected);
    expect(travelModeOf({ title, description: marker })).toBe(mode);
  });

  test("the older product marker still counts, and unmarked titles are ordinary", () => {
    expect(glyph("Bus → Gym", { description: "Added by Tarnwick" })).toBe("🚌");
    expect(glyph("Bus → Gym")).toBe("🏋️");
    expect(travelModeOf({ title: "Bus → Gym", description: null })).toBeUndefined();
  });
});
