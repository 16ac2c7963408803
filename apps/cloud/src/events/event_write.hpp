#pragma once
// Reading the event write payload: every field checked for type and range, with
// the refusal worded for the event form, which shows it to the user as is.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "events/time_forms.hpp"

namespace ferrowin::cloud::events {

inline constexpr std::size_t kMaxTitleChars = 1024;

// Where an event sits in time, in the forms stored and sent.
struct Timing {
  bool all_day = false;
  std::string start_wall, end_wall;
  std::optional<std::string> start_tz, end_tz, start_utc, end_utc;
  std::int64_t span_start = 0, span_end = 0;
};

// All-day: dates with the end exclusive. Timed: walls (with or without seconds)
// in one zone, re-printed with seconds as the walls of their resolved instants.
Result<Timing> resolve_timing(bool all_day, const std::string& start, const std::string& end,
                              const std::string& tz);
// Span columns of a stored timing (see the schema).
void fill_span(Timing& t);

struct Place {
  std::string place_id, name;
  double lat = 0, lng = 0;
};

enum class Conferencing { kCreateMeet, kAttach, kRemove };

// A write payload: absent members are std::nullopt; "null clears" members are an
// engaged optional holding nullopt.
struct EventWrite {
  std::optional<std::string> calendar_id;
  std::optional<std::string> title;
  std::optional<bool> busy;
  std::optional<bool> all_day;
  std::optional<std::string> start, end, tz;
  std::optional<std::optional<std::string>> description, location;
  std::optional<Conferencing> conferencing;
  std::string meet_url;  // with kAttach
  std::optional<std::optional<Place>> place;
  std::optional<std::vector<std::string>> attendees;
  std::optional<std::string> rrule;  // without the "RRULE:" prefix
  // The event's own reminders as stored JSON; null puts the calendar's defaults back.
  std::optional<std::optional<std::string>> reminders;
  // With `reminders`: whether they are the all-day kind (an empty list is either).
  std::optional<bool> reminders_all_day;

  bool touches_timing() const { return all_day || start || end || tz; }
};

Result<EventWrite> parse_event_write(const nlohmann::json& body, bool creating);

// Length of a UTF-8 text in code points.
std::size_t utf8_length(const std::string& text);

}  // namespace ferrowin::cloud::events
