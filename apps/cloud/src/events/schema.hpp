#pragma once
#include <string>

namespace ferrowin::cloud::events {

// SQL creating the event tables: single events and series masters, per-occurrence
// exceptions, and guests shared by all copies of a meeting.
const std::string& schema_v1();
// SQLite only: the index window listings read whole rows from.
const std::string& schema_v9();
// An event's own reminders (JSON text; none means the calendar's defaults).
const std::string& schema_v41();

}  // namespace ferrowin::cloud::events
