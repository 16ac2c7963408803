// Window answers kept across commits: a commit that changed what an answer
// shows must never let the old answer out again, whoever made it; one that did
// not leaves the answer kept. A second service without a cache on the same
// database is the truth each kept answer is held against.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "events/event_service.hpp"
#include "events/event_store.hpp"
#include "events/event_trash.hpp"
#include "events/schema.hpp"
#include "events/tests/core_tables.hpp"

namespace ferrowin::cloud::events {
namespace {

using nlohmann::json;

// Two users with one account and one owned calendar each, so that a write in cal2 concerns only u2
// unless the event shares its guests with one in cal1.
constexpr const char* kCoreRows = R"sql(
INSERT INTO users VALUES ('u1', '2026-01-01T00:00:00Z'), ('u2', '2026-01-01T00:00:00Z');
INSERT INTO accounts (id, user_id, email, is_primary) VALUES
  ('acc1', 'u1', 'ana@example.com', 1), ('acc2', 'u2', 'bo@example.com', 1);
INSERT INTO calendars (id, account_id, summary, color, access_role, is_primary) VALUES
  ('cal1', 'acc1', 'Ana', '#3366ff', 'owner', 1),
  ('cal2', 'acc2', 'Bo', '#ff6633', 'owner', 1);
)sql";

// Both services read the same connection and clock. They differ in the last constructor argument,
// the byte budget for kept answers: kept_ has the default, fresh_ has 0 and so works out each
// answer anew.
class KeptAnswers : public ::testing::Test {
 protected:
  // The order of the statements matters: the rows need the core tables, and schema_v41 alters the
  // events table that schema_v1 creates. The clock lambdas read now_ at each call, so setting it
  // last still reaches both services.
  KeptAnswers()
      : path_(temp_path()),
        db_(path_.string()),
        kept_(db_, [this] { return now_; }),
        fresh_(
            db_, [this] { return now_; }, 0) {
    db_.exec(test::kCoreTables);
    db_.exec(kCoreRows);
    db_.exec(schema_v1());
    db_.exec(schema_v41());
    db_.exec(trash_schema());
    now_ = date::sys_days{date::year{2026} / 3 / 1};
  }
  // SQLite may leave "-wal" and "-shm" files beside the database. The error_code overload of
  // remove keeps a missing one from throwing out of a destructor.
  ~KeptAnswers() override {
    std::error_code ignored;
    for (const char* end : {"", "-wal", "-shm"}) {
      std::filesystem::remove(path_.string() + end, ignored);
    }
  }

  // Two random numbers in the name keep test processes that run at the same time from opening each
  // other's database.
  static std::filesystem::path temp_path() {
    std::random_device rd;
    return std::filesystem::temp_directory_path() /
           ("ferrowin-kept-" + std::to_string(rd()) + std::to_string(rd()) + ".sqlite");
  }

  // Asks for Monday 2 to Sunday 8 March. It returns the shared pointer itself, so a test can
  // compare either the text or the identity of the text object.
  std::shared_ptr<const std::string> week(const char* user) {
    auto r = kept_.list_text(user, "2026-03-02", "7", "Europe/London");
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value() : nullptr;
  }
  // The same window from the service that keeps nothing; the arguments must match those in week(),
  // or the two texts could not be compared.
  std::string truth(const char* user) {
    auto r = fresh_.list_text(user, "2026-03-02", "7", "Europe/London");
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r.value() : "";
  }

  // One hour from 10:00 in London, which is also 10:00Z on the early March dates, before summer
  // time begins.
  static json timed(const char* cal, const char* title, const char* day) {
    return {{"calendarId", cal},
            {"title", title},
            {"allDay", false},
            {"busy", true},
            {"start", std::string(day) + "T10:00"},
            {"end", std::string(day) + "T11:00"},
            {"tz", "Europe/London"}};
  }
  // Writes go through kept_, the service whose answers are under test. A refused write fails the
  // test and yields an empty id.
  std::string create(const char* user, const json& body) {
    auto r = kept_.create(user, body);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().error);
    return r.ok() ? r.value().value("id", "") : "";
  }

  // Members are built in this order: the database opens path_, and the services are built on db_
  // and read now_.
  std::filesystem::path path_;
  store::Database db_;
  std::chrono::system_clock::time_point now_;
  EventService kept_;
  EventService fresh_;
};

