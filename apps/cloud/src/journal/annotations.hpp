#pragma once
// Day moods and notes and week notes: validated writes, range reads.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "journal/days.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::journal {

enum class Kind { kDay, kWeek };

inline constexpr std::size_t kDayNoteLimit = 1000;
inline constexpr std::size_t kWeekNoteLimit = 5000;
// The longest range one read may cover: a year and a half of week notes for the
// review's chain is the largest the client asks for.
inline constexpr int kMaxRangeDays = 800;

struct Annotation {
  std::string date;
  std::optional<int> mood;
  std::optional<std::string> note;
};

// The annotations of one kind dated in [from, from + days), oldest first.
std::vector<Annotation> load(store::Database& db, std::string_view user_id, Kind kind, Day from,
                             int days);

// GET /api/annotations?start&days[&kind=week]: {annotations}.
Result<nlohmann::json> list(store::Database& db, std::string_view user_id, std::string_view start,
                            std::string_view days, std::string_view kind);
// PUT /api/annotations: upserts, or deletes when nothing is left to keep.
Status put(store::Database& db, std::string_view user_id, const nlohmann::json& body,
           std::int64_t now_ms);

// Writes one annotation as given (no checks); empty mood and note delete it.
void store_annotation(store::Database& db, std::string_view user_id, Kind kind, const Annotation& a,
                      std::int64_t now_ms);

}  // namespace ferrowin::cloud::journal
