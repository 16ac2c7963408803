/*
 * Runs the event service on an in-memory SQLite database, mostly by writing through it and reading
 * the result back as a window listing. Each test gets a new database with the same users, accounts
 * and calendars, and a clock set to 1 March 2026. Rows that a request could not create, such as
 * synced, out-of-office or old events, are inserted with SQL. Tests of refused requests compare a
 * text dump of the event tables before and after. Expected instants are written out in UTC, so the
 * cases around the clock changes of March carry their own arithmetic.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "events/event_service.hpp"
#include "events/event_trash.hpp"
#include "events/schema.hpp"
#include "events/tests/core_tables.hpp"
#include "events/time_forms.hpp"

namespace ferrowin::cloud::events {
namespace {

using nlohmann::json;

// u1 has two accounts, so an invitation from one to the other yields two copies within one
// listing. The roles cover owner, writer, reader and freeBusyReader. Two contacts share the name
// Kim to make a name that cannot be resolved, and u2 stands for a stranger.
constexpr const char* kCoreRows = R"sql(
INSERT INTO contacts VALUES ('u1', 'kai@example.com', 'Kai Sato', 'seed', 1),
  ('u1', 'kim.a@example.com', 'Kim', 'seed', 1), ('u1', 'kim.b@example.com', 'Kim', 'seed', 1);
INSERT INTO users VALUES ('u1', '2026-01-01T00:00:00Z'), ('u2', '2026-01-01T00:00:00Z');
INSERT INTO accounts (id, user_id, email, is_primary) VALUES
  ('acc1', 'u1', 'ana@example.com', 1), ('acc2', 'u1', 'ana.work@example.com', 0),
  ('acc3', 'u2', 'bo@example.com', 1);
INSERT INTO calendars (id, account_id, summary, color, access_role, is_primary) VALUES
  ('cal1', 'acc1', 'Ana', '#3366ff', 'owner', 1),
  ('cal2', 'acc2', 'Work', '#33aa66', 'owner', 1),
  ('team', 'acc1', 'Team', '#aa33aa', 'writer', 0),
  ('colleague', 'acc1', 'Colleague', '#999999', 'reader', 0),
  ('busy', 'acc1', 'Free/busy', '#999999', 'freeBusyReader', 0),
  ('cal3', 'acc3', 'Bo', '#ff6633', 'owner', 1);
)sql";

// googletest builds this fixture anew for each test, so nothing carries over from one test to the
// next.
class EventsService : public ::testing::Test {
 protected:
  // An in-memory database lives only as long as its connection, so whatever needs the same rows
  // must use db_. The tables come before the rows, and schema_v1 before schema_v41, which alters
  // its events table.
  EventsService() : db_(":memory:"), svc_(db_, [this] { return now_; }) {
    db_.exec(test::kCoreTables);
    db_.exec(kCoreRows);
    db_.exec(schema_v1());
    db_.exec(schema_v41());
    db_.exec(trash_schema());
    now_ = date::sys_days{date::year{2026} / 3 / 1};
  }

  // Unwraps a reply that should succeed. A failure is recorded with the service's error text, but
  // the test runs on with a null JSON value.
  json ok(Result<json> r) {
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().error);
    return r.ok() ? r.value() : json();
  }

  // Writes as u1 and returns the new id, which is the series id when the body has a recurrence.
  std::string create(json body) {
    json reply = ok(svc_.create("u1", body));
    return reply.value("id", std::string());
  }

  // Both ends are walls in the one zone `tz`; a body needing anything more adds its keys
  // afterwards.
  json timed(const char* cal, const char* title, const char* start, const char* end,
             const char* tz) {
    return {{"calendarId", cal}, {"title", title}, {"allDay", false}, {"busy", true},
            {"start", start},    {"end", end},     {"tz", tz}};
  }

  // Passes `days` as text, the form in which the service takes and checks it, and returns only the
  // events array.
  json events(const char* start, int days, const char* tz, const char* user = "u1") {
    return ok(svc_.list(user, start, std::to_string(days), tz))["events"];
  }

  // id -> event of a listing.
  std::map<std::string, json> by_id(const json& list) {
    // Looking up an id that is not listed adds a null entry to this map, so absence is tested with
    // count() or size() before such a lookup.
    std::map<std::string, json> out;
    for (const auto& e : list) out[e["id"].get<std::string>()] = e;
    return out;
  }

  // Every row of the event tables, to prove a refused request changed nothing.
  std::string dump() {
    // Every column is included, updated_at too, so even a row rewritten with equal content could
    // show. Sorting by the first two columns keeps the order apart from the order of writing.
    std::string out;
    for (const char* table : {"events", "event_exceptions", "attendees"}) {
      sqlite3_stmt* st = nullptr;
      const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2";
      sqlite3_prepare_v2(db_.handle(), sql.c_str(), -1, &st, nullptr);
      while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
          const unsigned char* v = sqlite3_column_text(st, i);
          // SQLite gives numbers as text here too, and the pointer holds only until the next step,
          // so the value is copied at once. NULL gets a word of its own to differ from an empty
          // text.
          out += v ? reinterpret_cast<const char*>(v) : "NULL";
          out += '|';
        }
        out += '\n';
      }
      sqlite3_finalize(st);
    }
    return out;
  }

  store::Database db_;
  // The service reads this through its clock at each call, so a test may set another time before
  // it acts.
  std::chrono::system_clock::time_point now_;
  EventService svc_;
};

// 09:00 in Tokyo is 00:00Z on 3 March, which is midnight in London and 19:00 on 2 March in New
// York. One event thus belongs to different days depending on the zone of the window.
TEST_F(EventsService, TimedEventsBelongToTheWindowOfEachZone) {
  const std::string id = create(timed("cal1", "Call with Tokyo office", "2026-03-03T09:00",
                                      "2026-03-03T10:00", "Asia/Tokyo"));
  const json ny = events("2026-03-02", 7, "America/New_York");
  ASSERT_EQ(ny.size(), 1u);
  const json& e = ny[0];
  EXPECT_EQ(e["id"], id);
  EXPECT_EQ(e["startUtc"], "2026-03-03T00:00:00Z");
  EXPECT_EQ(e["endUtc"], "2026-03-03T01:00:00Z");
  EXPECT_EQ(e["startWall"], "2026-03-03T09:00:00");
  EXPECT_EQ(e["startTz"], "Asia/Tokyo");
  EXPECT_EQ(e["allDay"], false);
  EXPECT_EQ(e["calendarSummary"], "Ana");
  EXPECT_EQ(e["accountEmail"], "ana@example.com");
  EXPECT_EQ(e["accessRole"], "owner");
  EXPECT_EQ(e["color"], "#3366ff");
  EXPECT_EQ(e["status"], "confirmed");
  // The record does not depend on the zone asked for.
  EXPECT_EQ(events("2026-03-03", 1, "Asia/Tokyo")[0], e);
  // In London it starts exactly at midnight of 3 March: on that day, not the 2nd.
  EXPECT_EQ(events("2026-03-03", 1, "Europe/London").size(), 1u);
  // The event starts at the very instant this window ends; the end is exclusive.
  EXPECT_EQ(events("2026-03-02", 1, "Europe/London").size(), 0u);
  // 19:00 on Monday 2 March in New York.
  EXPECT_EQ(events("2026-03-02", 1, "America/New_York").size(), 1u);
  EXPECT_EQ(events("2026-03-03", 1, "America/New_York").size(), 0u);
  // The key is present as an empty array when there are no completions to show.
  EXPECT_EQ(ok(svc_.list("u1", "2026-03-02", "7", "UTC"))["completions"], json::array());
}

TEST_F(EventsService, RepeatedWindowsFollowEveryWrite) {
  create(timed("cal1", "Plan", "2026-03-02T09:00", "2026-03-02T10:00", "UTC"));
  // This first read gives the service an answer it could keep; the writes below must not be hidden
  // by it.
  EXPECT_EQ(events("2026-03-02", 1, "UTC")[0]["calendarSummary"], "Ana");
  // Writes outside the events module (a renamed calendar, a new event from
  // another connection) show in the next answer for the same window.
  db_.exec("UPDATE calendars SET summary = 'Ana (personal)' WHERE id = 'cal1'");
  EXPECT_EQ(events("2026-03-02", 1, "UTC")[0]["calendarSummary"], "Ana (personal)");
  create(timed("team", "Later", "2026-03-02T11:00", "2026-03-02T12:00", "UTC"));
  EXPECT_EQ(events("2026-03-02", 1, "UTC").size(), 2u);
}

// The week runs from 05:00Z on 2 March to 04:00Z on 9 March, an hour short of 7 * 24. Counting
// fixed days of 24 hours would end it at 05:00Z and take in the Monday event, which starts at
// 04:00Z.
TEST_F(EventsService, WindowAcrossTheSpringChangeEndsAtLocalMidnight) {
  // 2026-03-09 00:00 in New York is 04:00Z (daylight time has begun).
  create(timed("cal1", "Late Sunday", "2026-03-08T23:30", "2026-03-08T23:59", "America/New_York"));
  create(timed("cal1", "Early Monday", "2026-03-09T00:00", "2026-03-09T00:30", "America/New_York"));
  const json week = events("2026-03-02", 7, "America/New_York");
  ASSERT_EQ(week.size(), 1u);
  EXPECT_EQ(week[0]["title"], "Late Sunday");
  EXPECT_EQ(week[0]["endUtc"], "2026-03-09T03:59:00Z");
}

// An all-day event is held as dates without instants, so it falls on the same calendar day from
// New York to Kiritimati. The end, 5 March, is the first day it no longer covers.
TEST_F(EventsService, AllDayEndsAreExclusiveInEveryZone) {
  create({{"calendarId", "cal1"},
          {"title", "Offsite"},
          {"allDay", true},
          {"busy", false},
          {"start", "2026-03-04"},
          {"end", "2026-03-05"}});
  for (const char* tz : {"America/New_York", "Asia/Tokyo", "Pacific/Kiritimati", "UTC"}) {
    EXPECT_EQ(events("2026-03-04", 1, tz).size(), 1u) << tz;
    EXPECT_EQ(events("2026-03-05", 1, tz).size(), 0u) << tz;
    EXPECT_EQ(events("2026-03-03", 1, tz).size(), 0u) << tz;
  }
  const json e = events("2026-03-02", 7, "Asia/Tokyo")[0];
  EXPECT_EQ(e["startWall"], "2026-03-04");
  EXPECT_EQ(e["endWall"], "2026-03-05");
  // With no instant or zone, these keys are left out instead of being sent as null.
  EXPECT_FALSE(e.contains("startUtc"));
  EXPECT_FALSE(e.contains("startTz"));
  EXPECT_EQ(e["busy"], false);
}

// The events are created in the reverse of the expected order and in two calendars, so neither
// insertion order nor grouping by calendar could give this result.
TEST_F(EventsService, ListSortsAllDayFirstThenByStart) {
  create(timed("cal1", "B", "2026-03-02T10:00", "2026-03-02T11:00", "UTC"));
  create(timed("team", "A", "2026-03-02T09:00", "2026-03-02T09:30", "UTC"));
  create({{"calendarId", "cal1"},
          {"title", "Day"},
          {"allDay", true},
          {"busy", false},
          {"start", "2026-03-02"},
          {"end", "2026-03-03"}});
  const json list = events("2026-03-02", 1, "UTC");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["title"], "Day");
  EXPECT_EQ(list[1]["title"], "A");
  EXPECT_EQ(list[2]["title"], "B");
}

// Both events start well before the windows asked for and last longer than a week, so a search by
// start time near the window would miss them.
TEST_F(EventsService, LongEventsReachLaterWindows) {
  create({{"calendarId", "cal1"},
          {"title", "Sabbatical"},
          {"allDay", true},
          {"busy", true},
          {"start", "2026-01-05"},
          {"end", "2026-04-06"}});
  create(timed("cal1", "Conference", "2026-02-20T09:00", "2026-03-04T17:00", "Europe/Berlin"));
  // The conference ends on 4 March and the sabbatical on 5 April, its end date being exclusive, so
  // the first window shows both and the later one only the sabbatical.
  EXPECT_EQ(events("2026-03-02", 7, "Europe/London").size(), 2u);
  EXPECT_EQ(events("2026-03-30", 7, "Europe/London").size(), 1u);
}

// The wall stays at 09:00 while the instant moves from 14:00Z to 13:00Z when New York changes its
// clocks on 8 March. The rule must therefore be expanded in local time and each occurrence
// converted on its own.
TEST_F(EventsService, WeeklySeriesKeepsItsWallAcrossDaylightSaving) {
  json body = timed("cal1", "Planning", "2026-03-02T09:00", "2026-03-02T09:45", "America/New_York");
  body["recurrence"] = {"RRULE:FREQ=WEEKLY;BYDAY=MO"};
  const std::string id = create(body);
  const json first = events("2026-03-02", 7, "America/New_York");
  const json second = events("2026-03-09", 7, "America/New_York");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  // An occurrence's id is the series id, an underscore and its original start in compact UTC form.
  EXPECT_EQ(first[0]["id"], id + "_20260302T140000Z");
  EXPECT_EQ(first[0]["startWall"], "2026-03-02T09:00:00");
  EXPECT_EQ(first[0]["startUtc"], "2026-03-02T14:00:00Z");
  EXPECT_EQ(second[0]["id"], id + "_20260309T130000Z");
  EXPECT_EQ(second[0]["startWall"], "2026-03-09T09:00:00");
  EXPECT_EQ(second[0]["startUtc"], "2026-03-09T13:00:00Z");
  EXPECT_EQ(second[0]["endWall"], "2026-03-09T09:45:00");
  // A year later the series still runs, and ids are the same on every load.
  EXPECT_EQ(events("2027-03-01", 7, "America/New_York")[0]["id"], id + "_20270301T140000Z");
  // Occurrences get their ids from the rule at each listing, so a repeated load must give equal
  // objects, or a client's saved ids would stop matching.
  EXPECT_EQ(events("2026-03-02", 7, "America/New_York"), first);
}

// Three ways a rule limits its dates: months without a fifth Tuesday are skipped, COUNT ends a
// series by number, and UNTIL ends it by date.
TEST_F(EventsService, MonthlyFifthTuesdayCountAndUntilSeries) {
  json monthly = timed("team", "Retro", "2026-03-31T15:00", "2026-03-31T16:00", "Europe/London");
  monthly["recurrence"] = {"RRULE:FREQ=MONTHLY;BYDAY=5TU"};
  const std::string m = create(monthly);
  // Six weeks from 1 June hold only 30 June. 15:00 in London is 14:00Z then, which is the time in
  // the id.
  const json june = events("2026-06-01", 42, "Europe/London");
  ASSERT_EQ(june.size(), 1u);
  EXPECT_EQ(june[0]["id"], m + "_20260630T140000Z");
  EXPECT_EQ(june[0]["startWall"], "2026-06-30T15:00:00");
  const json autumn = events("2026-09-07", 42, "Europe/London");
  ASSERT_EQ(autumn.size(), 1u);  // 29 September only
  EXPECT_EQ(autumn[0]["startWall"], "2026-09-29T15:00:00");

  json counted = timed("cal1", "Course", "2026-04-06T18:00", "2026-04-06T19:00", "UTC");
  counted["recurrence"] = {"RRULE:FREQ=DAILY;COUNT=3"};
  create(counted);
  // COUNT includes the first date: 6, 7 and 8 April.
  EXPECT_EQ(events("2026-04-06", 7, "UTC").size(), 3u);

  json until = {{"calendarId", "cal1"},
                {"title", "Camp"},
                {"allDay", true},
                {"busy", false},
                {"start", "2026-04-13"},
                {"end", "2026-04-14"},
                {"recurrence", {"RRULE:FREQ=DAILY;UNTIL=20260415"}}};
  const std::string u = create(until);
  const json camp = events("2026-04-13", 7, "Asia/Tokyo");
  // UNTIL is inclusive, so the 15th still counts: 13, 14 and 15 April.
  ASSERT_EQ(camp.size(), 3u);
  // All-day occurrences have no instant, so their ids carry the date alone.
  EXPECT_EQ(camp[2]["id"], u + "_20260415");
  EXPECT_EQ(camp[2]["startWall"], "2026-04-15");
  EXPECT_EQ(camp[2]["endWall"], "2026-04-16");
}

// London is on UTC in early March, so the 09:00 occurrences have ids ending in 090000Z. A change
// to one is stored beside the series, and the fields not changed still come from the series.
TEST_F(EventsService, OccurrenceChangesStayWithThatOccurrence) {
  json body = timed("cal1", "Sync", "2026-03-02T09:00", "2026-03-02T09:30", "Europe/London");
  body["recurrence"] = {"RRULE:FREQ=DAILY"};
  const std::string id = create(body);
  const std::string tue = id + "_20260303T090000Z";
  const std::string wed = id + "_20260304T090000Z";
  const std::string thu = id + "_20260305T090000Z";

  // Move Tuesday's occurrence (the grid's move payload, walls with seconds).
  ok(svc_.update("u1", tue,
                 {{"start", "2026-03-03T14:00:00"},
                  {"end", "2026-03-03T14:30:00"},
                  {"tz", "Europe/London"},
                  {"allDay", false}}));
  // Retitle Wednesday's, delete Thursday's.
  ok(svc_.update("u1", wed, {{"title", "Sync (moved room)"}}));
  ASSERT_TRUE(svc_.remove("u1", thu).ok());

  auto week = by_id(events("2026-03-02", 7, "Europe/London"));
  // Seven days less the deleted Thursday.
  EXPECT_EQ(week.size(), 6u);
  // The occurrence is found under its old id: the id names the original 09:00 start, not the new
  // one.
  EXPECT_EQ(week[tue]["startWall"], "2026-03-03T14:00:00");
  EXPECT_EQ(week[tue]["startUtc"], "2026-03-03T14:00:00Z");
  EXPECT_EQ(week[tue]["title"], "Sync");
  EXPECT_EQ(week[wed]["title"], "Sync (moved room)");
  EXPECT_EQ(week[wed]["startWall"], "2026-03-04T09:00:00");
  EXPECT_FALSE(week.count(thu));
  EXPECT_EQ(week[id + "_20260306T090000Z"]["title"], "Sync");
  // The deleted occurrence is gone for good.
  EXPECT_EQ(svc_.remove("u1", thu).error().status, 404);
  // A deleted occurrence must not come back through an update either.
  EXPECT_EQ(svc_.update("u1", thu, {{"title", "x"}}).error().status, 404);
  // An id the rule never produces is unknown.
  EXPECT_EQ(svc_.remove("u1", id + "_20260303T100000Z").error().status, 404);
}

// The original start in the id stays the handle for an occurrence wherever it is moved. Without
// that, a second change could not be matched to the first.
TEST_F(EventsService, OccurrenceMovedToAnotherWeekTravelsWithItsId) {
  json body = timed("cal1", "Review", "2026-03-02T09:00", "2026-03-02T10:00", "UTC");
  body["recurrence"] = {"RRULE:FREQ=WEEKLY;COUNT=2"};
  const std::string id = create(body);
  const std::string second = id + "_20260309T090000Z";
  ok(svc_.update("u1", second,
                 {{"allDay", false},
                  {"start", "2026-03-24T09:00"},
                  {"end", "2026-03-24T10:00"},
                  {"tz", "UTC"}}));
  // The original date must be left empty; listing both the rule's date and the moved one would
  // show the meeting twice.
  EXPECT_EQ(events("2026-03-09", 7, "UTC").size(), 0u);
  const json later = events("2026-03-23", 7, "UTC");
  // The rule itself ends on 9 March, so this window finds the event only if moved occurrences are
  // looked up by their new time.
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0]["id"], second);
  // Moving it back by its id still works.
  ok(svc_.update("u1", second,
                 {{"allDay", false},
                  {"start", "2026-03-09T09:00:00"},
                  {"end", "2026-03-09T10:00:00"},
                  {"tz", "UTC"}}));
  EXPECT_EQ(events("2026-03-09", 7, "UTC")[0]["id"], second);
}

// The address is matched without regard to case but shown as it was typed. Were the case to
// matter, the account would not be recognised as the guest.
TEST_F(EventsService, AnInvitedAccountKnowsItselfInTheGuestListWhateverTheCase) {
  json body = timed("cal1", "Review", "2026-03-02T09:00", "2026-03-02T09:30", "UTC");
  body["attendees"] = {"Ana.Work@Example.COM", "lee@example.com"};
  create(body);
  json invited;
  for (const auto& e : events("2026-03-02", 1, "UTC")) {
    // The listing also has the organizer's copy in cal1; only the invited account's copy is of
    // interest here.
    if (e["calendarId"] == "cal2") invited = e;
  }
  ASSERT_TRUE(invited.is_object());
  EXPECT_EQ(invited["responseStatus"], "needsAction");
  std::vector<std::string> selves;
  for (const auto& a : invited["attendees"]) {
    if (a.value("self", false)) selves.push_back(a["email"]);
  }
  EXPECT_EQ(selves, std::vector<std::string>{"Ana.Work@Example.COM"});
}

// Both accounts belong to u1, so one listing shows both sides. The answer is given for a single
// day of a five-day series and must not spread to the other days.
TEST_F(EventsService, InvitationsToOtherAccountsAndAnsweringOneOccurrence) {
  json body = timed("cal1", "Standup", "2026-03-02T09:00", "2026-03-02T09:15", "UTC");
  body["attendees"] = {"ana.work@example.com", "lee@example.com"};
  body["recurrence"] = {"RRULE:FREQ=DAILY;COUNT=5"};
  create(body);
  const json day = events("2026-03-03", 1, "UTC");
  ASSERT_EQ(day.size(), 2u);  // the organizer's copy and the invited account's copy
  json mine, invited;
  for (const auto& e : day) (e["calendarId"] == "cal1" ? mine : invited) = e;
  EXPECT_EQ(mine["startUtc"], invited["startUtc"]);
  EXPECT_EQ(mine["endUtc"], invited["endUtc"]);
  // The organizer counts as attending without having answered.
  EXPECT_EQ(mine["responseStatus"], "accepted");
  EXPECT_EQ(invited["responseStatus"], "needsAction");
  // The two guests plus the organizer, who is added to the list in first place.
  ASSERT_EQ(invited["attendees"].size(), 3u);
  EXPECT_EQ(invited["attendees"][0]["organizer"], true);
  EXPECT_EQ(invited["attendees"][0]["email"], "ana@example.com");

  // The id carries the day, so the answer is stored for that occurrence and not for the series.
  ok(svc_.rsvp("u1", invited["id"].get<std::string>(), {{"response", "declined"}}));
  auto after = by_id(events("2026-03-03", 1, "UTC"));
  EXPECT_EQ(after[invited["id"].get<std::string>()]["responseStatus"], "declined");
  // The organizer's copy sees the answer; the other days do not.
  for (const auto& a : after[mine["id"].get<std::string>()]["attendees"]) {
    if (a["email"] == "ana.work@example.com") {
      EXPECT_EQ(a["status"], "declined");
    }
  }
  for (const auto& e : events("2026-03-04", 1, "UTC")) {
    if (e["calendarId"] == "cal2") {
      EXPECT_EQ(e["responseStatus"], "needsAction");
    }
  }
  // An answer outside the known set is a malformed request, even from someone who is invited.
  EXPECT_EQ(
      svc_.rsvp("u1", invited["id"].get<std::string>(), {{"response", "maybe"}}).error().status,
      400);
}

// A listing holds several meetings with guests and one without; each list must stay with its own
// event and keep its order.
TEST_F(EventsService, EachListedMeetingShowsItsOwnGuestsInTheOrderWritten) {
  // Keeps the order of the reply, and yields an empty list when the event has no attendees key.
  const auto guests_of = [](const json& e) {
    std::vector<std::string> out;
    for (const auto& a : e.value("attendees", json::array())) out.push_back(a["email"]);
    return out;
  };
  json first = timed("cal1", "First", "2026-03-02T09:00", "2026-03-02T09:30", "UTC");
  first["attendees"] = {"zed@example.com", "amy@example.com"};
  const std::string a = create(first);
  const std::string b =
      create(timed("cal1", "Alone", "2026-03-02T10:00", "2026-03-02T10:30", "UTC"));
  json third = timed("team", "Third", "2026-03-02T08:00", "2026-03-02T08:30", "UTC");
  third["attendees"] = {"kai@example.com"};
  const std::string c = create(third);
  // The new list puts amy before zed, the reverse of the first one, so the order must come from
  // the latest write and not from when a guest was first added.
  ok(svc_.update("u1", a,
                 {{"attendees", {"amy@example.com", "lee@example.com", "zed@example.com"}}}));

  auto listed = by_id(events("2026-03-02", 1, "UTC"));
  ASSERT_EQ(listed.size(), 3u);
  using Emails = std::vector<std::string>;
  EXPECT_EQ(guests_of(listed[a]),
            (Emails{"ana@example.com", "amy@example.com", "lee@example.com", "zed@example.com"}));
  EXPECT_EQ(listed[a]["responseStatus"], "accepted");
  // An event without guests has neither key, not an empty list.
  EXPECT_FALSE(listed[b].contains("attendees"));
  EXPECT_FALSE(listed[b].contains("responseStatus"));
  EXPECT_EQ(guests_of(listed[c]), (Emails{"ana@example.com", "kai@example.com"}));
}

// A guest may be typed as a name or an address. A name gets an address only if exactly one contact
// matches it, ignoring case; picking one of two Kims could invite the wrong person.
TEST_F(EventsService, GuestNamesResolveThroughContacts) {
  json body = timed("cal1", "Lunch", "2026-03-02T12:00", "2026-03-02T13:00", "UTC");
  body["attendees"] = {"kai sato", "Kim", "new.person@example.com", "ana.work@example.com"};
  create(body);
  const json list = events("2026-03-02", 1, "UTC");
  std::map<std::string, json> guests;
  // ana.work is invited too, so the listing has two copies. Either will do, as both show the same
  // guest list.
  for (const auto& a : list[0]["attendees"]) {
    guests[a["name"].get<std::string>()] = a;
  }
  EXPECT_EQ(guests["Kai Sato"]["email"], "kai@example.com");  // one folded match
  EXPECT_FALSE(guests["Kim"].contains("email"));              // two matches: a name only
  // An address with no known name serves as the guest's name as well, which is why it is found
  // under that key.
  EXPECT_EQ(guests["new.person@example.com"]["status"], "needsAction");
  store::Statement st(db_, "SELECT email FROM contacts WHERE user_id = 'u1' ORDER BY email");
  std::vector<std::string> emails;
  while (st.step()) emails.push_back(st.text(0));
  // New guests become contacts; the user's own accounts do not.
  EXPECT_EQ(emails, (std::vector<std::string>{"kai@example.com", "kim.a@example.com",
                                              "kim.b@example.com", "new.person@example.com"}));
}

// The event has no guests, so there is nothing to answer, even for its owner. The event does
// exist, hence a 400 with a code of its own and not a 404.
TEST_F(EventsService, RsvpNeedsTheAccountOnTheGuestList) {
  const std::string id =
      create(timed("cal1", "Solo", "2026-03-02T09:00", "2026-03-02T10:00", "UTC"));
  auto r = svc_.rsvp("u1", id, {{"response", "accepted"}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().status, 400);
  EXPECT_EQ(r.error().error, "not_invited");
}

// Both roles that may only read are refused with 403, for each kind of write and for moving an
// event in.
TEST_F(EventsService, ReadOnlyCalendarsRefuseEveryWrite) {
  for (const char* cal : {"colleague", "busy"}) {
    auto r = svc_.create("u1", timed(cal, "Nope", "2026-03-02T09:00", "2026-03-02T10:00", "UTC"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().status, 403);
    EXPECT_EQ(r.error().error, "read_only_calendar");
  }
  // An event already in the read-only calendar, as a sync would bring it.
  db_.exec(
      "INSERT INTO events (id, calendar_id, ical_uid, title, all_day, start_wall, end_wall, "
      "start_tz, end_tz, start_utc, end_utc, status, busy, event_type, updated_at, span_start, "
      "span_end) VALUES ('evro', 'colleague', 'evro@x', 'Their meeting', 0, "
      "'2026-03-02T09:00:00', '2026-03-02T10:00:00', 'UTC', 'UTC', '2026-03-02T09:00:00Z', "
      "'2026-03-02T10:00:00Z', 'confirmed', 1, 'outOfOffice', '', 1772442000, 1772445600)");
  // Taken with the synced event in place, since that is the state the refused writes must leave
  // untouched.
  const std::string before = dump();
  EXPECT_EQ(svc_.update("u1", "evro", {{"title", "Mine"}}).error().error, "read_only_calendar");
  EXPECT_EQ(svc_.remove("u1", "evro").error().error, "read_only_calendar");
  // The row is an out-of-office event, so it is the calendar's role that causes the refusal and
  // not the type of event.
  EXPECT_EQ(svc_.auto_decline("u1", "evro", {{"autoDecline", true}}).error().status, 403);
  // Moving one's own event into the read-only calendar is refused as well.
  const std::string mine =
      create(timed("cal1", "Mine", "2026-03-02T11:00", "2026-03-02T12:00", "UTC"));
  // Includes the user's own event, to show that the refused move leaves it in its old calendar.
  const std::string with_mine = dump();
  EXPECT_EQ(svc_.update("u1", mine, {{"calendarId", "colleague"}}).error().error,
            "read_only_calendar");
  EXPECT_EQ(dump(), with_mine);
  ASSERT_TRUE(svc_.remove("u1", mine).ok());
  // Creating and then removing an event leaves no rows behind in the three dumped tables.
  EXPECT_EQ(dump(), before);
  // The read-only event is still listed, with its role.
  EXPECT_EQ(events("2026-03-02", 1, "UTC")[0]["accessRole"], "reader");
}

// Someone else's event or calendar is answered like one that does not exist: 404, not 403.
TEST_F(EventsService, OtherUsersEventsAreUnknown) {
  const std::string id =
      create(timed("cal1", "Private", "2026-03-02T09:00", "2026-03-02T10:00", "UTC"));
  EXPECT_EQ(events("2026-03-02", 1, "UTC", "u2").size(), 0u);
  EXPECT_EQ(svc_.update("u2", id, {{"title", "Stolen"}}).error().status, 404);
  EXPECT_EQ(svc_.remove("u2", id).error().status, 404);
  EXPECT_EQ(svc_.create("u2", timed("cal1", "x", "2026-03-02T09:00", "2026-03-02T10:00", "UTC"))
                .error()
                .status,
            404);
  EXPECT_EQ(events("2026-03-02", 1, "UTC")[0]["title"], "Private");
}

// Each switch replaces the whole time of the event, so the fields of the former kind must go:
// instants and zones when it becomes all-day, plain dates when it becomes timed.
TEST_F(EventsService, SwitchingAllDayAndZones) {
  const std::string id =
      create(timed("cal1", "Flexible", "2026-03-02T09:00", "2026-03-02T10:00", "Europe/London"));
  // End dates are exclusive, so this covers 4 and 5 March.
  ok(svc_.update("u1", id, {{"allDay", true}, {"start", "2026-03-04"}, {"end", "2026-03-06"}}));
  json e = events("2026-03-02", 7, "UTC")[0];
  EXPECT_EQ(e["allDay"], true);
  EXPECT_EQ(e["startWall"], "2026-03-04");
  EXPECT_EQ(e["endWall"], "2026-03-06");
  EXPECT_FALSE(e.contains("startUtc"));
  ok(svc_.update("u1", id,
                 {{"allDay", false},
                  {"start", "2026-03-05T08:00"},
                  {"end", "2026-03-05T09:00"},
                  {"tz", "Asia/Tokyo"}}));
  e = events("2026-03-02", 7, "UTC")[0];
  EXPECT_EQ(e["allDay"], false);
  EXPECT_EQ(e["startTz"], "Asia/Tokyo");
  EXPECT_EQ(e["endTz"], "Asia/Tokyo");
  // 08:00 in Tokyo is nine hours ahead of UTC and so falls on the evening before.
  EXPECT_EQ(e["startUtc"], "2026-03-04T23:00:00Z");
  // Switching to all day without dates is refused with a sentence.
  auto r = svc_.update("u1", id, {{"allDay", true}});
  // A timed start cannot stand in for a date, so the flag alone is not enough.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().status, 400);
}

// New York's clocks jump from 02:00 to 03:00 that day. 02:30 is read with the offset before the
// jump, UTC-5, giving 07:30Z, which is 03:30 by the new time. The end, 03:30, is the same instant,
// and the event is still accepted and listed.
TEST_F(EventsService, WallInTheSpringGapMovesForward) {
  create(timed("cal1", "Early", "2026-03-08T02:30", "2026-03-08T03:30", "America/New_York"));
  const json e = events("2026-03-08", 1, "America/New_York")[0];
  EXPECT_EQ(e["startUtc"], "2026-03-08T07:30:00Z");
  // The stored wall is the one that exists, not the one sent, so that wall and instant agree.
  EXPECT_EQ(e["startWall"], "2026-03-08T03:30:00");
}

// The listing is written as text; it must read exactly as the JSON library
// prints the same values (keys sorted, its escapes and number forms).
void expect_library_form(EventService& svc, const char* start, const char* days, const char* tz) {
  const std::string text = *svc.list_text("u1", start, days, tz).value();
  // Parsing and printing again gives the library's own form of the same values, so any difference
  // lies in how the listing's text was written.
  EXPECT_EQ(text, json::parse(text).dump(-1, ' ', false, json::error_handler_t::replace));
}

// Covers how optional form fields are stored, and that sending null for one clears it, while
// leaving it out of an update keeps it.
TEST_F(EventsService, FormFieldsAreStoredAndCleared) {
  json body = timed("cal1", "  ", "2026-03-02T09:00", "2026-03-02T10:00", "UTC");
  body["description"] = "Agenda";
  body["location"] = "Tokyo Station";
  body["place"] = {
      {"placeId", "pl_tokyo"}, {"name", "Tokyo Station"}, {"lat", 35.68}, {"lng", 139.76}};
  body["conferencing"] = "meet";
  const std::string id = create(body);
  json e = events("2026-03-02", 1, "UTC")[0];
  // A title of blanks counts as empty and gets this text instead.
  EXPECT_EQ(e["title"], "(no title)");
  EXPECT_EQ(e["description"], "Agenda");
  EXPECT_EQ(e["placeId"], "pl_tokyo");
  EXPECT_EQ(e["placeName"], "Tokyo Station");
  EXPECT_EQ(e["lat"], 35.68);
  const std::string meet = e["meetingUrl"];
  // Only the beginning is compared, because the rest of the link is made by the service. rfind
  // with position 0 is a test for a prefix.
  EXPECT_EQ(meet.rfind("https://meet.google.com/", 0), 0u);
  expect_library_form(svc_, "2026-03-02", "1", "UTC");
  ok(svc_.update("u1", id,
                 {{"description", nullptr},
                  {"location", nullptr},
                  {"place", nullptr},
                  {"conferencing", nullptr},
                  {"busy", false}}));
  e = events("2026-03-02", 1, "UTC")[0];
  for (const char* gone : {"description", "location", "placeId", "meetingUrl"}) {
    // A cleared field disappears from the reply and is not listed as null.
    EXPECT_FALSE(e.contains(gone)) << gone;
  }
  EXPECT_EQ(e["busy"], false);
}

// Goes through windows, create bodies, ids and patches that must be refused. One dump from the
// start is compared at the end, so a write by any of them shows.
TEST_F(EventsService, BadInputIsRefusedAndChangesNothing) {
  json series = timed("cal1", "Series", "2026-03-02T09:00", "2026-03-02T10:00", "UTC");
  series["recurrence"] = {"RRULE:FREQ=DAILY"};
  const std::string sid = create(series);
  const std::string before = dump();

  // Dates that do not exist or have another form, day counts that are zero, negative, too large or
  // no number, and zones unknown to the time zone database.
  struct ListCase {
    const char* start;
    const char* days;
    const char* tz;
  } lists[] = {{"2026-02-30", "7", "UTC"},       {"03/02/2026", "7", "UTC"},
               {"2026-03-02", "0", "UTC"},       {"2026-03-02", "abc", "UTC"},
               {"2026-03-02", "-1", "UTC"},      {"2026-03-02", "1000", "UTC"},
               {"2026-03-02", "7", "Mars/Base"}, {"2026-03-02", "7", "../../etc/passwd"},
               {"2026-03-02", "7", ""}};
  for (const auto& c : lists) {
    auto r = svc_.list("u1", c.start, c.days, c.tz);
    ASSERT_FALSE(r.ok()) << c.start << " " << c.days << " " << c.tz;
    EXPECT_EQ(r.error().status, 400);
    EXPECT_FALSE(r.error().error.empty());
  }

  const json good = timed("cal1", "Ok", "2026-03-02T09:00", "2026-03-02T10:00", "UTC");
  // Spoils a single field of an otherwise good body, so a refusal can be put down to that field.
  auto with = [&](const char* key, json value) {
    json b = good;
    b[key] = std::move(value);
    return b;
  };
  // Besides wrong types, this has bodies that are not objects, an end before the start, an all-day
  // event whose exclusive end equals its start and so covers no day, and an event with no times.
  const json creates[] = {
      json::array(),
      json("text"),
      with("title", 5),
      with("title", std::string(10000, 'x')),
      with("allDay", "yes"),
      with("busy", "no"),
      with("start", 20260302),
      with("start", "2026-03-02 09:00"),
      with("end", "2026-03-02T08:00"),
      with("tz", "Mars/Base"),
      with("tz", "Europe/London'; DROP TABLE events;--"),
      with("calendarId", 7),
      with("calendarId", "cal1' OR '1'='1"),
      with("calendarId", "../cal1"),
      with("attendees", "bo@example.com"),
      with("attendees", json::array({1, 2})),
      with("place", {{"placeId", "p"}, {"lat", "north"}, {"lng", 1}}),
      with("conferencing", "zoom"),
      with("recurrence", json::array({"RRULE:FREQ=SECONDLY"})),
      with("recurrence", "RRULE:FREQ=DAILY"),
      json{{"calendarId", "cal1"},
           {"title", "All day"},
           {"allDay", true},
           {"start", "2026-03-05"},
           {"end", "2026-03-05"}},
      json{{"calendarId", "cal1"}, {"title", "No times"}, {"allDay", false}, {"tz", "UTC"}},
  };
  for (const json& body : creates) {
    auto r = svc_.create("u1", body);
    ASSERT_FALSE(r.ok()) << body.dump().substr(0, 200);
    // The status is given as a range because the reasons differ: a malformed field is a 400, an
    // unknown calendar a 404.
    EXPECT_GE(r.error().status, 400);
    EXPECT_LT(r.error().status, 500);
    EXPECT_FALSE(r.error().error.empty());
  }
  auto long_title = svc_.create("u1", with("title", std::string(10000, 'x')));
  EXPECT_EQ(long_title.error().status, 400);

  // Strings, not pointers: the ids built from `sid` are temporaries.
  for (const std::string& id : std::vector<std::string>{
           "'; DROP TABLE events;--", "../../etc/passwd", "ev%2F..", "", "x' OR '1'='1", "unknown",
           "evnothing_20260302T090000Z", sid + "_2026", sid + "_20260302T090000Z/.."}) {
    // Three kinds of write look up the id in the same way. A known series id with a cut or
    // lengthened occurrence part must count as unknown too, not be read as the series or as a
    // nearby occurrence.
    EXPECT_EQ(svc_.update("u1", id, {{"title", "x"}}).error().status, 404) << id;
    EXPECT_EQ(svc_.remove("u1", id).error().status, 404) << id;
    EXPECT_EQ(svc_.rsvp("u1", id, {{"response", "accepted"}}).error().status, 404) << id;
  }
  // A real occurrence, so the patches below are refused for their content and not for the id.
  const std::string occ = sid + "_20260303T090000Z";
  for (const json& patch :
       {json{{"title", 1}}, json{{"start", "2026-03-03T25:00"}}, json{{"tz", "Nowhere/City"}},
        json{{"calendarId", "cal2"}}, json{{"allDay", true}}, json("x")}) {
    auto r = svc_.update("u1", occ, patch);
    ASSERT_FALSE(r.ok()) << patch.dump();
    // cal2 is a calendar the user may write to, so that patch is refused because one occurrence
    // cannot leave its series' calendar.
    EXPECT_EQ(r.error().status, 400) << patch.dump();
  }
  // The request is well formed but the event is an ordinary one, which has its own error code; the
  // next line sends a text where a boolean belongs.
  EXPECT_EQ(svc_.auto_decline("u1", occ, {{"autoDecline", true}}).error().error,
            "not_out_of_office");
  EXPECT_EQ(svc_.auto_decline("u1", occ, {{"autoDecline", "on"}}).error().status, 400);
  EXPECT_EQ(dump(), before);
}

// A listing has to expand rules each time, so costly ones are stopped at the write. The first two
// rules give 24 * 60 = 1440 and 24 * 2 = 48 occurrences a day; the last two name 31 April and 30
// February, days a search would never find.
TEST_F(EventsService, RulesTooHeavyToListAreRefusedWhenWritten) {
  std::string hours, minutes;
  // Builds "0,1,...,23"; the next line does the same up to 59.
  for (int h = 0; h < 24; ++h) hours += (h ? "," : "") + std::to_string(h);
  for (int m = 0; m < 60; ++m) minutes += (m ? "," : "") + std::to_string(m);
  const std::string before = dump();
  for (const std::string& rule : {"RRULE:FREQ=DAILY;BYHOUR=" + hours + ";BYMINUTE=" + minutes,
                                  "RRULE:FREQ=DAILY;BYHOUR=" + hours + ";BYMINUTE=0,30",
                                  std::string("RRULE:FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=4"),
                                  std::string("RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30")}) {
    // A minute long, so even the occurrences of the densest rule do not overlap.
    json body = timed("cal1", "Heavy", "2026-03-02T09:00", "2026-03-02T09:01", "Europe/London");
    body["recurrence"] = json::array({rule});
    auto r = svc_.create("u1", body);
    ASSERT_FALSE(r.ok()) << rule;
    EXPECT_EQ(r.error().status, 400);
    // The message must point to the repeat setting, as other fields could also give a 400.
    EXPECT_NE(r.error().error.find("repeat"), std::string::npos) << r.error().error;
  }
  // Refusal happens before anything is stored, the series row included.
  EXPECT_EQ(dump(), before);
  // Dense but affordable, and sparse but real, rules are kept.
  for (const char* rule :
       {"RRULE:FREQ=DAILY;BYHOUR=9,13,17", "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29"}) {
    // Three times a day and once in four years mark the two sides of what is still accepted.
    json body = timed("cal1", "Fine", "2026-03-02T09:00", "2026-03-02T09:30", "Europe/London");
    body["recurrence"] = json::array({rule});
    EXPECT_TRUE(svc_.create("u1", body).ok()) << rule;
  }
}

// Checks by count that a rule found to give nothing more is remembered, as each later window would
// otherwise search it to the end again.
TEST_F(EventsService, StoredRulesThatNeverRepeatCostOneWalk) {
  // Rules refused today but written before that check existed, as a copy of an
  // old database has them, next to a rule that ended long ago.
  const char* rules[] = {"FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=4",
                         "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30",
                         "FREQ=WEEKLY;UNTIL=20250105T000000Z"};
  int n = 0;
  for (const char* rule : rules) {
    const std::string id = "evold" + std::to_string(n++);
    // Inserted directly because create() refuses such rules. The span reaches far into the future,
    // so a window query selects these rows and only the rule can tell that nothing is there.
    db_.exec(
        "INSERT INTO events (id, calendar_id, ical_uid, title, all_day, start_wall, end_wall, "
        "start_tz, end_tz, start_utc, end_utc, status, busy, updated_at, span_start, "
        "span_end, rrule, long_span) VALUES ('" +
        id + "', 'cal1', '" + id +
        "@x', 'Old', 0, '2025-01-01T09:00:00', '2025-01-01T10:00:00', 'UTC', 'UTC', "
        "'2025-01-01T09:00:00Z', '2025-01-01T10:00:00Z', 'confirmed', 1, '', 1735722000, "
        "253402300799, '" +
        rule + "', 1)");
  }
  create(timed("cal1", "Real", "2026-03-02T09:00", "2026-03-02T10:00", "UTC"));
  // This first listing has to walk the rules, and it shows only the ordinary event.
  EXPECT_EQ(events("2026-03-02", 7, "UTC").size(), 1u);
  const std::size_t spared = svc_.spared_walks();
  // Later windows skip all three rules without walking them again.
  EXPECT_EQ(events("2026-03-09", 7, "UTC").size(), 0u);
  EXPECT_EQ(events("2026-04-27", 7, "Europe/London").size(), 0u);
  // Two later windows with three rules each: six more walks spared than after the first listing.
  EXPECT_EQ(svc_.spared_walks(), spared + 2 * std::size(rules));
}

// The budget limits memory but must not affect the answers, so each listing is checked for content
// as well as for size.
TEST_F(EventsService, KeptListingsStayWithinTheirByteBudget) {
  constexpr std::size_t kBudget = 16 * 1024;
  // A second service on the same database with a budget of 16 * 1024 = 16384 bytes. The events are
  // written through svc_, so it also has to notice writes that another service made.
  EventService small(
      db_, [this] { return now_; }, kBudget);
  // One event on each day up to the 28th gives 28 different windows to keep.
  for (int d = 1; d <= 28; ++d) {
    char start[32];
    std::snprintf(start, sizeof start, "2026-03-%02dT09:00", d);
    char end[32];
    std::snprintf(end, sizeof end, "2026-03-%02dT10:00", d);
    create(timed("cal1", "Daily stand-up with a long enough title", start, end, "UTC"));
  }
  // The second round asks for the first days again, whose answers may have been dropped by then
  // and must come out the same.
  for (int round = 0; round < 2; ++round) {
    for (int d = 1; d <= 28; ++d) {
      char day[16];
      std::snprintf(day, sizeof day, "2026-03-%02d", d);
      auto listed = small.list("u1", day, "1", "UTC");
      ASSERT_TRUE(listed.ok());
      ASSERT_EQ(listed.value()["events"].size(), 1u) << day;
      // Checked after each listing, since going over the budget for a while would not show at the
      // end.
      EXPECT_LE(small.cached_bytes(), kBudget);
    }
  }
  EXPECT_GT(small.cached_bytes(), kBudget / 2);  // it does keep answers
  // A write empties it: nothing kept is out of date.
  create(timed("cal1", "Late", "2026-03-01T20:00", "2026-03-01T21:00", "UTC"));
  // The event at 09:00 from the loop and the new one at 20:00.
  EXPECT_EQ(small.list("u1", "2026-03-01", "1", "UTC").value()["events"].size(), 2u);
}

// Stored instants have a four-digit year, so the limit applies to the UTC instant and not to the
// wall. 22:00 in New York on the last day is 03:00Z in the year 10000, while 10:00 is 15:00Z on
// the same day. In Tokyo, 05:00 on the first day falls before the year 0000 in UTC.
TEST_F(EventsService, InstantsOutsideTheYears0000To9999AreRefused) {
  struct Case {
    const char *start, *end, *tz;
    bool ok;
  } cases[] = {
      {"9999-12-31T22:00", "9999-12-31T23:00", "America/New_York", false},
      {"9999-12-31T10:00", "9999-12-31T11:00", "America/New_York", true},
      {"0000-01-01T05:00", "0000-01-01T06:00", "Asia/Tokyo", false},
      {"0000-01-01T10:00", "0000-01-01T11:00", "Asia/Tokyo", true},
  };
  for (const auto& c : cases) {
    auto r = svc_.create("u1", timed("cal1", "Edge", c.start, c.end, c.tz));
    EXPECT_EQ(r.ok(), c.ok) << c.start << " " << c.tz;
    if (!r.ok()) {
      EXPECT_EQ(r.error().status, 400);
    }
  }
  // A series the rule engine cannot expand that far is refused, not stored unseen.
  json body = timed("cal1", "Yearly", "9998-06-01T09:00", "9998-06-01T10:00", "UTC");
  body["recurrence"] = json::array({"RRULE:FREQ=YEARLY"});
  EXPECT_FALSE(svc_.create("u1", body).ok());
  // Windows reaching into the year 10000 list what lies before it (this and the
  // New York event above).
  ASSERT_TRUE(
      svc_.create("u1", timed("cal1", "Last", "9999-12-31T10:00", "9999-12-31T11:00", "UTC")).ok());
  // Kiritimati is 14 hours ahead, so 10:00Z and 15:00Z on 31 December are 00:00 and 05:00 on 1
  // January 10000 there. Both events appear only if the window is not cut off at the local year's
  // end.
  EXPECT_EQ(events("9999-12-01", 62, "Pacific/Kiritimati").size(), 2U);
}

// Switching off stores a mode of its own instead of clearing the field, so the listing still has
// the key afterwards.
TEST_F(EventsService, AutoDeclineOnOutOfOfficeBlocks) {
  db_.exec(
      "INSERT INTO events (id, calendar_id, ical_uid, title, all_day, start_wall, end_wall, "
      "start_tz, end_tz, start_utc, end_utc, status, busy, event_type, updated_at, span_start, "
      "span_end) VALUES ('evooo', 'cal1', 'evooo@x', 'Away', 0, "
      "'2026-03-02T09:00:00', '2026-03-02T17:00:00', 'UTC', 'UTC', '2026-03-02T09:00:00Z', "
      "'2026-03-02T17:00:00Z', 'confirmed', 1, 'outOfOffice', '', 1772442000, 1772470800)");
  ok(svc_.auto_decline("u1", "evooo", {{"autoDecline", true}}));
  EXPECT_EQ(events("2026-03-02", 1, "UTC")[0]["autoDeclineMode"],
            "declineOnlyNewConflictingInvitations");
  ok(svc_.auto_decline("u1", "evooo", {{"autoDecline", false}}));
  EXPECT_EQ(events("2026-03-02", 1, "UTC")[0]["autoDeclineMode"], "declineNone");
}

// The invitations come from cal1 and the absence lies in cal2, the invited account's calendar. Of
// the two meetings, 10:00 to 11:00 falls inside the absence from 09:00 to 17:00, and 18:00 to
// 19:00 does not.
TEST_F(EventsService, AutoDeclineAnswersOverlappingInvitations) {
  json invite = timed("cal1", "Clash", "2026-03-02T10:00", "2026-03-02T11:00", "UTC");
  invite["attendees"] = {"ana.work@example.com"};
  create(invite);
  json later = timed("cal1", "After", "2026-03-02T18:00", "2026-03-02T19:00", "UTC");
  later["attendees"] = {"ana.work@example.com"};
  create(later);
  db_.exec(
      "INSERT INTO events (id, calendar_id, ical_uid, title, all_day, start_wall, end_wall, "
      "start_tz, end_tz, start_utc, end_utc, status, busy, event_type, updated_at, span_start, "
      "span_end) VALUES ('evaway', 'cal2', 'evaway@x', 'Away', 0, "
      "'2026-03-02T09:00:00', '2026-03-02T17:00:00', 'UTC', 'UTC', '2026-03-02T09:00:00Z', "
      "'2026-03-02T17:00:00Z', 'confirmed', 1, 'outOfOffice', '', 1772442000, 1772470800)");
  ok(svc_.auto_decline("u1", "evaway", {{"autoDecline", true}}));
  std::map<std::string, std::string> answers;
  for (const auto& e : events("2026-03-02", 1, "UTC")) {
    // Looks at the guest's copies. The absence itself has no guests and so no responseStatus,
    // which the contains() test allows for.
    if (e["calendarId"] == "cal2" && e.contains("responseStatus")) {
      answers[e["title"].get<std::string>()] = e["responseStatus"].get<std::string>();
    }
  }
  EXPECT_EQ(answers["Clash"], "declined");
  EXPECT_EQ(answers["After"], "needsAction");
}

// The absence runs from 09:00 on 3 March to 12:00 on 4 March, so of five daily meetings at 10:00
// it meets those of the 3rd and 4th. Each is answered by itself; the series as a whole stays
// unanswered.
TEST_F(EventsService, AutoDeclineAnswersOverlappingOccurrencesOfRepeatingInvitations) {
  json invite = timed("cal1", "Daily sync", "2026-03-02T10:00", "2026-03-02T11:00", "UTC");
  invite["attendees"] = {"ana.work@example.com"};
  invite["recurrence"] = {"RRULE:FREQ=DAILY;COUNT=5"};
  create(invite);
  db_.exec(
      "INSERT INTO events (id, calendar_id, ical_uid, title, all_day, start_wall, end_wall, "
      "start_tz, end_tz, start_utc, end_utc, status, busy, event_type, updated_at, span_start, "
      "span_end) VALUES ('evaway', 'cal2', 'evaway@x', 'Away', 0, "
      "'2026-03-03T09:00:00', '2026-03-04T12:00:00', 'UTC', 'UTC', '2026-03-03T09:00:00Z', "
      "'2026-03-04T12:00:00Z', 'confirmed', 1, 'outOfOffice', '', 1772528400, 1772625600)");
  ok(svc_.auto_decline("u1", "evaway", {{"autoDecline", true}}));
  // The same answers seen from both sides, by day: the status in the guest's own copy, and that
  // guest's entry in the organizer's guest list.
  std::map<std::string, std::string> guest_copy, organizer_view;
  for (const auto& e : events("2026-03-02", 5, "UTC")) {
    if (e["title"] != "Daily sync") continue;
    // The first ten characters of the instant are its date, which suffices as all times here are
    // in UTC.
    const std::string day = e["startUtc"].get<std::string>().substr(0, 10);
    if (e["calendarId"] == "cal2") guest_copy[day] = e["responseStatus"];
    if (e["calendarId"] == "cal1") {
      for (const auto& a : e["attendees"]) {
        if (a["email"] == "ana.work@example.com") organizer_view[day] = a["status"];
      }
    }
  }
  const std::map<std::string, std::string> expected = {{"2026-03-02", "needsAction"},
                                                       {"2026-03-03", "declined"},
                                                       {"2026-03-04", "declined"},
                                                       {"2026-03-05", "needsAction"},
                                                       {"2026-03-06", "needsAction"}};
  EXPECT_EQ(guest_copy, expected);
  // Both sides must agree, as answers are stored for the meeting and not for one copy.
  EXPECT_EQ(organizer_view, expected);
}

// Even removing the organizer's copy leaves the guest's copy in place.
TEST_F(EventsService, DeletingOneCopyKeepsTheOthers) {
  json body = timed("cal1", "Standup", "2026-03-02T09:00", "2026-03-02T09:15", "UTC");
  body["attendees"] = {"ana.work@example.com"};
  const std::string id = create(body);
  ASSERT_TRUE(svc_.remove("u1", id).ok());
  const json left = events("2026-03-02", 1, "UTC");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["calendarId"], "cal2");
  // The organizer and the guest: the list belongs to the meeting and must outlive the copy that
  // was deleted.
  EXPECT_EQ(left[0]["attendees"].size(), 2u);
  EXPECT_EQ(svc_.remove("u1", id).error().status, 404);
}

// Changes travel one way. The organizer's title, place and time reach the other copies, while a
// guest's edit stays in the guest's own calendar.
TEST_F(EventsService, TheOrganizersChangesReachTheOtherCopiesAndAGuestsDoNot) {
  json body = timed("cal1", "Standup", "2026-03-02T09:00", "2026-03-02T09:15", "UTC");
  body["attendees"] = {"ana.work@example.com"};
  const std::string mine = create(body);
  std::string copy;
  for (const auto& e : events("2026-03-02", 1, "UTC")) {
    // Each copy has an id of its own, which is needed below to follow it and to edit it.
    if (e["calendarId"] == "cal2") copy = e["id"];
  }
  ASSERT_FALSE(copy.empty());

  ok(svc_.update("u1", mine,
                 {{"title", "Standup (moved)"},
                  {"busy", false},
                  {"location", "Room 2"},
                  {"start", "2026-03-03T10:00:00"},
                  {"end", "2026-03-03T10:30:00"},
                  {"tz", "Europe/Berlin"},
                  {"allDay", false}}));
  // 10:00 in Berlin is 09:00Z, so the meeting is now on 3 March in a UTC window as well.
  auto moved = by_id(events("2026-03-03", 1, "UTC"));
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[copy]["title"], "Standup (moved)");
  EXPECT_EQ(moved[copy]["location"], "Room 2");
  EXPECT_EQ(moved[copy]["startUtc"], moved[mine]["startUtc"]);
  EXPECT_EQ(moved[copy]["endUtc"], moved[mine]["endUtc"]);
  EXPECT_EQ(moved[copy]["busy"], true);  // each copy keeps its own busy flag

  ok(svc_.update("u1", copy, {{"title", "My note on it"}}));
  auto after = by_id(events("2026-03-03", 1, "UTC"));
  // The organizer's copy must still have its title after the guest has renamed theirs.
  EXPECT_EQ(after[mine]["title"], "Standup (moved)");
  EXPECT_EQ(after[copy]["title"], "My note on it");
}

// A copy is also made when an account is added by a later update, not just at creation.
TEST_F(EventsService, InvitingAnotherAccountLaterGivesItOneCopy) {
  const std::string mine =
      create(timed("cal1", "Review", "2026-03-02T09:00", "2026-03-02T10:00", "UTC"));
  ASSERT_EQ(events("2026-03-02", 1, "UTC").size(), 1u);
  ok(svc_.update("u1", mine, {{"attendees", {"ana.work@example.com", "lee@example.com"}}}));
  auto both = by_id(events("2026-03-02", 1, "UTC"));
  ASSERT_EQ(both.size(), 2u);
  for (const auto& [id, e] : both) {
    if (id == mine) continue;
    EXPECT_EQ(e["calendarId"], "cal2");
    EXPECT_EQ(e["responseStatus"], "needsAction");
    // The organizer, ana.work and lee.
    EXPECT_EQ(e["attendees"].size(), 3u);
  }
  // Saving the guest list again does not invite the account twice.
  ok(svc_.update("u1", mine, {{"attendees", {"ana.work@example.com"}}}));
  EXPECT_EQ(events("2026-03-02", 1, "UTC").size(), 2u);
}

// A change to one day has to be recorded for the series in each calendar, or the guest would still
// see the old time on that day.
TEST_F(EventsService, TheOrganizerMovingOneOccurrenceMovesItInEveryCopy) {
  json body = timed("cal1", "Standup", "2026-03-02T09:00", "2026-03-02T09:15", "UTC");
  body["attendees"] = {"ana.work@example.com"};
  body["recurrence"] = {"RRULE:FREQ=DAILY;COUNT=5"};
  create(body);
  // The occurrence is picked from cal1 because only the organizer's change spreads.
  std::string mine_occ;
  for (const auto& e : events("2026-03-03", 1, "UTC")) {
    if (e["calendarId"] == "cal1") mine_occ = e["id"];
  }
  ok(svc_.update("u1", mine_occ,
                 {{"start", "2026-03-03T15:00:00"},
                  {"end", "2026-03-03T15:15:00"},
                  {"tz", "UTC"},
                  {"allDay", false}}));
  const json day = events("2026-03-03", 1, "UTC");
  ASSERT_EQ(day.size(), 2u);
  for (const auto& e : day) EXPECT_EQ(e["startUtc"], "2026-03-03T15:00:00Z") << e["calendarId"];
  // The next day keeps the rule's time in both copies.
  for (const auto& e : events("2026-03-04", 1, "UTC")) {
    EXPECT_EQ(e["startUtc"], "2026-03-04T09:00:00Z") << e["calendarId"];
  }
}

// Seeds the demo data and looks for the kinds of event the views need: two zones in one event, a
// long guest list, overlaps, an all-day event, focus time, and series with moved and deleted
// occurrences.
TEST_F(EventsService, DemoFixtureCoversTheViews) {
  // Wednesday noon. The clock must be set before seeding, as the checks below expect the data
  // around this week.
  now_ = date::sys_days{date::year{2026} / 3 / 4} + std::chrono::hours(12);
  // The fixture has fewer calendars than the demo has roles, so the team and family roles share
  // one and the colleague and holiday roles another.
  DemoCalendars cals;
  cals.primary = "cal1";
  cals.primary_email = "ana@example.com";
  cals.second = "cal2";
  cals.second_email = "ana.work@example.com";
  cals.team = "team";
  cals.colleague = "colleague";
  cals.holidays = "colleague";
  cals.family = "team";
  svc_.seed_demo("u1", cals);
  const json week = events("2026-03-02", 7, "Europe/London");
  // A title that occurs several times in the week keeps the last one listed, so this suits events
  // that appear once or whose days are alike.
  std::map<std::string, json> by_title;
  for (const auto& e : week) by_title[e["title"].get<std::string>()] = e;
  const json& flight = by_title["Flight NH 110 Tokyo → New York"];
  EXPECT_EQ(flight["startTz"], "Asia/Tokyo");
  EXPECT_EQ(flight["endTz"], "America/New_York");
  EXPECT_EQ(by_title["Quarterly business review"]["responseStatus"], "needsAction");
  EXPECT_GE(by_title["Quarterly business review"]["attendees"].size(), 10u);
  EXPECT_EQ(by_title["Standup"]["startUtc"], by_title["Standup – Team A"]["startUtc"]);
  EXPECT_EQ(by_title["Weekly planning"]["startWall"], "2026-03-03T11:00:00");  // moved
  EXPECT_EQ(by_title["Team offsite"]["allDay"], true);
  EXPECT_EQ(by_title["Deep work"]["eventType"], "focusTime");
  // The seeded titles contain an arrow and a dash outside ASCII, so this also covers how the
  // listing writes such characters.
  expect_library_form(svc_, "2026-03-02", "7", "Europe/London");
  // Next week's planning occurrence was deleted; the one after is there, an hour
  // earlier in UTC than in winter.
  int planning = 0;
  for (const auto& e : events("2026-03-09", 7, "Europe/London")) {
    // The comparison adds 1 for each match, so the sum is the number of occurrences.
    planning += e["title"] == "Weekly planning";
  }
  EXPECT_EQ(planning, 0);
  for (const auto& e : events("2026-03-16", 7, "Europe/London")) {
    if (e["title"] == "Weekly planning") {
      // 09:30 in New York is 13:30Z in summer time, which has begun there by 16 March, and 14:30Z
      // in winter. The September and December weeks below check the same wall on either side of
      // the autumn change.
      EXPECT_EQ(e["startUtc"], "2026-03-16T13:30:00Z");
    }
  }
  for (const auto& e : events("2025-09-01", 7, "Europe/London")) {
    if (e["title"] == "Weekly planning") {
      EXPECT_EQ(e["startUtc"], "2025-09-01T13:30:00Z");
    }
  }
  for (const auto& e : events("2025-12-01", 7, "Europe/London")) {
    if (e["title"] == "Weekly planning") {
      EXPECT_EQ(e["startUtc"], "2025-12-01T14:30:00Z");
    }
  }
  // The fifth-Tuesday retro: March 2026 has five Tuesdays (the 31st).
  bool retro = false;
  for (const auto& e : events("2026-03-30", 7, "Europe/London")) {
    // The week of 30 March holds the fifth Tuesday; the start wall is compared too, so a retro on
    // another day would not count.
    retro |= e["title"] == "Fifth-Tuesday retro" && e["startWall"] == "2026-03-31T16:00:00";
  }
  EXPECT_TRUE(retro);
}

}  // namespace
}  // namespace ferrowin::cloud::events
