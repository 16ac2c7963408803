#pragma once
#include <string>

namespace ferrowin::cloud::dav {

// Change tracking for CalDAV's getctag, sync-token and ETags: one row per
// (calendar, iCalendar uid) ever stored, stamped with a number that grows with
// every change. Triggers on the event tables keep it, so writes from anywhere
// in the service (the app, imports, the demo, DAV itself) are seen alike.
const std::string& schema_v31();
const std::string& schema_v31_postgres();

}  // namespace ferrowin::cloud::dav
