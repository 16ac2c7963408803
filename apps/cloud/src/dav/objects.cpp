#include "dav/objects.hpp"

namespace ferrowin::cloud::dav {
namespace {

using store::Statement;

// Events of one uid in one calendar are found by the uid's index. Written as a
// plain equality, the calendar would lead the planner to the covering window
// index instead, which it then scans whole for the uid; the concatenation keeps
// the calendar out of index choice on SQLite and PostgreSQL alike.

// Short events are found by their start alone, within a week before the range;
// long ones (long_span = 1) by their whole span. The same split the window
// listing reads by, on the same indexes.
constexpr std::int64_t kShortSpan = 7 * 24 * 60 * 60;

}  // namespace

std::vector<Stamp> list_objects(const store::Database& db, std::string_view calendar_id) {
  Statement q(db,
              "SELECT d.ical_uid, d.seq FROM dav_changes d WHERE d.calendar_id = ?1 AND EXISTS "
              "(SELECT 1 FROM events e WHERE e.ical_uid = d.ical_uid AND "
              "e.calendar_id || '' = d.calendar_id) ORDER BY d.ical_uid");
  q.bind(1, calendar_id);
  std::vector<Stamp> out;
  while (q.step()) out.push_back({q.text(0), q.int64(1), true});
  return out;
}

std::optional<std::int64_t> object_seq(const store::Database& db, std::string_view calendar_id,
                                       std::string_view uid) {
  Statement q(db,
              "SELECT d.seq FROM dav_changes d WHERE d.calendar_id = ?1 AND d.ical_uid = ?2 AND "
              "EXISTS (SELECT 1 FROM events e WHERE e.ical_uid = ?2 AND e.calendar_id || '' = ?1)");
  q.bind(1, calendar_id).bind(2, uid);
  if (!q.step()) return std::nullopt;
  return q.int64(0);
}

std::int64_t calendar_seq(const store::Database& db, std::string_view calendar_id) {
  Statement q(db, "SELECT COALESCE(MAX(seq), 0) FROM dav_changes WHERE calendar_id = ?1");
  q.bind(1, calendar_id);
  return q.step() ? q.int64(0) : 0;
}

std::vector<Stamp> changes_since(const store::Database& db, std::string_view calendar_id,
                                 std::int64_t seq) {
  Statement q(db,
              "SELECT d.ical_uid, d.seq, EXISTS (SELECT 1 FROM events e WHERE "
              "e.ical_uid = d.ical_uid AND e.calendar_id || '' = d.calendar_id) "
              "FROM dav_changes d WHERE d.calendar_id = ?1 AND d.seq > ?2 ORDER BY d.seq");
  q.bind(1, calendar_id).bind(2, seq);
  std::vector<Stamp> out;
  while (q.step()) out.push_back({q.text(0), q.int64(1), q.int64(2) != 0});
  return out;
}

std::vector<std::string> uids_in_range(const store::Database& db, std::string_view calendar_id,
                                       std::int64_t from, std::int64_t to) {
  // Two range scans, one per kind of span, each on the calendar's span index;
  // an OR of both would scan the whole calendar.
  Statement q(db,
              "SELECT ical_uid FROM events WHERE calendar_id = ?1 AND long_span = 0 AND "
              "span_start >= ?4 AND span_start < ?3 AND span_end > ?2 "
              "UNION SELECT ical_uid FROM events WHERE calendar_id = ?1 AND long_span = 1 AND "
              "span_start < ?3 AND span_end > ?2 ORDER BY 1");
  q.bind(1, calendar_id).bind(2, from).bind(3, to).bind(4, from - kShortSpan);
  std::vector<std::string> out;
  while (q.step()) out.push_back(q.text(0));
  return out;
}

std::string etag_of(std::int64_t seq) { return "\"" + std::to_string(seq) + "\""; }

}  // namespace ferrowin::cloud::dav

namespace ferrowin::cloud::dav {

bool delete_object(store::Database& db, std::string_view calendar_id, std::string_view uid) {
  Statement q(db,
              "SELECT e.id, e.span_start, e.span_end FROM events e WHERE "
              "e.ical_uid = ?2 AND e.calendar_id || '' = ?1");
  q.bind(1, calendar_id).bind(2, uid);
  std::vector<std::string> ids;
  while (q.step()) {
    ids.push_back(q.text(0));
    db.note_changed(events::calendar_key(calendar_id), {q.int64(1), q.int64(2)});
  }
  if (ids.empty()) return false;
  db.note_changed(events::guests_key(uid));
  for (const auto& id : ids) {
    Statement(db, "DELETE FROM event_exceptions WHERE series_id = ?1").bind(1, id).run();
    Statement(db, "DELETE FROM events WHERE id = ?1").bind(1, id).run();
  }
  // Guests are shared by every copy of the meeting; they go with the last copy.
  Statement left(db, "SELECT 1 FROM events WHERE ical_uid = ?1 LIMIT 1");
  left.bind(1, uid);
  if (!left.step()) Statement(db, "DELETE FROM attendees WHERE ical_uid = ?1").bind(1, uid).run();
  return true;
}

}  // namespace ferrowin::cloud::dav
