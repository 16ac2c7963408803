#pragma once
// The events domain of the cloud service: window queries with repeat expansion,
// writes with per-occurrence exceptions, answers and auto-decline. Each method
// runs in its own transaction and returns the JSON body of its route. One
// instance serves one connection from one thread (it keeps prepared statements
// and recent window answers).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "events/recurrence.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::events {

struct CalendarInfo;
struct Timing;

// The calendars the demo fixture puts events into, filled in when the demo
// accounts and calendars are created. Empty ids are skipped.
struct DemoCalendars {
  std::string primary;        // first account's primary calendar (owner)
  std::string primary_email;  // first account's e-mail
  std::string second;         // second account's primary calendar (owner)
  std::string second_email;   // second account's e-mail
  std::string team;           // shared calendar (writer)
  std::string colleague;      // read-only calendar (reader)
  std::string holidays;       // read-only all-day calendar (reader)
  std::string family;         // informational calendar
  std::string hidden;         // calendar hidden by default
};

// One event or occurrence of a window with only what a summary of the window
// reads, far cheaper than its JSON record.
struct EventSpan {
  std::string calendar_id;
  std::string title;
  bool all_day = false;
  std::string start;  // the start instant, or the first date of an all-day event
  std::string end;    // exclusive, in the same form
  std::string status;
  std::string response_status;  // the calendar owner's own answer; empty without guests
};

class EventService {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  EventService(store::Database& db, Clock now);

  // GET /api/events?start&days&tz: {events, completions}.
  Result<nlohmann::json> list(std::string_view user_id, std::string_view start,
                              std::string_view days, std::string_view tz);
  // The events of list() in the same order, as spans.
  Result<std::vector<EventSpan>> spans(std::string_view user_id, std::string_view start,
                                       std::string_view days, std::string_view tz);
  // POST /api/events: {id}; answered with 201.
  Result<nlohmann::json> create(std::string_view user_id, const nlohmann::json& body);
  // PATCH /api/events/{id}: {}.
  Result<nlohmann::json> update(std::string_view user_id, std::string_view id,
                                const nlohmann::json& body);
  // DELETE /api/events/{id}.
  Status remove(std::string_view user_id, std::string_view id);
  // POST /api/events/{id}/rsvp: {}.
  Result<nlohmann::json> rsvp(std::string_view user_id, std::string_view id,
                              const nlohmann::json& body);
  // POST /api/events/{id}/auto-decline: {}.
  Result<nlohmann::json> auto_decline(std::string_view user_id, std::string_view id,
                                      const nlohmann::json& body);
  // Seeds the event part of the demo fixture into the given calendars, relative to now().
  void seed_demo(std::string_view user_id, const DemoCalendars& calendars);

 private:
  struct Query {
    date::year_month_day first;
    int count = 0;
    const date::time_zone* zone = nullptr;
  };
  // The events of a window before they become JSON; defined with the listing.
  struct Listing;
  static Result<Query> parse_query(std::string_view start, std::string_view days,
                                   std::string_view tz);
  Listing collect(std::string_view user_id, const Query& q);
  std::string new_id();
  void decline_conflicts(std::string_view user_id, const CalendarInfo& cal, const Timing& away);
  void decline_repeating_conflicts(std::string_view user_id, const CalendarInfo& cal,
                                   std::int64_t from, std::int64_t to);
  // Statements of the window query, prepared once per service.
  store::Statement& prepared(const std::string& sql);
  std::string now_text() const;
  std::int64_t now_ms() const;

  store::Database& db_;
  Clock now_;
  std::mt19937_64 rng_;
  SeriesExpander expander_;
  std::map<std::string, std::unique_ptr<store::Statement>> statements_;
  // Window replies by request, valid while the database is unchanged: any write
  // on this connection or another one clears them.
  std::map<std::string, nlohmann::json> replies_;
  std::int64_t replies_changes_ = -1;
  std::int64_t replies_data_version_ = -1;
  std::size_t cached_events_ = 0;  // events held in replies_
};

}  // namespace ferrowin::cloud::events
