/*
 * Turns an event row, its overrides and its guest lists into one JSON snapshot, keeps that in a
 * table, and later writes the snapshot back. The helpers come in pairs, one writing JSON and one
 * reading it, and both sides must agree on the key names. keep_deleted has to run before the
 * delete changes the tables, because it reads the overrides and guests from the database itself.
 * restore_deleted parses the snapshot, checks that the calendar and the stored event still fit the
 * kind of delete, writes through the event store, and then drops the kept entry.
 */
#include "events/event_trash.hpp"

#include "events/event_lookup.hpp"

namespace ferrowin::cloud::events {
namespace {

using nlohmann::json;
using store::Statement;

json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json opt(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }
// An absent key and a JSON null both read as none. The contains check must come first, because
// indexing a const json with a key it lacks is undefined. A value that is present but not a string
// throws.
std::optional<std::string> opt_text(const json& j, const char* key) {
  if (!j.contains(key) || j[key].is_null()) return std::nullopt;
  return j[key].get<std::string>();
}
std::optional<double> opt_real(const json& j, const char* key) {
  if (!j.contains(key) || j[key].is_null()) return std::nullopt;
  return j[key].get<double>();
}

json timing_json(const Timing& t) {
  return {{"allDay", t.all_day},        {"startWall", t.start_wall}, {"endWall", t.end_wall},
          {"startTz", opt(t.start_tz)}, {"endTz", opt(t.end_tz)},    {"startUtc", opt(t.start_utc)},
          {"endUtc", opt(t.end_utc)}};
}
// The plain indexing requires these keys to be present, so a required member added here can't be
// read from snapshots already kept; one read through opt_text can.
Timing timing_of(const json& j) {
  Timing t;
  t.all_day = j["allDay"].get<bool>();
  t.start_wall = j["startWall"].get<std::string>();
  t.end_wall = j["endWall"].get<std::string>();
  t.start_tz = opt_text(j, "startTz");
  t.end_tz = opt_text(j, "endTz");
  t.start_utc = opt_text(j, "startUtc");
  t.end_utc = opt_text(j, "endUtc");
  // The span isn't part of the JSON, so it is worked out again from the members just read.
  fill_span(t);
  return t;
}

// The members a row and an override share.
template <class Row>
void put_common(json& j, const Row& r) {
  // Works for both row types because their members have the same names. A key written here comes
  // back only if take_common reads it under the same spelling.
  j["eventType"] = opt(r.event_type);
  j["autoDeclineMode"] = opt(r.auto_decline_mode);
  j["color"] = opt(r.color);
  j["meetingUrl"] = opt(r.meeting_url);
  j["location"] = opt(r.location);
  j["placeId"] = opt(r.place_id);
  j["placeName"] = opt(r.place_name);
  j["description"] = opt(r.description);
  j["lat"] = opt(r.lat);
  j["lng"] = opt(r.lng);
  j["updatedAt"] = r.updated_at;
}
template <class Row>
void take_common(const json& j, Row& r) {
  r.event_type = opt_text(j, "eventType");
  r.auto_decline_mode = opt_text(j, "autoDeclineMode");
  r.color = opt_text(j, "color");
  r.meeting_url = opt_text(j, "meetingUrl");
  r.location = opt_text(j, "location");
  r.place_id = opt_text(j, "placeId");
  r.place_name = opt_text(j, "placeName");
  r.description = opt_text(j, "description");
  r.lat = opt_real(j, "lat");
  r.lng = opt_real(j, "lng");
  r.updated_at = j["updatedAt"].get<std::string>();
}

json row_json(const EventRow& r) {
  json j{{"id", r.id},
         {"calendarId", r.calendar_id},
         {"icalUid", r.ical_uid},
         {"title", r.title},
         {"timing", timing_json(r.timing)},
         {"rrule", opt(r.rrule)},
         {"status", r.status},
         {"busy", r.busy},
         {"organizerEmail", opt(r.organizer_email)},
         {"travelForEventId", opt(r.travel_for_event_id)}};
  put_common(j, r);
  return j;
}
// Inverse of row_json. Members that the snapshot doesn't carry keep the defaults of EventRow.
EventRow row_of(const json& j) {
  EventRow r;
  r.id = j["id"].get<std::string>();
  r.calendar_id = j["calendarId"].get<std::string>();
  r.ical_uid = j["icalUid"].get<std::string>();
  r.title = j["title"].get<std::string>();
  r.timing = timing_of(j["timing"]);
  r.rrule = opt_text(j, "rrule");
  r.status = j["status"].get<std::string>();
  r.busy = j["busy"].get<bool>();
  r.organizer_email = opt_text(j, "organizerEmail");
  r.travel_for_event_id = opt_text(j, "travelForEventId");
  take_common(j, r);
  return r;
}

json exception_json(const ExceptionRow& e) {
  json j{{"seriesId", e.series_id},
         {"originalStart", e.original_start},
         {"cancelled", e.cancelled},
         {"title", opt(e.title)},
         {"timing", e.timing ? timing_json(*e.timing) : json(nullptr)},
         {"status", opt(e.status)},
         {"busy", e.busy ? json(*e.busy) : json(nullptr)}};
  put_common(j, e);
  return j;
}
ExceptionRow exception_of(const json& j) {
  ExceptionRow e;
  e.series_id = j["seriesId"].get<std::string>();
  e.original_start = j["originalStart"].get<std::string>();
  e.cancelled = j["cancelled"].get<bool>();
  e.title = opt_text(j, "title");
  if (!j["timing"].is_null()) e.timing = timing_of(j["timing"]);
  e.status = opt_text(j, "status");
  if (!j["busy"].is_null()) e.busy = j["busy"].get<bool>();
  take_common(j, e);
  return e;
}

// Every guest list of a meeting, by occurrence key.
json guests_json(const store::Database& db, const std::string& ical_uid) {
  Statement st(db,
               "SELECT occurrence, email, name, status, organizer FROM attendees "
               "WHERE ical_uid = ?1 ORDER BY occurrence, position");
  st.bind(1, ical_uid);
  json lists = json::object();
  while (st.step()) {
    // The first guest of an occurrence creates its entry as null, and push_back turns that into an
    // array. The query's order by position keeps each list in its stored order.
    lists[st.text(0)].push_back({{"email", opt(st.opt_text(1))},
                                 {"name", st.text(2)},
                                 {"status", st.text(3)},
                                 {"organizer", st.int64(4) != 0}});
  }
  return lists;
}
void restore_guests(store::Database& db, const std::string& ical_uid, const json& lists) {
  // The other copies of a meeting keep its guests; only a meeting left without
  // any gets back the lists it had.
  Statement left(db, "SELECT 1 FROM attendees WHERE ical_uid = ?1 LIMIT 1");
  left.bind(1, ical_uid);
  if (left.step()) return;
  // The keys of the object are the occurrence keys guests_json grouped by, so each list goes back
  // to the occurrence it came from.
  for (const auto& [occurrence, list] : lists.items()) {
    std::vector<Guest> guests;
    for (const json& g : list) {
      guests.push_back({opt_text(g, "email"), g["name"].get<std::string>(),
                        g["status"].get<std::string>(), g["organizer"].get<bool>()});
    }
    replace_guests(db, ical_uid, occurrence, guests);
  }
}

// These names are stored in the table and compared as text in restore_deleted, so changing one
// means changing it there too and leaves entries already kept unmatched.
const char* kind_name(TrashKind kind) {
  switch (kind) {
    case TrashKind::kEvent:
      return "event";
    case TrashKind::kOccurrence:
      return "occurrence";
    case TrashKind::kSeriesEnd:
      return "series-end";
  }
  return "event";
}

}  // namespace

const std::string& trash_schema() {
  static const std::string sql = R"sql(
CREATE TABLE event_trash (
  id TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  deleted_at INTEGER NOT NULL,
  snapshot TEXT NOT NULL,
  PRIMARY KEY (user_id, id)
);
CREATE INDEX event_trash_deleted_at ON event_trash(deleted_at);
)sql";
  return sql;
}

