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

struct WeekInputs {
  Day week;  // Monday
  const date::time_zone* zone = nullptr;
  // Events as GET /api/events answers them, already without hidden and
  // informational calendars; cancelled and declined ones are skipped here.
  nlohmann::json events = nlohmann::json::array();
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
