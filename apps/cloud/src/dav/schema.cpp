#include "dav/schema.hpp"

namespace ferrowin::cloud::dav {

// Rows are never deleted: a stamped row whose event is gone is the tombstone a
// sync-collection reports as removed. Stamps of one statement may be equal;
// tokens compare with "greater than", so that loses nothing.
const std::string& schema_v31() {
  static const std::string sql = R"sql(
CREATE TABLE dav_changes (
  calendar_id TEXT NOT NULL,
  ical_uid TEXT NOT NULL,
  seq INTEGER NOT NULL,
  PRIMARY KEY (calendar_id, ical_uid)
);
CREATE INDEX dav_changes_calendar_seq ON dav_changes(calendar_id, seq);
CREATE INDEX dav_changes_seq ON dav_changes(seq);
INSERT INTO dav_changes (calendar_id, ical_uid, seq)
  SELECT DISTINCT calendar_id, ical_uid, 1 FROM events;

CREATE TRIGGER dav_events_insert AFTER INSERT ON events BEGIN
  INSERT INTO dav_changes (calendar_id, ical_uid, seq)
    VALUES (NEW.calendar_id, NEW.ical_uid, (SELECT COALESCE(MAX(seq), 0) + 1 FROM dav_changes))
    ON CONFLICT (calendar_id, ical_uid) DO UPDATE SET seq = excluded.seq;
END;
CREATE TRIGGER dav_events_update AFTER UPDATE ON events BEGIN
  INSERT INTO dav_changes (calendar_id, ical_uid, seq)
    VALUES (OLD.calendar_id, OLD.ical_uid, (SELECT COALESCE(MAX(seq), 0) + 1 FROM dav_changes))
    ON CONFLICT (calendar_id, ical_uid) DO UPDATE SET seq = excluded.seq;
  INSERT INTO dav_changes (calendar_id, ical_uid, seq)
    VALUES (NEW.calendar_id, NEW.ical_uid, (SELECT COALESCE(MAX(seq), 0) + 1 FROM dav_changes))
    ON CONFLICT (calendar_id, ical_uid) DO UPDATE SET seq = excluded.seq;
END;
CREATE TRIGGER dav_events_delete AFTER DELETE ON events BEGIN
  INSERT INTO dav_changes (calendar_id, ical_uid, seq)
    VALUES (OLD.calendar_id, OLD.ical_uid, (SELECT COALESCE(MAX(seq), 0) + 1 FROM dav_changes))
    ON CONFLICT (calendar_id, ical_uid) DO UPDATE SET seq = excluded.seq;
END;
CREATE TRIGGER dav_exceptions_insert AFTER INSERT ON event_exceptions BEGIN
  INSERT INTO dav_changes (calendar_id, ical_uid, seq)
    SELECT calendar_id, ical_uid, (SELECT COALESCE(MAX(seq), 0) + 1 FROM dav_changes)
    FROM events WHERE id = NEW.series_id
    ON CONFLICT (calendar_id, ical_uid) DO UPDATE SET seq = excluded.seq;
END;
CREATE TRIGGER dav_exceptions_update AFTER UPDATE ON event_exceptions BEGIN
  INSERT INTO dav_changes (calendar_id, ical_uid, seq)
    SELECT calendar_id, ical_uid, (SELECT COALESCE(MAX(seq), 0) + 1 FROM dav_changes)
    FROM events WHERE id = NEW.series_id
    ON CONFLICT (calendar_id, ical_uid) DO UPDATE SET seq = excluded.seq;
END;
CREATE TRIGGER dav_exceptions_delete AFTER DELETE ON event_exceptions BEGIN
  INSERT INTO dav_changes (calendar_id, ical_uid, seq)
    SELECT calendar_id, ical_uid, (SELECT COALESCE(MAX(seq), 0) + 1 FROM dav_changes)
    FROM events WHERE id = OLD.series_id
    ON CONFLICT (calendar_id, ical_uid) DO UPDATE SET seq = excluded.seq;
END;
CREATE TRIGGER dav_attendees_insert AFTER INSERT ON attendees BEGIN
  INSERT INTO dav_changes (calendar_id, ical_uid, seq)
    SELECT calendar_id, ical_uid, (SELECT COALESCE(MAX(seq), 0) + 1 FROM dav_changes)
    FROM events WHERE ical_uid = NEW.ical_uid
    ON CONFLICT (calendar_id, ical_uid) DO UPDATE SET seq = excluded.seq;
END;
CREATE TRIGGER dav_attendees_update AFTER UPDATE ON attendees BEGIN
  INSERT INTO dav_changes (calendar_id, ical_uid, seq)
    SELECT calendar_id, ical_uid, (SELECT COALESCE(MAX(seq), 0) + 1 FROM dav_changes)
    FROM events WHERE ical_uid = NEW.ical_uid
    ON CONFLICT (calendar_id, ical_uid) DO UPDATE SET seq = excluded.seq;
END;
CREATE TRIGGER dav_attendees_delete AFTER DELETE ON attendees BEGIN
  INSERT INTO dav_changes (calendar_id, ical_uid, seq)
    SELECT calendar_id, ical_uid, (SELECT COALESCE(MAX(seq), 0) + 1 FROM dav_changes)
    FROM events WHERE ical_uid = OLD.ical_uid
    ON CONFLICT (calendar_id, ical_uid) DO UPDATE SET seq = excluded.seq;
END;
)sql";
  return sql;
}