// The cases run in order on one database and each leaves its change behind, so a new case must
// still alter the week as the earlier ones left it.
TEST_F(KeptAnswers, EveryChangeToWhatAnAnswerShowsReachesIt) {
  // A meeting Ana organises with Bo as a guest, and Bo's copy of it (same
  // iCalendar uid) in Bo's own calendar, as a synced invitation arrives.
  json meeting = timed("cal1", "Planning", "2026-03-03");
  // The braces make a JSON array holding one string, which is the form a guest list takes.
  meeting["attendees"] = {"bo@example.com"};
  const std::string ana_meeting = create("u1", meeting);
  // Only the id and calendar are replaced. Guest rows are keyed by iCalendar uid, so both copies
  // show one guest list.
  auto copy = load_event(db_, ana_meeting);
  ASSERT_TRUE(copy);
  copy->id = "bocopy";
  copy->calendar_id = "cal2";
  insert_event(db_, *copy);
  const std::string bo_own = create("u2", timed("cal2", "Gym", "2026-03-04"));
  const std::string haircut = create("u1", timed("cal1", "Haircut", "2026-03-05"));

  struct Case {
    const char* what;
    const char* reader;  // whose kept answer must follow
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"the owner adds an event", "u1",
       [&] { create("u1", timed("cal1", "Dentist", "2026-03-05")); }},
      {"the owner renames one", "u1",
       [&] {
         ASSERT_TRUE(kept_.update("u1", ana_meeting, {{"title", "Plans"}}).ok());
       }},
      {"a guest in another user's calendar answers the shared meeting", "u1",
       [&] {
         // The answer is stored under the meeting's uid, so a write made by u2 on an event in cal2
         // changes what u1's week shows.
         ASSERT_TRUE(kept_.rsvp("u2", "bocopy", {{"response", "accepted"}}).ok());
       }},
      {"the organizer changes the guest list the other user's copy shows", "u2",
       [&] {
         // The reverse direction: u1 writes, and the guest list in u2's week changes.
         ASSERT_TRUE(
             kept_.update("u1", ana_meeting, {{"attendees", {"bo@example.com", "cy@example.com"}}})
                 .ok());
       }},
      {"the other user deletes an event", "u2",
       [&] { ASSERT_TRUE(kept_.remove("u2", bo_own).ok()); }},
      {"the owner moves an event from a later week into this one", "u1",
       [&] {
         // The event starts on 17 March, outside the week, so only its new place, 6 March 14:00Z,
         // tells that this week is affected.
         const std::string later = create("u1", timed("cal1", "Later", "2026-03-17"));
         ASSERT_TRUE(kept_
                         .update("u1", later,
                                 {{"allDay", false},
                                  {"start", "2026-03-06T09:00"},
                                  {"end", "2026-03-06T09:30"},
                                  {"tz", "America/New_York"}})
                         .ok());
       }},
      {"the owner moves an event out of this week", "u1",
       [&] {
         // Here the new place in April lies outside and only the old one, 5 March, tells that the
         // week has changed.
         ASSERT_TRUE(kept_
                         .update("u1", haircut,
                                 {{"allDay", false},
                                  {"start", "2026-04-07T10:00"},
                                  {"end", "2026-04-07T11:00"},
                                  {"tz", "Europe/London"}})
                         .ok());
       }},
      {"a weekly series that began weeks before", "u1",
       [&] {
         // Tuesday 6 January plus eight weeks is 3 March. The first start lies far before the
         // window, so a test on the start alone would miss it.
         json series = timed("cal1", "Standup", "2026-01-06");
         series["recurrence"] = {"RRULE:FREQ=WEEKLY"};
         create("u1", series);
       }},
      {"an all-day event on the window's last day", "u1",
       [&] {
         // All-day ends are exclusive, so this covers 8 March only.
         create("u1", {{"calendarId", "cal1"},
                       {"title", "Away"},
                       {"allDay", true},
                       {"start", "2026-03-08"},
                       {"end", "2026-03-09"}});
       }},
      {"an event late on the last day in a zone far behind", "u1",
       [&] {
         // Los Angeles is at UTC-7 from that morning on, so 16:30 is 23:30Z: the last half hour of
         // a London window that ends at 00:00Z on 9 March.
         json late = timed("cal1", "Late call", "2026-03-08");
         late["start"] = "2026-03-08T16:30";
         late["end"] = "2026-03-08T17:00";
         late["tz"] = "America/Los_Angeles";
         create("u1", late);
       }},
      {"a change outside the event writes (a calendar's colour)", "u1",
       [&] { db_.exec("UPDATE calendars SET color = '#000000' WHERE id = 'cal1'"); }},
      {"one transaction: a change outside the event writes, then another user's event", "u1",
       [&] {
         // The calendar's name is part of u1's answer, while the event write concerns u2. Judging
         // the commit by its event write alone would let u1's old answer out.
         db_.begin_write();
         db_.exec("UPDATE calendars SET summary = 'Ana A.' WHERE id = 'cal1'");
         create("u2", timed("cal2", "Swim", "2026-03-06"));
         db_.exec("COMMIT");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = *week(c.reader);
    ASSERT_EQ(*week(c.reader), before);  // kept
    c.change();
    const std::string after = truth(c.reader);
    // A change that left the answer as it was would make the next comparison pass without proving
    // anything.
    ASSERT_NE(after, before) << "the change must show in the answer";
    EXPECT_EQ(*week(c.reader), after);
  }
}

TEST_F(KeptAnswers, AnotherUsersEventWriteKeepsTheAnswer) {
  create("u1", timed("cal1", "Dentist", "2026-03-03"));
  // Holding the pointer keeps the text alive, so a recomputed answer cannot reuse its address and
  // pass for the kept one.
  const auto first = week("u1");
  const std::string id = create("u2", timed("cal2", "Gym", "2026-03-03"));
  ASSERT_TRUE(kept_.update("u2", id, {{"title", "Swim"}}).ok());
  ASSERT_TRUE(kept_.remove("u2", id).ok());
  EXPECT_EQ(week("u1"), first);  // the same kept text, not recomputed
  create("u1", timed("cal1", "Lunch", "2026-03-04"));
  EXPECT_NE(*week("u1"), *first);
}

// Widened by a day, the window runs from 1 March 00:00Z to 10 March 00:00Z. Each write below stays
// outside it before and after the change, including the update that moves an event from 10 to 11
// March.
TEST_F(KeptAnswers, WritesToOtherWeeksOfTheSameCalendarKeepTheAnswer) {
  create("u1", timed("cal1", "Dentist", "2026-03-03"));
  const auto first = week("u1");
  // Outside the window as reads widen it (a day each side): the next Tuesday,
  // an all-day event three days after the window, the Thursday before.
  const std::string id = create("u1", timed("cal1", "Gym", "2026-03-10"));
  create("u1", {{"calendarId", "cal1"},
                {"title", "Trip"},
                {"allDay", true},
                {"start", "2026-03-12"},
                {"end", "2026-03-13"}});
  create("u1", timed("cal1", "Review", "2026-02-26"));
  ASSERT_TRUE(kept_.update("u1", id, {{"title", "Swim"}}).ok());
  ASSERT_TRUE(kept_
                  .update("u1", id,
                          {{"allDay", false},
                           {"start", "2026-03-11T08:00"},
                           {"end", "2026-03-11T09:00"},
                           {"tz", "Europe/London"}})
                  .ok());
  ASSERT_TRUE(kept_.remove("u1", id).ok());
  EXPECT_EQ(week("u1"), first);  // the same kept text, not recomputed
  // Identity alone would also hold for a stale text, so the content is compared too.
  EXPECT_EQ(*first, truth("u1"));
}

// The read shares the writer's connection and so sees the uncommitted event. Keeping that answer
// would show the event after the rollback.
TEST_F(KeptAnswers, AnswersReadInsideAWriteAreNeverKept) {
  // Read from a transaction that is then rolled back: the event never existed.
  db_.begin_write();
  create("u1", timed("cal1", "Dentist", "2026-03-03"));
  EXPECT_NE(week("u1")->find("Dentist"), std::string::npos);
  db_.exec("ROLLBACK");
  EXPECT_EQ(week("u1")->find("Dentist"), std::string::npos);
}

}  // namespace
}  // namespace ferrowin::cloud::events
