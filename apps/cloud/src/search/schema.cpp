#include "search/schema.hpp"

namespace ferrowin::cloud::search {

// Rows of event_search share the rowid of their event. Trigrams find any piece
// of three characters or more, so words inside Japanese text without spaces
// are found too. The triggers run inside every write of the events and guest
// tables, whichever code makes it (edits, imports, sync), so the index never
// lags. Guests are indexed with each event of their meeting.
std::string schema_sqlite() {
  return R"sql(
CREATE VIRTUAL TABLE event_search USING fts5(title, location, description, guests,
  tokenize = 'trigram');
INSERT INTO event_search (rowid, title, location, description, guests)
  SELECT e.rowid, e.title, COALESCE(e.location, ''), COALESCE(e.description, ''),
    COALESCE((SELECT group_concat(COALESCE(a.email, '') || ' ' || a.name, ' ')
              FROM attendees a WHERE a.ical_uid = e.ical_uid), '')
  FROM events e;
CREATE TRIGGER event_search_insert AFTER INSERT ON events BEGIN
  INSERT INTO event_search (rowid, title, location, description, guests)
  VALUES (new.rowid, new.title, COALESCE(new.location, ''), COALESCE(new.description, ''),
    COALESCE((SELECT group_concat(COALESCE(a.email, '') || ' ' || a.name, ' ')
              FROM attendees a WHERE a.ical_uid = new.ical_uid), ''));
END;
CREATE TRIGGER event_search_update AFTER UPDATE ON events
WHEN old.title IS NOT new.title OR old.location IS NOT new.location
  OR old.description IS NOT new.description OR old.ical_uid IS NOT new.ical_uid BEGIN
  UPDATE event_search SET title = new.title, location = COALESCE(new.location, ''),
    description = COALESCE(new.description, ''),
    guests = COALESCE((SELECT group_concat(COALESCE(a.email, '') || ' ' || a.name, ' ')
                       FROM attendees a WHERE a.ical_uid = new.ical_uid), '')
  WHERE rowid = new.rowid;
END;
CREATE TRIGGER event_search_delete AFTER DELETE ON events BEGIN
  DELETE FROM event_search WHERE rowid = old.rowid;
END;
CREATE TRIGGER event_search_guest_added AFTER INSERT ON attendees BEGIN
  UPDATE event_search SET
    guests = COALESCE((SELECT group_concat(COALESCE(a.email, '') || ' ' || a.name, ' ')
                       FROM attendees a WHERE a.ical_uid = new.ical_uid), '')
  WHERE rowid IN (SELECT rowid FROM events WHERE ical_uid = new.ical_uid);
END;
CREATE TRIGGER event_search_guest_changed AFTER UPDATE ON attendees BEGIN
  UPDATE event_search SET
    guests = COALESCE((SELECT group_concat(COALESCE(a.email, '') || ' ' || a.name, ' ')
                       FROM attendees a WHERE a.ical_uid = new.ical_uid), '')
  WHERE rowid IN (SELECT rowid FROM events WHERE ical_uid = new.ical_uid);
END;
CREATE TRIGGER event_search_guest_removed AFTER DELETE ON attendees BEGIN
  UPDATE event_search SET
    guests = COALESCE((SELECT group_concat(COALESCE(a.email, '') || ' ' || a.name, ' ')
                       FROM attendees a WHERE a.ical_uid = old.ical_uid), '')
  WHERE rowid IN (SELECT rowid FROM events WHERE ical_uid = old.ical_uid);
END;
)sql";
}

// pg_trgm's GIN indexes answer ILIKE '%piece%' for pieces of three
// characters or more straight from the columns, so nothing is copied.
std::string schema_postgres() {
  return R"sql(
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX events_title_trgm ON events USING gin (title gin_trgm_ops);
CREATE INDEX events_location_trgm ON events USING gin (location gin_trgm_ops);
CREATE INDEX events_description_trgm ON events USING gin (description gin_trgm_ops);
CREATE INDEX attendees_name_trgm ON attendees USING gin (name gin_trgm_ops);
CREATE INDEX attendees_email_trgm ON attendees USING gin (email gin_trgm_ops);
)sql";
}

}  // namespace ferrowin::cloud::search
