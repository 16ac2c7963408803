#pragma once
// The offline narrative writer: a week's digest computed with the client's rules
// and a few plain sentences about it, in English or Japanese. Deterministic, so
// the same week always reads the same.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/annotations.hpp"
#include "journal/days.hpp"

namespace ferrowin::cloud::journal {

// What the review reads of one event or occurrence of the week.
struct WeekEvent {
  std::string calendar_id;
  std::string title;
  bool all_day = false;
  std::string start;  // instant ("…Z"), or the first date of an all-day event
  std::string end;    // exclusive, in the same form
  std::string status;
  std::string response_status;  // the user's own answer; empty without guests
};

struct WeekInputs {
  Day week;  // Monday
  const date::time_zone* zone = nullptr;
  // The week's events without hidden and informational calendars; cancelled
  // and declined ones are skipped here.
  std::vector<WeekEvent> events;
  // Completions as GET /api/events answers them ({title, at, …}).
  nlohmann::json completions = nlohmann::json::array();
  std::vector<Annotation> days;  // day annotations of the week
  std::optional<std::string> week_note;
};

struct DayDigest {
  std::string date;
  std::optional<int> mood;
  std::optional<std::string> note;
  int event_count = 0;
  int completion_count = 0;
};

struct WeekDigest {
  std::array<DayDigest, 7> days;
  int event_count = 0;  // distinct events: one spanning three days counts once
  int completion_count = 0;
  int logged_days = 0;  // days with a mood or a note
  std::optional<std::string> week_note;
};

WeekDigest summarize(const WeekInputs& in);
bool is_empty(const WeekDigest& d);
// SHA-256 of the canonical form of what the narrative is written from.
std::string fingerprint(const WeekInputs& in);
// "en" or "ja".
std::string write_narrative(const WeekDigest& d, std::string_view lang);
// The first sentence of a text, at most 200 characters.
std::string first_sentence(std::string_view text);

}  // namespace ferrowin::cloud::journal
