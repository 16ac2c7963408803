#include "exchange/schema.hpp"

namespace ferrowin::cloud::exchange {

// event_ical keeps, per event, what the event tables have no column for, so an
// imported event exports again as it came: its URL, added dates (occurrence keys
// separated by commas), its VALARM blocks as they were, and its SEQUENCE.
// Events are found by calendar and UID (an import updates what it finds).
// An import lists every event it wrote with the event's earlier iCalendar text
// (none when the import created it), which is all an undo needs.
const std::string& schema_v20() {
  static const std::string sql = R"sql(
CREATE INDEX events_calendar_uid ON events(calendar_id, ical_uid);
CREATE TABLE event_ical (
  event_id TEXT PRIMARY KEY REFERENCES events(id) ON DELETE CASCADE,
  url TEXT,
  rdates TEXT NOT NULL DEFAULT '',
  alarms TEXT NOT NULL DEFAULT '',
  sequence INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE imports (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  calendar_id TEXT NOT NULL REFERENCES calendars(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL
);
CREATE INDEX imports_user ON imports(user_id);
CREATE TABLE import_items (
  import_id TEXT NOT NULL REFERENCES imports(id) ON DELETE CASCADE,
  event_id TEXT NOT NULL,
  previous TEXT,
  PRIMARY KEY (import_id, event_id)
);
)sql";
  return sql;
}

}  // namespace ferrowin::cloud::exchange

namespace ferrowin::cloud::exchange {

// One row per subscribed calendar (a read-only calendar of the user's primary
// account): the feed's address, what its last good copy was validated by, and
// the outcome of the last refresh. Times are epoch milliseconds.
const std::string& schema_v21() {
  static const std::string sql = R"sql(
CREATE TABLE subscriptions (
  calendar_id TEXT PRIMARY KEY REFERENCES calendars(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  url TEXT NOT NULL,
  etag TEXT NOT NULL DEFAULT '',
  last_modified TEXT NOT NULL DEFAULT '',
  refreshed_at INTEGER NOT NULL DEFAULT 0,
  good_at INTEGER NOT NULL DEFAULT 0,
  error TEXT
);
CREATE INDEX subscriptions_user ON subscriptions(user_id);
)sql";
  return sql;
}

// A subscription keeps the zone its feed's floating times are read in.
const std::string& schema_v22() {
  static const std::string sql =
      "ALTER TABLE subscriptions ADD COLUMN tz TEXT NOT NULL DEFAULT '';\n";
  return sql;
}

}  // namespace ferrowin::cloud::exchange
