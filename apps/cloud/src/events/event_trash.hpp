#pragma once
// Deleted events stay restorable for a while: a delete first keeps what it
// removes or changes (the row, its overrides and its guests) under the id the
// client deleted, and a restore puts exactly that back. Nothing kept here is
// read by listings, search or any other feature.
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "events/event_store.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::events {

inline constexpr std::int64_t kRestorableMs = 30LL * 24 * 3600 * 1000;

// What a delete took away, to be put back as it was.
enum class TrashKind {
  kEvent,       // a whole event or series: the row, its overrides and guests
  kOccurrence,  // one occurrence: the override it had before it was cancelled
  kSeriesEnd,   // the end of a series cut off: the row and overrides before the cut
};

// Keeps the current state of `series` (and, for kOccurrence, the override of
// `occurrence`) under `deleted_id`, replacing what an earlier delete of the
// same id kept. Drops what was deleted longer ago than kRestorableMs.
void keep_deleted(store::Database& db, std::string_view user_id, std::string_view deleted_id,
                  TrashKind kind, const EventRow& series, std::string_view occurrence,
                  std::int64_t now_ms);

// Puts back what keep_deleted kept under `deleted_id` for this user and forgets
// it. Answers the id of the event to show now, or 404 for an id never deleted,
// 410 once the time to restore it has passed, 409 when what it belonged to is
// gone (the calendar, or the series an occurrence was part of).
Result<std::string> restore_deleted(store::Database& db, std::string_view user_id,
                                    std::string_view deleted_id, std::int64_t now_ms,
                                    const std::vector<CalendarInfo>& cals);

// Schema of the kept deletes.
const std::string& trash_schema();

}  // namespace ferrowin::cloud::events
