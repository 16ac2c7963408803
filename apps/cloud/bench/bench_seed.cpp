// Fills a service database with a large calendar for the latency benchmark: the
// bench account gets a realistic week (about twenty events, some all-day, some
// repeating, some with guests) repeated over ten years, and every other account
// in the database shares the rest of the total.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "events/event_store.hpp"

namespace ev = ferrowin::cloud::events;
namespace store = ferrowin::cloud::store;

namespace {

struct Args {
  // The default week starts on a Monday. make_event adds 0 to 4 days to this date, so --week has
  // to name a Monday too if the events are to fall on weekdays.
  std::string db, email, week = "2026-03-02";
  long total = 100000;
};

int usage() {
  std::fprintf(stderr,
               "usage: ferrowin-cloud-bench-seed --db PATH --email BENCH_EMAIL "
               "[--total N] [--week YYYY-MM-DD]\n");
  return 2;
}

ev::EventRow make_event(const std::string& calendar, long n, date::sys_days week,
                        const std::vector<const char*>& zones) {
  // Spread over weeks around the bench week; within a week, weekdays 08:00-18:00.
  const long per_week = 20;
  // Integer division puts n = 0 in the week 260 before the bench week, and n = 5200 to 5219 in the
  // bench week itself: 5200 / 20 - 260 = 0. A total below 5220 leaves that week partly or wholly
  // without single events.
  const long week_index = n / per_week - 260;
  const int slot = static_cast<int>(n % per_week);
  const date::sys_days day = week + date::days{week_index * 7 + slot % 5};
  ev::EventRow r;
  // The id joins n and the calendar id, so the same n can be used once in each calendar without a
  // clash. ical_uid is built from it and stays just as distinct.
  r.id = "evb" + std::to_string(n) + "x" + calendar;
  r.calendar_id = calendar;
  r.ical_uid = r.id + "@bench";
  r.title = "Meeting " + std::to_string(n);
  r.updated_at = "2026-01-01T00:00:00Z";
  if (slot == 19) {
    r.timing =
        ev::resolve_timing(true, ev::format_date(day), ev::format_date(day + date::days{1}), "")
            .value();
    return r;
  }
  // The multiplier scatters the starts: slot 16 gives 592, so 480 + 592 = 1072 minutes, or 17:52.
  // The modulo keeps starts before 18:00, while an end can run past it, here to 18:22.
  const int minutes = 8 * 60 + (slot * 37) % (10 * 60);
  auto wall = [&](int m) {
    return ev::format_wall(ev::LocalSeconds{day.time_since_epoch()} + std::chrono::minutes(m));
  };
  r.timing = ev::resolve_timing(false, wall(minutes), wall(minutes + 30 + 15 * (slot % 4)),
                                zones[static_cast<std::size_t>(slot) % zones.size()])
                 .value();
  if (slot % 4 == 0) r.location = "Room " + std::to_string(slot);
  if (slot % 6 == 0) r.meeting_url = "https://meet.google.com/abc-defg-hij";
  if (slot % 7 == 0) r.description = "Agenda for meeting " + std::to_string(n);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    if (i + 1 >= argc) return usage();
    std::string v = argv[++i];
    if (k == "--db") {
      a.db = v;
    } else if (k == "--email") {
      a.email = v;
    } else if (k == "--total") {
      a.total = std::atol(v.c_str());
    } else if (k == "--week") {
      a.week = v;
    } else {
      return usage();
    }
  }
  auto week = ev::parse_date(a.week);
  // atol gives 0 for text that is not a number, so such a --total is refused here along with zero
  // and negative values.
  if (a.db.empty() || a.email.empty() || !week || a.total <= 0) return usage();
  try {
    store::Database db(a.db);
    std::vector<std::string> bench, others;
    store::Statement cals(db,
                          "SELECT c.id, a.email FROM calendars c JOIN accounts a "
                          "ON a.id = c.account_id WHERE c.is_primary = 1 ORDER BY c.id");
    while (cals.step()) (cals.text(1) == a.email ? bench : others).push_back(cals.text(0));
    if (bench.empty()) {
      std::fprintf(stderr, "no primary calendar for %s\n", a.email.c_str());
      return 1;
    }
    const std::vector<const char*> zones = {"Europe/London", "Europe/London", "America/New_York",
                                            "Asia/Tokyo", "Europe/Berlin"};
    // 10000 events at twenty a week cover 500 weeks, from 260 before the bench week to 239 after
    // it. With no other calendar the bench one takes the whole total.
    const long mine = others.empty() ? a.total : std::min(a.total, 10000L);
    store::Transaction tx(db);
    long written = 0;
    for (long n = 0; n < mine; ++n, ++written) {
      ev::EventRow r = make_event(bench.front(), n, date::sys_days{*week}, zones);
      ev::insert_event(db, r);
      if (n % 5 == 0) {
        ev::replace_guests(db, r.ical_uid, ev::kAllOccurrences,
                           {{a.email, a.email, "accepted", true},
                            {"lee@example.com", "Lee Chen", "needsAction", false},
                            {"kai@example.com", "Kai Sato", "tentative", false}});
      }
    }
    // A few repeating series on the bench calendar.
    for (int s = 0; s < 5; ++s, ++written) {
      // n = 5200 to 5204 starts the series on the first five days of the bench week. The id is
      // replaced before the insert because the single events may already use those numbers.
      ev::EventRow r = make_event(bench.front(), 260 * 20 + s, date::sys_days{*week}, zones);
      r.id = "evbseries" + std::to_string(s);
      r.ical_uid = r.id + "@bench";
      r.rrule = s % 2 ? "FREQ=WEEKLY;BYDAY=MO,WE" : "FREQ=DAILY;INTERVAL=2";
      ev::insert_event(db, r);
    }
    // Calendars take turns, and each steps through n by threes: with two calendars, i = 5 goes to
    // the second one with n = 6. The five series come on top of the bench events, so written can
    // already be above the total, and then nothing is added.
    for (std::size_t i = 0; written < a.total && !others.empty(); ++i, ++written) {
      const std::string& cal = others[i % others.size()];
      ev::insert_event(db, make_event(cal, static_cast<long>(i / others.size()) * 3,
                                      date::sys_days{*week}, zones));
    }
    tx.commit();
    std::printf("%ld events\n", written);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench seeding failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