void keep_deleted(store::Database& db, std::string_view user_id, std::string_view deleted_id,
                  TrashKind kind, const EventRow& series, std::string_view occurrence,
                  std::int64_t now_ms) {
  // Clears expired entries of all users, not just this one. The comparison is strict: with now_ms
  // at 3,000,000,000 the limit is 408,000,000, so an entry from exactly then stays and one from
  // 407,999,999 goes.
  Statement(db, "DELETE FROM event_trash WHERE deleted_at < ?1")
      .bind(1, now_ms - kRestorableMs)
      .run();
  json snapshot{{"row", row_json(series)}};
  if (kind == TrashKind::kOccurrence) {
    snapshot["occurrence"] = std::string(occurrence);
    // Stays null when the occurrence had no override, which tells the restore to remove the
    // cancelling one instead of writing an older one back.
    snapshot["exception"] = nullptr;
    for (const ExceptionRow& e : load_exceptions(db, series.id)) {
      if (e.original_start == occurrence) snapshot["exception"] = exception_json(e);
    }
  } else {
    json exceptions = json::array();
    for (const ExceptionRow& e : load_exceptions(db, series.id)) {
      exceptions.push_back(exception_json(e));
    }
    snapshot["exceptions"] = std::move(exceptions);
    snapshot["guests"] = guests_json(db, series.ical_uid);
  }
  // The primary key is user and id, so an earlier entry for the same id has to go before the
  // insert.
  Statement(db, "DELETE FROM event_trash WHERE user_id = ?1 AND id = ?2")
      .bind(1, user_id)
      .bind(2, deleted_id)
      .run();
  Statement(db,
            "INSERT INTO event_trash (id, user_id, kind, deleted_at, snapshot) "
            "VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind(1, deleted_id)
      .bind(2, user_id)
      .bind(3, kind_name(kind))
      .bind(4, now_ms)
      .bind(5, snapshot.dump())
      .run();
}

// Each error return comes before the first write, so a refused restore leaves both the events and
// the kept entry as they were and can be tried again.
Result<std::string> restore_deleted(store::Database& db, std::string_view user_id,
                                    std::string_view deleted_id, std::int64_t now_ms,
                                    const std::vector<CalendarInfo>& cals) {
  Statement q(db,
              "SELECT kind, deleted_at, snapshot FROM event_trash WHERE user_id = ?1 AND id = ?2");
  q.bind(1, user_id).bind(2, deleted_id);
  if (!q.step()) return not_found("No deleted event has this id.");
  const std::string kind = q.text(0);
  // An expired entry can still be found here, since only keep_deleted clears them out.
  if (q.int64(1) < now_ms - kRestorableMs) {
    return ApiError{410, "This event was deleted more than 30 days ago and can't be restored."};
  }
  const json snapshot = json::parse(q.text(2));
  // Kind and snapshot have been copied out by now, so the read can end before the writes below
  // start.
  q.reset();
  EventRow row = row_of(snapshot["row"]);
  const auto cal = find_calendar(cals, row.calendar_id);
  if (!cal) return ApiError{409, "The calendar of this event is no longer connected."};
  if (!cal->writable()) return read_only();
  const auto stored = load_event(db, row.id);

  // For an occurrence the kept row only supplies the series id and calendar; the series itself
  // isn't written back, so later edits to it survive.
  if (kind == "occurrence") {
    if (!stored) return ApiError{409, "The repeating event of this occurrence is gone."};
    const std::string occurrence = snapshot["occurrence"].get<std::string>();
    if (snapshot["exception"].is_null()) {
      // This delete goes straight to the table rather than through the event store, so the
      // calendar's change must be noted by hand. Without the override the occurrence follows its
      // series again.
      note_event_calendar(db, row.id);
      Statement(db, "DELETE FROM event_exceptions WHERE series_id = ?1 AND original_start = ?2")
          .bind(1, row.id)
          .bind(2, occurrence)
          .run();
    } else {
      save_exception(db, exception_of(snapshot["exception"]));
    }
  } else {
    if (kind == "series-end" && !stored) {
      return ApiError{409, "The repeating event of these occurrences is gone."};
    }
    if (kind == "event" && stored) {
      return ApiError{409, "This event is already there."};
    }
    // After the two checks above, a stored row means a series whose end was cut off, and the kept
    // row with its old rule is saved over it. A whole event is inserted anew.
    if (stored) {
      save_event(db, row);
    } else {
      insert_event(db, row);
    }
    for (const json& e : snapshot["exceptions"]) save_exception(db, exception_of(e));
    restore_guests(db, row.ical_uid, snapshot["guests"]);
  }
  // Reached only once everything is back, so the same delete can't be restored twice.
  Statement(db, "DELETE FROM event_trash WHERE user_id = ?1 AND id = ?2")
      .bind(1, user_id)
      .bind(2, deleted_id)
      .run();
  return std::string(deleted_id);
}

}  // namespace ferrowin::cloud::events
