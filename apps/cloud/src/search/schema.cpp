#include "search/schema.hpp"

namespace ferrowin::cloud::search {
namespace {

// The indexed texts of the event row `r`: its own title, location and
// description with those of its occurrences' overrides (cancelled ones left
// out), and its meeting's guests.
std::string title_of(const std::string& r) {
  return r +
         ".title || COALESCE((SELECT ' ' || group_concat(x.title, ' ') FROM event_exceptions x "
         "WHERE x.series_id = " +
         r + ".id AND x.cancelled = 0 AND x.title IS NOT NULL), '')";
}
std::string text_of(const std::string& r, const std::string& column) {
  return "COALESCE(" + r + "." + column + ", '') || COALESCE((SELECT ' ' || group_concat(x." +
         column + ", ' ') FROM event_exceptions x WHERE x.series_id = " + r +
         ".id AND x.cancelled = 0 AND x." + column + " IS NOT NULL), '')";
}
std::string guests_of(const std::string& uid) {
  return "COALESCE((SELECT group_concat(COALESCE(a.email, '') || ' ' || a.name, ' ') "
         "FROM attendees a WHERE a.ical_uid = " +
         uid + "), '')";
}
std::string values_of(const std::string& r) {
  return r + ".rowid, " + r + ".calendar_id, " + title_of(r) + ", " + text_of(r, "location") +
         ", " + text_of(r, "description") + ", " + guests_of(r + ".ical_uid");
}
// Sets the texts of the row of the event `id_expr` from the stored event.
std::string refresh(const std::string& id_expr) {
  return "UPDATE event_search SET title = (SELECT " + title_of("e") +
         " FROM events e WHERE e.id = " + id_expr + "), location = (SELECT " +
         text_of("e", "location") + " FROM events e WHERE e.id = " + id_expr +
         "), description = (SELECT " + text_of("e", "description") +
         " FROM events e WHERE e.id = " + id_expr +
         ") WHERE rowid = (SELECT rowid FROM events WHERE id = " + id_expr + ");\n";
}
std::string guests_refresh(const std::string& uid) {
  return "UPDATE event_search SET guests = " + guests_of(uid) +
         " WHERE rowid IN (SELECT rowid FROM events WHERE ical_uid = " + uid + ");\n";
}

}  // namespace

// Rows of event_search share the rowid of their event; the calendar column
// lets a query keep to one user's calendars inside the index, so a word that
// many users' events share costs only what the user's own events hold.
// Trigrams find any piece of three characters or more, so words inside
// Japanese text without spaces are found too. The triggers run inside every
// write of the events, override and guest tables, whichever code makes it
// (edits, imports, sync), so the index never lags.
std::string schema_sqlite() {
  std::string sql =
      "CREATE VIRTUAL TABLE event_search USING fts5(calendar, title, location, description, "
      "guests, tokenize = 'trigram');\n"
      "INSERT INTO event_search (rowid, calendar, title, location, description, guests) SELECT " +
      values_of("e") + " FROM events e;\n";
  sql +=
      "CREATE TRIGGER event_search_insert AFTER INSERT ON events BEGIN\n"
      "INSERT INTO event_search (rowid, calendar, title, location, description, guests) SELECT " +
      values_of("e") + " FROM events e WHERE e.rowid = new.rowid;\nEND;\n";
  sql +=
      "CREATE TRIGGER event_search_update AFTER UPDATE ON events\n"
      "WHEN old.calendar_id IS NOT new.calendar_id OR old.title IS NOT new.title\n"
      "  OR old.location IS NOT new.location OR old.description IS NOT new.description\n"
      "  OR old.ical_uid IS NOT new.ical_uid BEGIN\n"
      "DELETE FROM event_search WHERE rowid = new.rowid;\n"
      "INSERT INTO event_search (rowid, calendar, title, location, description, guests) SELECT " +
      values_of("e") + " FROM events e WHERE e.rowid = new.rowid;\nEND;\n";
  sql +=
      "CREATE TRIGGER event_search_delete AFTER DELETE ON events BEGIN\n"
      "DELETE FROM event_search WHERE rowid = old.rowid;\nEND;\n";
  for (const char* what : {"INSERT", "UPDATE", "DELETE"}) {
    const std::string row = std::string(what) == "DELETE" ? "old" : "new";
    const std::string name = std::string(what) == "INSERT"   ? "added"
                             : std::string(what) == "UPDATE" ? "changed"
                                                             : "removed";
    sql += "CREATE TRIGGER event_search_override_" + name + " AFTER " + what +
           " ON event_exceptions BEGIN\n" + refresh(row + ".series_id") + "END;\n";
    sql += "CREATE TRIGGER event_search_guest_" + name + " AFTER " + what +
           " ON attendees BEGIN\n" + guests_refresh(row + ".ical_uid") + "END;\n";
  }
  return sql;
}

// PostgreSQL keeps one text per event, the same texts as above, in
// event_search_docs with pg_trgm's GIN index, which answers ILIKE '%piece%'
// for pieces of three characters or more; the calendar beside it lets a query
// start from the user's own events when a piece is common or short.
// Triggers keep it in step as on SQLite; the rows go with their event.
std::string schema_postgres() {
  return R"sql(
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE TABLE event_search_docs (
  event_id TEXT PRIMARY KEY REFERENCES events(id) ON DELETE CASCADE,
  calendar_id TEXT NOT NULL,
  doc TEXT NOT NULL
);
CREATE INDEX event_search_docs_calendar ON event_search_docs(calendar_id);
CREATE INDEX event_search_docs_trgm ON event_search_docs USING gin (doc gin_trgm_ops);

CREATE FUNCTION event_search_refresh(event TEXT) RETURNS void LANGUAGE sql AS $$
  INSERT INTO event_search_docs (event_id, calendar_id, doc)
  SELECT e.id, e.calendar_id,
    e.title || ' ' || COALESCE(e.location, '') || ' ' || COALESCE(e.description, '') || ' ' ||
    COALESCE((SELECT string_agg(COALESCE(x.title, '') || ' ' || COALESCE(x.location, '') || ' ' ||
                                COALESCE(x.description, ''), ' ')
              FROM event_exceptions x WHERE x.series_id = e.id AND x.cancelled = 0), '') || ' ' ||
    COALESCE((SELECT string_agg(COALESCE(a.email, '') || ' ' || a.name, ' ')
              FROM attendees a WHERE a.ical_uid = e.ical_uid), '')
  FROM events e WHERE e.id = event
  ON CONFLICT (event_id) DO UPDATE SET calendar_id = excluded.calendar_id, doc = excluded.doc;
$$;

CREATE FUNCTION event_search_on_event() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM event_search_refresh(NEW.id);
  RETURN NULL;
END $$;
CREATE TRIGGER event_search_insert AFTER INSERT ON events
  FOR EACH ROW EXECUTE FUNCTION event_search_on_event();
CREATE TRIGGER event_search_update AFTER UPDATE ON events FOR EACH ROW
  WHEN (OLD.calendar_id IS DISTINCT FROM NEW.calendar_id OR OLD.title IS DISTINCT FROM NEW.title
    OR OLD.location IS DISTINCT FROM NEW.location
    OR OLD.description IS DISTINCT FROM NEW.description
    OR OLD.ical_uid IS DISTINCT FROM NEW.ical_uid)
  EXECUTE FUNCTION event_search_on_event();

CREATE FUNCTION event_search_on_override() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    PERFORM event_search_refresh(OLD.series_id);
  ELSE
    PERFORM event_search_refresh(NEW.series_id);
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER event_search_override AFTER INSERT OR UPDATE OR DELETE ON event_exceptions
  FOR EACH ROW EXECUTE FUNCTION event_search_on_override();

CREATE FUNCTION event_search_on_guest() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    PERFORM event_search_refresh(e.id) FROM events e WHERE e.ical_uid = OLD.ical_uid;
  ELSE
    PERFORM event_search_refresh(e.id) FROM events e WHERE e.ical_uid = NEW.ical_uid;
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER event_search_guest AFTER INSERT OR UPDATE OR DELETE ON attendees
  FOR EACH ROW EXECUTE FUNCTION event_search_on_guest();

SELECT event_search_refresh(id) FROM events;
)sql";
}

}  // namespace ferrowin::cloud::search
