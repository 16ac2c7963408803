#include "events/schema.hpp"

namespace ferrowin::cloud::events {

// span_start/span_end are epoch seconds bounding where an event can appear: the
// instants of a timed event, its dates widened by a day on each side when all-day,
// and the whole run of a series (span_end far in the future for endless ones).
// Events whose span is longer than a week carry long_span = 1 so that window
// queries can range-scan short events on span_start alone.
const std::string& schema_v1() {
  static const std::string sql = R"sql(
CREATE TABLE events (
  id TEXT PRIMARY KEY,
  calendar_id TEXT NOT NULL REFERENCES calendars(id) ON DELETE CASCADE,
  ical_uid TEXT NOT NULL,
  title TEXT NOT NULL,
  all_day INTEGER NOT NULL DEFAULT 0,
  start_wall TEXT NOT NULL,
  end_wall TEXT NOT NULL,
  start_tz TEXT,
  end_tz TEXT,
  start_utc TEXT,
  end_utc TEXT,
  rrule TEXT,
  status TEXT NOT NULL DEFAULT 'confirmed',
  busy INTEGER NOT NULL DEFAULT 1,
  event_type TEXT,
  auto_decline_mode TEXT,
  color TEXT,
  meeting_url TEXT,
  location TEXT,
  place_id TEXT,
  place_name TEXT,
  lat REAL,
  lng REAL,
  description TEXT,
  organizer_email TEXT,
  travel_for_event_id TEXT,
  updated_at TEXT NOT NULL,
  span_start INTEGER NOT NULL,
  span_end INTEGER NOT NULL,
  long_span INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX events_calendar_span ON events(calendar_id, span_start);
CREATE INDEX events_calendar_long ON events(calendar_id, span_start) WHERE long_span = 1;
CREATE INDEX events_ical_uid ON events(ical_uid);

CREATE TABLE event_exceptions (
  series_id TEXT NOT NULL REFERENCES events(id) ON DELETE CASCADE,
  original_start TEXT NOT NULL,
  cancelled INTEGER NOT NULL DEFAULT 0,
  title TEXT,
  all_day INTEGER,
  start_wall TEXT,
  end_wall TEXT,
  start_tz TEXT,
  end_tz TEXT,
  start_utc TEXT,
  end_utc TEXT,
  status TEXT,
  busy INTEGER,
  event_type TEXT,
  auto_decline_mode TEXT,
  color TEXT,
  meeting_url TEXT,
  location TEXT,
  place_id TEXT,
  place_name TEXT,
  lat REAL,
  lng REAL,
  description TEXT,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (series_id, original_start)
);

CREATE TABLE attendees (
  ical_uid TEXT NOT NULL,
  occurrence TEXT NOT NULL DEFAULT '*',
  email TEXT,
  name TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'needsAction',
  organizer INTEGER NOT NULL DEFAULT 0,
  position INTEGER NOT NULL DEFAULT 0,
  UNIQUE (ical_uid, occurrence, email)
);
CREATE INDEX attendees_event ON attendees(ical_uid, occurrence);
)sql";
  return sql;
}

// A window listing reads every column of the rows it finds. Holding them in the
// index it scans keeps one calendar's week on a few neighbouring pages, where
// the table scatters rows written at different times over as many pages as
// rows, each a lookup of its own.
const std::string& schema_v9() {
  static const std::string sql = R"sql(
CREATE INDEX events_window ON events(calendar_id, long_span, span_start, span_end, id,
  ical_uid, title, all_day, start_wall, end_wall, start_tz, end_tz, start_utc, end_utc, rrule,
  status, busy, event_type, auto_decline_mode, color, meeting_url, location, place_id,
  place_name, lat, lng, description, organizer_email, travel_for_event_id, updated_at);
)sql";
  return sql;
}

const std::string& schema_v41() {
  static const std::string sql = "ALTER TABLE events ADD COLUMN reminders TEXT;\n";
  return sql;
}

}  // namespace ferrowin::cloud::events
