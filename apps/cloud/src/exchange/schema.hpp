#pragma once
#include <string>

namespace ferrowin::cloud::exchange {

// What iCalendar carries beyond the event tables, and the undo log of imports.
const std::string& schema_v20();

}  // namespace ferrowin::cloud::exchange

namespace ferrowin::cloud::exchange {

// Calendars that mirror a published feed.
const std::string& schema_v21();
const std::string& schema_v22();

}  // namespace ferrowin::cloud::exchange