const std::string& schema_v31_postgres() {
  static const std::string sql = R"sql(
CREATE TABLE dav_changes (
  calendar_id TEXT NOT NULL,
  ical_uid TEXT NOT NULL,
  seq BIGINT NOT NULL,
  PRIMARY KEY (calendar_id, ical_uid)
);
CREATE INDEX dav_changes_calendar_seq ON dav_changes(calendar_id, seq);
CREATE INDEX dav_changes_seq ON dav_changes(seq);
INSERT INTO dav_changes (calendar_id, ical_uid, seq)
  SELECT DISTINCT calendar_id, ical_uid, 1 FROM events;

CREATE FUNCTION dav_stamp(cal TEXT, uid TEXT) RETURNS void AS $$
  INSERT INTO dav_changes (calendar_id, ical_uid, seq)
    VALUES (cal, uid, (SELECT COALESCE(MAX(seq), 0) + 1 FROM dav_changes))
    ON CONFLICT (calendar_id, ical_uid) DO UPDATE SET seq = excluded.seq;
$$ LANGUAGE sql;

CREATE FUNCTION dav_events_changed() RETURNS trigger AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN PERFORM dav_stamp(OLD.calendar_id, OLD.ical_uid); END IF;
  IF TG_OP <> 'DELETE' THEN PERFORM dav_stamp(NEW.calendar_id, NEW.ical_uid); END IF;
  RETURN NULL;
END $$ LANGUAGE plpgsql;

CREATE FUNCTION dav_exceptions_changed() RETURNS trigger AS $$
DECLARE series TEXT;
BEGIN
  IF TG_OP = 'DELETE' THEN series := OLD.series_id; ELSE series := NEW.series_id; END IF;
  PERFORM dav_stamp(e.calendar_id, e.ical_uid) FROM events e WHERE e.id = series;
  RETURN NULL;
END $$ LANGUAGE plpgsql;

CREATE FUNCTION dav_attendees_changed() RETURNS trigger AS $$
DECLARE uid TEXT;
BEGIN
  IF TG_OP = 'DELETE' THEN uid := OLD.ical_uid; ELSE uid := NEW.ical_uid; END IF;
  PERFORM dav_stamp(e.calendar_id, e.ical_uid) FROM events e WHERE e.ical_uid = uid;
  RETURN NULL;
END $$ LANGUAGE plpgsql;

CREATE TRIGGER dav_events_changed AFTER INSERT OR UPDATE OR DELETE ON events
  FOR EACH ROW EXECUTE FUNCTION dav_events_changed();
CREATE TRIGGER dav_exceptions_changed AFTER INSERT OR UPDATE OR DELETE ON event_exceptions
  FOR EACH ROW EXECUTE FUNCTION dav_exceptions_changed();
CREATE TRIGGER dav_attendees_changed AFTER INSERT OR UPDATE OR DELETE ON attendees
  FOR EACH ROW EXECUTE FUNCTION dav_attendees_changed();
)sql";
  return sql;
}

}  // namespace ferrowin::cloud::dav
