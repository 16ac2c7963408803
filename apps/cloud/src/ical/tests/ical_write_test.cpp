/*
 * Tests to_vcalendar by reading its output back with parse_calendar. The first test sends a series
 * with a moved occurrence, an all-day event and events in two further zones through the text and
 * compares the fields. The second renames the zone in the text, so that only the written VTIMEZONE
 * rules can give the right instants.
 */
#include <gtest/gtest.h>

#include "ical/calendar.hpp"

namespace ferrowin::cloud::ical {
namespace {

const date::time_zone& utc() { return *date::locate_zone("UTC"); }

Component timed(std::string uid, std::string start, std::string end, std::string tz) {
  Component c;
  c.uid = std::move(uid);
  c.title = "Meeting";
  c.timing = events::resolve_timing(false, start, end, tz).value();
  return c;
}

TEST(IcalWrite, RoundTripKeepsEverything) {
  Event series;
  series.main = timed("series-1", "2026-03-02T09:00", "2026-03-02T10:00", "Europe/Berlin");
  // Stays valid after the export, as the list passed there holds a copy of series, so the
  // comparisons below can use it as the expected value.
  auto& m = series.main;
  // Semicolons, commas and line breaks have a meaning in the format, so these texts come back
  // right only if they are escaped and decoded again.
  m.title = "Planning; with, punctuation";
  m.description = "Two\nlines";
  m.location = "Room 4";
  m.url = "https://example.org/plan";
  m.busy = false;
  m.status = "tentative";
  m.rrule = "FREQ=WEEKLY;BYDAY=MO";
  // The key has to be the exact instant of an occurrence: Monday 16 March at 09:00 in Berlin is
  // 08:00 UTC.
  m.exdates = {"2026-03-16T08:00:00Z"};
  m.rdates = {"2026-03-21T08:00:00Z"};
  m.organizer_email = "ana@example.org";
  // Covers the organizer as a guest, a guest without a name and one without an address.
  m.attendees = {{"ana@example.org", "Ana", "accepted", true},
                 {"bo@example.org", "", "declined", false},
                 {"", "Cy from reception", "needsAction", false}};
  m.alarms = {
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n"};
  Component moved = timed("series-1", "2026-03-09T11:00", "2026-03-09T12:00", "Europe/Berlin");
  // The slot that is replaced, 09:00 in Berlin, not the new time of 11:00.
  moved.recurrence_id = "2026-03-09T08:00:00Z";
  moved.title = "Planning (moved)";
  series.overrides.push_back(moved);

  Event day;
  day.main.uid = "holiday";
  day.main.title = "Holiday";
  day.main.timing = events::resolve_timing(true, "2026-05-01", "2026-05-03", "").value();
  day.main.rrule = "FREQ=YEARLY";
  day.main.exdates = {"2027-05-01"};
  Event tokyo;
  tokyo.main = timed("tokyo", "2026-07-01T18:00", "2026-07-01T19:30", "Asia/Tokyo");
  Event in_utc;
  in_utc.main = timed("utc", "2026-07-01T18:00", "2026-07-01T19:30", "UTC");

  const std::string text = to_vcalendar({series, day, tokyo, in_utc}, "Work");
  // A VTIMEZONE for each zone used, under its IANA id; none for UTC.
  for (const char* zone : {"Europe/Berlin", "Asia/Tokyo"}) {
    EXPECT_NE(text.find(std::string("BEGIN:VTIMEZONE\r\nTZID:") + zone), std::string::npos) << zone;
  }
  // UTC times carry a Z and need no zone definition.
  EXPECT_EQ(text.find("TZID:UTC"), std::string::npos);
  EXPECT_NE(text.find("X-WR-CALNAME:Work"), std::string::npos);

  // Chicago is used by none of the events, so a time written without its zone would come back
  // visibly shifted.
  const Parsed back = parse_calendar(text, *date::locate_zone("America/Chicago"));
  ASSERT_TRUE(back.skipped.empty()) << back.skipped.front().reason;
  ASSERT_EQ(back.events.size(), 4U);
  const auto& s = back.events[0];
  EXPECT_EQ(s.main.uid, "series-1");
  EXPECT_EQ(s.main.title, m.title);
  EXPECT_EQ(s.main.timing.start_wall, "2026-03-02T09:00:00");
  EXPECT_EQ(*s.main.timing.start_tz, "Europe/Berlin");
  EXPECT_EQ(*s.main.timing.end_utc, "2026-03-02T09:00:00Z");
  EXPECT_EQ(s.main.description, m.description);
  EXPECT_EQ(s.main.location, m.location);
  EXPECT_EQ(s.main.url, m.url);
  EXPECT_EQ(s.main.busy, false);
  EXPECT_EQ(s.main.status, "tentative");
  EXPECT_EQ(*s.main.rrule, "FREQ=WEEKLY;BYDAY=MO");
  EXPECT_EQ(s.main.exdates, m.exdates);
  EXPECT_EQ(s.main.rdates, m.rdates);
  EXPECT_EQ(s.main.organizer_email, m.organizer_email);
  // The organizer is written both as ORGANIZER and as a guest; reading must merge the two, or
  // there would be four.
  ASSERT_EQ(s.main.attendees.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.main.attendees[i].email, m.attendees[i].email);
    EXPECT_EQ(s.main.attendees[i].name, m.attendees[i].name);
    EXPECT_EQ(s.main.attendees[i].status, m.attendees[i].status);
    EXPECT_EQ(s.main.attendees[i].organizer, m.attendees[i].organizer);
  }
  // The raw alarm of 5 minutes went in through alarms, but it can be expressed as a reminder and
  // comes back as one.
  ASSERT_TRUE(s.main.reminders);
  ASSERT_EQ(s.main.reminders->size(), 1U);
  EXPECT_EQ(s.main.reminders->front().minutes_before, 5);
  ASSERT_EQ(s.overrides.size(), 1U);
  EXPECT_EQ(*s.overrides[0].recurrence_id, "2026-03-09T08:00:00Z");
  EXPECT_EQ(s.overrides[0].title, "Planning (moved)");
  EXPECT_EQ(s.overrides[0].timing.start_wall, "2026-03-09T11:00:00");

  const auto& d = back.events[1].main;
  EXPECT_TRUE(d.timing.all_day);
  EXPECT_EQ(d.timing.start_wall, "2026-05-01");
  EXPECT_EQ(d.timing.end_wall, "2026-05-03");
  EXPECT_EQ(d.exdates, std::vector<std::string>{"2027-05-01"});
  EXPECT_EQ(*back.events[2].main.timing.start_tz, "Asia/Tokyo");
  EXPECT_EQ(*back.events[2].main.timing.start_utc, "2026-07-01T09:00:00Z");
  EXPECT_EQ(*back.events[3].main.timing.start_utc, "2026-07-01T18:00:00Z");
}

TEST(IcalWrite, EmittedZoneRulesReadBackWithoutTheDatabaseName) {
  // Another program reading our file sees only the VTIMEZONE's rules: renaming
  // the zone must still give the same instants.
  Event e;
  // London's clocks go back during this event. 01:30 occurs twice that night; the expected 00:30
  // UTC is the first, still in summer time. The end at 04:00 is in winter time and equals UTC, so
  // both offsets are tested.
  e.main = timed("z", "2026-10-25T01:30", "2026-10-25T04:00", "Europe/London");
  std::string text = to_vcalendar(e);
  // The old name is 13 characters long. The loop ends because the new name doesn't contain it.
  for (std::size_t at; (at = text.find("Europe/London")) != std::string::npos;) {
    text.replace(at, 13, "Our Zone");
  }
  const Parsed back = parse_calendar(text, utc());
  ASSERT_EQ(back.events.size(), 1U);
  EXPECT_EQ(*back.events[0].main.timing.start_utc, "2026-10-25T00:30:00Z");
  EXPECT_EQ(*back.events[0].main.timing.end_utc, "2026-10-25T04:00:00Z");
}

}  // namespace
}  // namespace ferrowin::cloud::ical
