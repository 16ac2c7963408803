#pragma once
// The events domain of the cloud service: window queries with repeat expansion,
// writes with per-occurrence exceptions, answers and auto-decline. Each method
// runs in its own transaction and returns the JSON body of its route. One
// instance serves all threads of the service: each thread's statements run on
// its own connection, and recent window answers are shared, bounded by bytes.
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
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
struct Target;
struct EventWrite;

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
  static constexpr std::size_t kDefaultReplyCacheBytes = 64 * 1024 * 1024;
  // The user's logged completions with `at` in [from_ms, to_ms), for the
  // window reply's `completions`.
  using CompletionsFn = std::function<nlohmann::json(const std::string& user, std::int64_t from_ms,
                                                     std::int64_t to_ms)>;
  EventService(store::Database& db, Clock now,
               std::size_t reply_cache_bytes = kDefaultReplyCacheBytes);
  // Set once, before the service answers requests; the answer is kept with the
  // rest of the window reply, which any commit other than an event write drops.
  void set_completions(CompletionsFn completions) { completions_ = std::move(completions); }

  // GET /api/events?start&days&tz: {events, completions}.
  Result<nlohmann::json> list(std::string_view user_id, std::string_view start,
                              std::string_view days, std::string_view tz);
  // The same answer as its JSON text, kept for repeated requests until a
  // commit changes one of the calendars or guest lists it shows (any commit but
  // an event write counts as changing all of them).
  Result<std::shared_ptr<const std::string>> list_text(std::string_view user_id,
                                                       std::string_view start,
                                                       std::string_view days, std::string_view tz);
  // The kept answer of list_text, if one is kept and still current; never
  // computes one.
  std::shared_ptr<const std::string> kept_text(std::string_view user_id, std::string_view start,
                                               std::string_view days, std::string_view tz);
  // Bytes of window answers held now (for tests).
  std::size_t cached_bytes() const;
  // How many series walks were spared because the rule was known to have ended.
  std::size_t spared_walks() const { return expander_.spared_walks(); }
  // The events of list() in the same order, as spans.
  Result<std::vector<EventSpan>> spans(std::string_view user_id, std::string_view start,
                                       std::string_view days, std::string_view tz);
  // POST /api/events: {id}; answered with 201.
  Result<nlohmann::json> create(std::string_view user_id, const nlohmann::json& body);
  // PATCH /api/events/{id}: {}. An occurrence of a series changes alone
  // ("this", or no scope), from itself on ("following": the series is cut
  // there and a new one carries the change, answered with {id, seriesId} of the
  // occurrence in it) or with every occurrence ("all": a time change moves each
  // by the same offset).
  Result<nlohmann::json> update(std::string_view user_id, std::string_view id,
                                const nlohmann::json& body, std::string_view scope = {});
  // DELETE /api/events/{id}, with the same scopes; what it removes stays
  // restorable for 30 days.
  Status remove(std::string_view user_id, std::string_view id, std::string_view scope = {});
  // POST /api/events/{id}/restore: the record of the event brought back.
  Result<std::string> restore(std::string_view user_id, std::string_view id);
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
  Listing collect(std::string_view user_id, const Window& w);
  // The stored spans (span_start, span_end) collect reads rows by: those meeting
  // this range.
  static store::Span read_span(const Window& w);
  std::string new_id();
  // Series scopes, in event_series.cpp.
  enum class Scope { kThis, kFollowing, kAll };
  static Result<Scope> parse_scope(std::string_view scope);
  bool is_first_occurrence(const Target& target);
  // Ends the target's series the day before its occurrence and drops the
  // overrides from that occurrence on.
  void end_series_before(Target& target);
  Result<nlohmann::json> update_series(std::string_view user_id, Target target, const EventWrite& w,
                                       Scope scope);
  Result<nlohmann::json> update_one(std::string_view user_id, std::string_view id,
                                    const nlohmann::json& body);
  void decline_conflicts(std::string_view user_id, const CalendarInfo& cal, const Timing& away);
  void decline_repeating_conflicts(std::string_view user_id, const CalendarInfo& cal,
                                   std::int64_t from, std::int64_t to);
  static std::string reply_key(std::string_view user_id, std::string_view start, const Query& q);
  // The kept answer under `key` if still current, given a change mark taken now.
  std::shared_ptr<const std::string> find_kept(const std::string& key, std::uint64_t mark);
  // The listing as JSON text; adds the keys of what it read to `reads`.
  Result<std::string> compute_list(std::string_view user_id, const Window& w,
                                   std::vector<std::string>& reads);
  std::string now_text() const;
  std::int64_t now_ms() const;

  store::Database& db_;
  Clock now_;
  CompletionsFn completions_;
  std::mutex rng_mutex_;
  std::mt19937_64 rng_;
  SeriesExpander expander_;
  // Window answers by request, valid while no commit since `checked` (a
  // store::Database change mark) changed what they read; dropped oldest first
  // beyond the budget.
  struct Reply {
    std::shared_ptr<const std::string> text;
    std::list<std::string>::iterator age;
    std::uint64_t checked;
    std::vector<std::string> reads;  // sorted keys
    store::Span window;              // the stored spans its rows were read by
    std::size_t cost;
  };
  mutable std::mutex replies_mutex_;
  std::size_t reply_budget_;
  std::map<std::string, Reply, std::less<>> replies_;
  std::list<std::string> reply_ages_;  // oldest first
  std::size_t reply_bytes_ = 0;
};

}  // namespace ferrowin::cloud::events
