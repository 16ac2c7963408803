/*
 * Tests parse_calendar on handwritten iCalendar text. Small helpers wrap VEVENT lines into a whole
 * calendar and read it with Tokyo as the display zone; the tests then look at the components,
 * overrides and skipped entries that come back. They cover zones, ends, repeat keys and damaged
 * input, and one also writes the result and reads it again. repair_utf8 is checked on its own at
 * the end.
 */
#include <gtest/gtest.h>

#include "ical/calendar.hpp"

namespace ferrowin::cloud::ical {
namespace {

// Nine hours ahead of UTC, so a floating time read in the display zone can't be confused with one
// read as UTC.
const date::time_zone& tokyo() { return *date::locate_zone("Asia/Tokyo"); }

// The body must consist of complete components, each ending in CRLF.
std::string wrap(const std::string& body) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

std::string vevent(const std::string& lines) {
  return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n";
}

Parsed parse(const std::string& body) { return parse_calendar(wrap(body), tokyo()); }

// The reference points into p, so the parsed result has to be held in a variable for as long as
// the component is used.
const Component& only(const Parsed& p) {
  EXPECT_EQ(p.events.size(), 1U);
  return p.events.front().main;
}

// Whatever form the TZID takes, the wall time must stay as written, and only the zone's name
// changes to its IANA one. The UTC instant then proves that the right offset was used.
TEST(IcalRead, ZonesResolveToIanaWithTheWallKept) {
  // A custom VTIMEZONE under a made-up name, with Central European rules.
  const std::string cet =
      "BEGIN:VTIMEZONE\r\nTZID:My Office Time\r\n"
      "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
  struct Case {
    std::string dtstart, tz, wall, utc;
  };
  // The forms are a plain IANA id, one behind a path prefix, Windows names, a custom name known
  // only by its rules, a UTC time and a floating one. For the Windows name of Tokyo, 08:00 on 1
  // March minus nine hours is 23:00 UTC on 28 February.
  const std::vector<Case> cases{
      {"DTSTART;TZID=America/New_York:20260702T090000", "America/New_York", "2026-07-02T09:00:00",
       "2026-07-02T13:00:00Z"},
      {"DTSTART;TZID=/mozilla.org/20050126_1/Europe/Paris:20260115T100000", "Europe/Paris",
       "2026-01-15T10:00:00", "2026-01-15T09:00:00Z"},
      {"DTSTART;TZID=Tokyo Standard Time:20260301T080000", "Asia/Tokyo", "2026-03-01T08:00:00",
       "2026-02-28T23:00:00Z"},
      {"DTSTART;TZID=W. Europe Standard Time:20260701T080000", "Europe/Berlin",
       "2026-07-01T08:00:00", "2026-07-01T06:00:00Z"},
      {"DTSTART;TZID=My Office Time:20260701T080000", "Europe/Berlin", "2026-07-01T08:00:00",
       "2026-07-01T06:00:00Z"},
      {"DTSTART:20260701T080000Z", "UTC", "2026-07-01T08:00:00", "2026-07-01T08:00:00Z"},
      // Floating: the display zone.
      {"DTSTART:20260701T080000", "Asia/Tokyo", "2026-07-01T08:00:00", "2026-06-30T23:00:00Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dtstart);
    // The custom VTIMEZONE is put before every case, although just one refers to it, so the others
    // also show that an unused definition does no harm.
    auto p = parse(cet + vevent("UID:a\r\n" + c.dtstart + "\r\nSUMMARY:x\r\n"));
    // The streamed reason is evaluated only on failure, when skipped has at least one entry to
    // read.
    ASSERT_TRUE(p.skipped.empty()) << p.skipped.front().reason;
    const auto& t = only(p).timing;
    EXPECT_FALSE(t.all_day);
    EXPECT_EQ(*t.start_tz, c.tz);
    EXPECT_EQ(t.start_wall, c.wall);
    EXPECT_EQ(*t.start_utc, c.utc);
  }
}

// No zone has a lasting offset of +03:17, so the wall time is given up and the instant is kept:
// 10:00 minus 3:17 is 06:43 UTC.
TEST(IcalRead, RulesMatchingNoZoneBecomeUtc) {
  const std::string odd =
      "BEGIN:VTIMEZONE\r\nTZID:Odd\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:+0317\r\nTZOFFSETTO:+0317\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  auto p = parse(odd + vevent("UID:a\r\nDTSTART;TZID=Odd:20260701T100000\r\n"
                              "DTEND;TZID=Odd:20260701T110000\r\n"));
  const auto& t = only(p).timing;
  EXPECT_EQ(*t.start_tz, "UTC");
  EXPECT_EQ(*t.start_utc, "2026-07-01T06:43:00Z");
  EXPECT_EQ(*t.end_utc, "2026-07-01T07:43:00Z");
}

// DTEND wins when given, then DURATION. With neither, an all-day event lasts one day and a timed
// one has no length. End dates are exclusive: 1 March plus P2D ends on 3 March. 12:00 in Paris is
// 11:00 in London, so the end in the last case is moved into the start's zone.
TEST(IcalRead, EndsFromDtendDurationOrNothing) {
  struct Case {
    std::string lines, start, end;
    bool all_day;
  };
  const std::vector<Case> cases{
      {"DTSTART;VALUE=DATE:20260301\r\nDTEND;VALUE=DATE:20260304\r\n", "2026-03-01", "2026-03-04",
       true},
      {"DTSTART;VALUE=DATE:20260301\r\n", "2026-03-01", "2026-03-02", true},
      {"DTSTART;VALUE=DATE:20260301\r\nDURATION:P2D\r\n", "2026-03-01", "2026-03-03", true},
      {"DTSTART:20260301T100000Z\r\nDURATION:PT90M\r\n", "2026-03-01T10:00:00",
       "2026-03-01T11:30:00", false},
      {"DTSTART:20260301T100000Z\r\n", "2026-03-01T10:00:00", "2026-03-01T10:00:00", false},
      // An end in another zone is read in the start's zone.
      {"DTSTART;TZID=Europe/London:20260301T100000\r\nDTEND;TZID=Europe/Paris:20260301T120000\r\n",
       "2026-03-01T10:00:00", "2026-03-01T11:00:00", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    auto p = parse(vevent("UID:a\r\n" + c.lines));
    ASSERT_TRUE(p.skipped.empty()) << p.skipped.front().reason;
    const auto& t = only(p).timing;
    EXPECT_EQ(t.all_day, c.all_day);
    EXPECT_EQ(t.start_wall, c.start);
    EXPECT_EQ(t.end_wall, c.end);
  }
}

// One event with nearly every supported property, to check that each reaches its own field, with
// escapes decoded and addresses freed from their scheme.
TEST(IcalRead, KeepsWhatTheEventSays) {
  auto p = parse(vevent(
      "UID:meet-1\r\nDTSTART;TZID=Europe/Berlin:20260302T090000\r\n"
      "DTEND;TZID=Europe/Berlin:20260302T100000\r\nSUMMARY:Standup\\, daily\r\n"
      "DESCRIPTION:Line one\\nLine two\r\nLOCATION:Room 4\r\nURL:https://example.org/m\r\n"
      "STATUS:CANCELLED\r\nTRANSP:TRANSPARENT\r\nSEQUENCE:3\r\n"
      "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=10\r\n"
      "RDATE;TZID=Europe/Berlin:20260307T090000\r\nEXDATE;TZID=Europe/Berlin:20260304T090000\r\n"
      "ORGANIZER;CN=Ana:mailto:ana@example.org\r\n"
      "ATTENDEE;CN=Ana;PARTSTAT=ACCEPTED:mailto:ana@example.org\r\n"
      "ATTENDEE;CN=Bo;PARTSTAT=DECLINED:MAILTO:bo@example.org\r\n"
      "ATTENDEE;PARTSTAT=TENTATIVE:mailto:cy@example.org\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"));
  ASSERT_TRUE(p.skipped.empty());
  const auto& c = only(p);
  EXPECT_EQ(c.uid, "meet-1");
  EXPECT_EQ(c.title, "Standup, daily");
  EXPECT_EQ(*c.description, "Line one\nLine two");
  EXPECT_EQ(*c.location, "Room 4");
  EXPECT_EQ(*c.url, "https://example.org/m");
  EXPECT_EQ(c.status, "cancelled");
  EXPECT_FALSE(c.busy);
  EXPECT_EQ(c.sequence, 3);
  // The rule is written anew from its parsed form, which puts COUNT before BYDAY. Comparisons have
  // to use this order, not the one in the input.
  EXPECT_EQ(*c.rrule, "FREQ=WEEKLY;COUNT=10;BYDAY=MO,WE");
  // Extra and excluded dates are stored as UTC instants, the same form as override keys: 09:00 in
  // Berlin is 08:00 UTC in early March.
  EXPECT_EQ(c.rdates, std::vector<std::string>{"2026-03-07T08:00:00Z"});
  EXPECT_EQ(c.exdates, std::vector<std::string>{"2026-03-04T08:00:00Z"});
  EXPECT_EQ(*c.organizer_email, "ana@example.org");
  ASSERT_EQ(c.attendees.size(), 3U);
  // The guest with the ORGANIZER's address is flagged rather than added again, so there are three
  // guests and not four.
  EXPECT_TRUE(c.attendees[0].organizer);
  EXPECT_EQ(c.attendees[0].status, "accepted");
  // The scheme is matched without regard to case; this address came with "MAILTO:" in capitals.
  EXPECT_EQ(c.attendees[1].email, "bo@example.org");
  EXPECT_EQ(c.attendees[1].name, "Bo");
  EXPECT_EQ(c.attendees[1].status, "declined");
  EXPECT_EQ(c.attendees[2].status, "tentative");
  ASSERT_TRUE(c.reminders);
  ASSERT_EQ(c.reminders->size(), 1U);
  EXPECT_EQ(c.reminders->front().minutes_before, 10);
  // The alarm became a reminder, so no raw copy may remain, or export would have it from two
  // sources.
  EXPECT_TRUE(c.alarms.empty());
}

// The moved occurrence comes before its series here, so overrides can be joined only once all
// components with the same UID are known.
TEST(IcalRead, OverridesJoinTheirSeriesWhateverTheOrder) {
  auto p = parse(vevent("UID:s\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260309T090000\r\n"
                        "DTSTART;TZID=Europe/Berlin:20260309T110000\r\nSUMMARY:Moved\r\n") +
                 vevent("UID:s\r\nDTSTART;TZID=Europe/Berlin:20260302T090000\r\n"
                        "RRULE:FREQ=WEEKLY\r\nSUMMARY:Weekly\r\n") +
                 vevent("UID:day\r\nRECURRENCE-ID;VALUE=DATE:20260310\r\n"
                        "DTSTART;VALUE=DATE:20260311\r\n"));
  ASSERT_EQ(p.events.size(), 2U);
  EXPECT_EQ(p.events[0].main.title, "Weekly");
  ASSERT_EQ(p.events[0].overrides.size(), 1U);
  // The key names the original slot, 09:00 in Berlin, and not the new start at 11:00.
  EXPECT_EQ(*p.events[0].overrides[0].recurrence_id, "2026-03-09T08:00:00Z");
  EXPECT_EQ(p.events[0].overrides[0].timing.start_wall, "2026-03-09T11:00:00");
  // An occurrence whose series is not in the file stands alone.
  EXPECT_FALSE(p.events[1].main.recurrence_id);
  // The event takes place on its moved date, 11 March; the original date of 10 March is dropped
  // with the key.
  EXPECT_EQ(p.events[1].main.timing.start_wall, "2026-03-11");
}

// Some programs write a key of the wrong kind. An all-day series needs a date, so the time is cut
// off. A timed series needs an instant, so a bare date takes the series' own start time: 4 March
// at 09:00 in Berlin is 08:00 UTC. Without this the override would match no occurrence.
TEST(IcalRead, OverrideKeysFollowTheKindOfTheirSeries) {
  auto p = parse(vevent("UID:day\r\nDTSTART;VALUE=DATE:20260302\r\nRRULE:FREQ=DAILY\r\n") +
                 vevent("UID:day\r\nRECURRENCE-ID:20260304T000000Z\r\n"
                        "DTSTART;VALUE=DATE:20260305\r\n") +
                 vevent("UID:timed\r\nDTSTART;TZID=Europe/Berlin:20260302T090000\r\n"
                        "RRULE:FREQ=DAILY\r\n") +
                 vevent("UID:timed\r\nRECURRENCE-ID;VALUE=DATE:20260304\r\n"
                        "DTSTART;TZID=Europe/Berlin:20260304T120000\r\n"));
  ASSERT_EQ(p.events.size(), 2U);
  EXPECT_EQ(*p.events[0].overrides.at(0).recurrence_id, "2026-03-04");
  EXPECT_EQ(*p.events[1].overrides.at(0).recurrence_id, "2026-03-04T08:00:00Z");
  // Written out and read again, the keys stay.
  auto back = parse_calendar(to_vcalendar(p.events), tokyo());
  EXPECT_EQ(*back.events[0].overrides.at(0).recurrence_id, "2026-03-04");
  EXPECT_EQ(*back.events[1].overrides.at(0).recurrence_id, "2026-03-04T08:00:00Z");
}

// A raw control character is removed, while the escaped newline in the description is legal text
// and turns into a real line break.
TEST(IcalRead, ControlCharactersAreDroppedFromTexts) {
  auto p =
      parse(vevent("UID:a\rb\r\nDTSTART:20260301T100000Z\r\nSUMMARY:x\x01y\r\n"
                   "DESCRIPTION:one\\ntwo\r\n"));
  const auto& c = only(p);
  EXPECT_EQ(c.uid, "ab");
  EXPECT_EQ(c.title, "xy");
  EXPECT_EQ(*c.description, "one\ntwo");
}

// A faulty component must not stop the import: the good events before and after it are read, and
// each of the others is listed with its UID and reason. 31 February is a well-formed date that
// doesn't exist, and a VTODO is refused because of its type.
TEST(IcalRead, OneBadComponentIsSkippedWithItsReason) {
  auto p = parse(vevent("UID:ok-1\r\nDTSTART:20260301T100000Z\r\n") +
                 vevent("UID:no-start\r\nSUMMARY:x\r\n") +
                 vevent("UID:bad-zone\r\nDTSTART;TZID=Mars/Olympus:20260301T100000\r\n") +
                 vevent("UID:bad-date\r\nDTSTART:20260231T100000Z\r\n") +
                 "BEGIN:VTODO\r\nUID:todo\r\nSUMMARY:t\r\nEND:VTODO\r\n" +
                 vevent("UID:ok-2\r\nDTSTART;VALUE=DATE:20260301\r\n"));
  ASSERT_EQ(p.events.size(), 2U);
  EXPECT_EQ(p.events[0].main.uid, "ok-1");
  EXPECT_EQ(p.events[1].main.uid, "ok-2");
  // Entries stand in the order of the text, which the indexes below depend on.
  ASSERT_EQ(p.skipped.size(), 4U);
  EXPECT_EQ(p.skipped[0].uid, "no-start");
  EXPECT_EQ(p.skipped[0].reason, "it has no start time");
  EXPECT_EQ(p.skipped[1].uid, "bad-zone");
  EXPECT_NE(p.skipped[1].reason.find("Mars/Olympus"), std::string::npos);
  EXPECT_EQ(p.skipped[2].uid, "bad-date");
  EXPECT_EQ(p.skipped[3].uid, "todo");
  EXPECT_NE(p.skipped[3].reason.find("VTODO"), std::string::npos);
}

// Uses bare LF line ends. The lone byte E9 is not UTF-8 and becomes U+FFFD. Unfolding removes the
// line break and one space, so the second space stays and separates "long" from "title".
TEST(IcalRead, InvalidUtf8IsRepairedAndLineEndingsAndFoldingRead) {
  std::string text =
      "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:u\n"
      "DTSTART:20260301T100000Z\nSUMMARY:Caf\xE9 with a long\n  title\n"
      "END:VEVENT\nEND:VCALENDAR\n";
  auto p = parse_calendar(text, tokyo());
  ASSERT_EQ(p.events.size(), 1U);
  EXPECT_EQ(p.events[0].main.title, "Caf\xEF\xBF\xBD with a long title");
}

// Without a stable UID, importing the same text twice would give two unrelated events.
TEST(IcalRead, MissingUidIsStableAcrossReads) {
  const std::string body = vevent("DTSTART:20260301T100000Z\r\nSUMMARY:no uid\r\n");
  const auto a = parse(body);
  const auto b = parse(body);
  ASSERT_EQ(a.events.size(), 1U);
  EXPECT_FALSE(a.events[0].main.uid.empty());
  EXPECT_EQ(a.events[0].main.uid, b.events[0].main.uid);
}

// Each bad byte is replaced by its own U+FFFD, so a rejected sequence of three bytes gives three
// of them. Valid text has to pass through unchanged.
TEST(IcalRepair, ReplacesEachBadSequence) {
  struct Case {
    std::string in, out;
  };
  const std::string r = "\xEF\xBF\xBD";
  // The literal after FF is split in two because b is a hex digit and would otherwise be read as
  // part of the escape.
  const std::vector<Case> cases{
      {"plain", "plain"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC0\xAF", r + r},                       // overlong
      {"\xED\xA0\x80", r + r + r},               // surrogate
      {"end\xE6\x97", "end" + r + r},            // cut short
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // emoji
  };
  for (const auto& c : cases) EXPECT_EQ(repair_utf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace ferrowin::cloud::ical
