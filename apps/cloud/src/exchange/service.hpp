#pragma once
// Import and export of whole calendars as iCalendar files. An import writes in
// one transaction and remembers what it replaced, so it can be undone as one step.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/result.hpp"
#include "ical/calendar.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::exchange {

// Larger files are refused before they are read.
inline constexpr std::size_t kMaxImportBytes = 50 * 1024 * 1024;

class ExchangeService {
 public:
  ExchangeService(store::Database& db, ServiceClock& clock) : db_(db), clock_(clock) {}

  // POST /api/calendars/{id}/import. With `preview` nothing is written and the
  // answer says what an import would do. Floating times are read in `tz`.
  Result<nlohmann::json> import(std::string_view user_id, std::string_view calendar_id,
                                std::string_view text, bool preview, std::string_view tz);
  // DELETE /api/imports/{id}.
  Status undo(std::string_view user_id, std::string_view import_id);
  // GET /api/calendars/{id}/export.ics: the calendar as one VCALENDAR.
  Result<std::string> export_calendar(std::string_view user_id, std::string_view calendar_id);
  // GET /api/export.ics: every calendar of the user not hidden, as one VCALENDAR.
  std::string export_visible(std::string_view user_id);

 private:
  std::string now_text() const;
  // The records of the calendars' events, read from one state of the data.
  std::vector<ical::Event> records_of(const std::vector<std::string>& calendar_ids);

  store::Database& db_;
  ServiceClock& clock_;
};

}  // namespace ferrowin::cloud::exchange
