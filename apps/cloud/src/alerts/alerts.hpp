#pragma once
// The alerts due in a stretch of time: every reminder of every event the user
// will be told about, with series expanded and their overrides applied. An
// event's own reminders win over its calendar's defaults; informational and
// hidden calendars, cancelled and declined events, and events that end before
// the stretch begins give none.
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/result.hpp"
#include "events/event_service.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::alerts {

// The longest stretch one request may ask for.
inline constexpr int kMaxStretchDays = 7;

// GET /api/alerts?from&to[&tz]: { alerts: [{ eventId, title, at, startUtc,
// endUtc, allDay, offset, location? }] } ordered by `at`. `tz` is the zone
// all-day reminders keep their time of day in (UTC when absent).
Result<nlohmann::json> due_alerts(store::Database& db, events::EventService& events,
                                  std::string_view user_id, std::string_view from,
                                  std::string_view to, std::string_view tz);

}  // namespace ferrowin::cloud::alerts
