#pragma once
// Addressing events by id for the service's writes and answers: single events,
// series masters and single occurrences of a series.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "events/event_store.hpp"
#include "events/recurrence.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::events {

// Longest window one listing covers, in days.
inline constexpr int kMaxDays = 62;

ApiError read_only();
ApiError unknown_event();
std::string lower(std::string s);
// Equal as lower() would leave them, without copying.
bool same_ignoring_case(std::string_view a, std::string_view b);

// An event addressed by id: a single event, a series master, or one occurrence.
struct Target {
  EventRow row;                              // the stored row (series master for occurrences)
  std::optional<Occurrence> occ;             // set for occurrences
  std::string occurrence = kAllOccurrences;  // attendee key of the occurrence
  std::optional<ExceptionRow> exception;
  CalendarInfo cal;

  // The record as the client sees it.
  EventRow view() const {
    if (!occ) return row;
    EventRow v = occurrence_row(row, *occ);
    if (exception) apply_exception(v, *exception);
    return v;
  }
};

std::optional<CalendarInfo> find_calendar(const std::vector<CalendarInfo>& cals,
                                          std::string_view id);

// Parses the suffix of an occurrence id back into the occurrence's first instant
// (timed) or date (all-day), and checks that the rule really produces it.
std::optional<Occurrence> find_occurrence(SeriesExpander& expander, const EventRow& series,
                                          std::string_view suffix);

// One event record as the listing writes it, with its guests.
std::string record_text(const EventView& v, const CalendarInfo& cal,
                        const std::vector<Guest>& guests);
// The record of an addressed event as the client sees it.
std::string target_record(const store::Database& db, const Target& target);

Result<Target> resolve(const store::Database& db, SeriesExpander& expander,
                       std::string_view user_id, std::string_view id);

}  // namespace ferrowin::cloud::events
