/*
 * Maps events, their per-occurrence exceptions and guest lists between SQL rows and structs, and
 * builds single occurrences from a series. On a write, the row's time span is computed first, then
 * the change is noted under a calendar or guest key, then the statement runs. For a repeating
 * event, occurrence_row turns one expanded occurrence into a plain event row, and apply_exception
 * lays the stored changes over it. Columns are matched by position, so each SQL text and the code
 * that reads or binds it must change together. Nothing here opens a transaction, so a caller that
 * needs several statements to hold together has to provide one.
 */
#include "events/event_store.hpp"

#include <limits>

namespace ferrowin::cloud::events {
namespace {

using store::Statement;

// In seconds. A single event counts as long only above this: exactly eight days (691200) does not,
// one second more does.
constexpr std::int64_t kLongSpan = 8 * 86400;
// End of an endless series' span: 9999-12-31.
constexpr std::int64_t kForever = 253402300799;

// Keeps NULL apart from 0.0, which is a valid latitude or longitude.
std::optional<double> opt_real(const Statement& st, int col) {
  return st.is_null(col) ? std::nullopt : std::optional<double>(st.real(col));
}

// Span of a series: from its first occurrence to the end of its last one.
void fill_series_span(EventRow& row) {
  // Needs row.rrule to be set. fill_span first gives the span of the first occurrence, whose
  // length is then reused for the last one.
  Timing& t = row.timing;
  fill_span(t);
  const std::int64_t length = t.span_end - t.span_start;
  auto last = last_occurrence(*row.rrule, series_first_wall(row), t.all_day, series_zone(row));
  if (!last) {
    t.span_end = kForever;
  } else {
    // The end lies a day past the last occurrence's end: a one-hour meeting last starting at
    // 1000000 gives 1000000 + 3600 + 86400 = 1090000. For all-day series the day taken off here is
    // added back on the next line. The max keeps the span from ending before the first occurrence
    // does.
    const std::int64_t last_start = epoch(last->instant) - (t.all_day ? 86400 : 0);
    t.span_end = std::max(t.span_end, last_start + length + (t.all_day ? 86400 : 0) + 86400);
  }
}

// Parameter numbers shared by the INSERT and the UPDATE, so a new column needs the same number in
// both. The spans must be filled in beforehand, because ?30, the long_span flag, is worked out
// from them; it is set for every series, however short its run.
void bind_row(Statement& st, const EventRow& r) {
  const Timing& t = r.timing;
  st.bind(1, r.id)
      .bind(2, r.calendar_id)
      .bind(3, r.ical_uid)
      .bind(4, r.title)
      .bind(5, t.all_day)
      .bind(6, t.start_wall)
      .bind(7, t.end_wall)
      .bind(8, t.start_tz)
      .bind(9, t.end_tz)
      .bind(10, t.start_utc)
      .bind(11, t.end_utc)
      .bind(12, r.rrule)
      .bind(13, r.status)
      .bind(14, r.busy)
      .bind(15, r.event_type)
      .bind(16, r.auto_decline_mode)
      .bind(17, r.color)
      .bind(18, r.meeting_url)
      .bind(19, r.location)
      .bind(20, r.place_id)
      .bind(21, r.place_name)
      .bind(22, r.lat)
      .bind(23, r.lng)
      .bind(24, r.description)
      .bind(25, r.organizer_email)
      .bind(26, r.travel_for_event_id)
      .bind(27, r.updated_at)
      .bind(28, t.span_start)
      .bind(29, t.span_end)
      .bind(30, r.rrule.has_value() || t.span_end - t.span_start > kLongSpan)
      .bind(31, r.reminders);
}

// Recomputes the spans from the times and the rule, so whatever span a caller left in the row has
// no effect on what is stored.
void prepare_spans(EventRow& r) {
  if (r.rrule) {
    fill_series_span(r);
  } else {
    fill_span(r.timing);
  }
}

}  // namespace

// The order is a contract: read_event and view_event fetch these by index, 0 for id to 29 for
// reminders. A column added in the middle shifts every index after it. long_span is written but
// not part of this list, so it is not read back.
const char* const kEventColumns =
    "id, calendar_id, ical_uid, title, all_day, start_wall, end_wall, start_tz, end_tz, "
    "start_utc, end_utc, rrule, status, busy, event_type, auto_decline_mode, color, "
    "meeting_url, location, place_id, place_name, lat, lng, description, organizer_email, "
    "travel_for_event_id, updated_at, span_start, span_end, reminders";

EventRow read_event(const Statement& st) {
  EventRow r;
  read_event(st, r);
  return r;
}

// Assigns every column, with NULL becoming an empty optional, so a row object reused for the next
// record keeps nothing of the previous one in these fields.
void read_event(const Statement& st, EventRow& r) {
  r.id = st.text(0);
  r.calendar_id = st.text(1);
  r.ical_uid = st.text(2);
  r.title = st.text(3);
  r.timing.all_day = st.int64(4) != 0;
  r.timing.start_wall = st.text(5);
  r.timing.end_wall = st.text(6);
  r.timing.start_tz = st.opt_text(7);
  r.timing.end_tz = st.opt_text(8);
  r.timing.start_utc = st.opt_text(9);
  r.timing.end_utc = st.opt_text(10);
  r.rrule = st.opt_text(11);
  r.status = st.text(12);
  r.busy = st.int64(13) != 0;
  r.event_type = st.opt_text(14);
  r.auto_decline_mode = st.opt_text(15);
  r.color = st.opt_text(16);
  r.meeting_url = st.opt_text(17);
  r.location = st.opt_text(18);
  r.place_id = st.opt_text(19);
  r.place_name = st.opt_text(20);
  r.lat = opt_real(st, 21);
  r.lng = opt_real(st, 22);
  r.description = st.opt_text(23);
  r.organizer_email = st.opt_text(24);
  r.travel_for_event_id = st.opt_text(25);
  r.updated_at = st.text(26);
  r.timing.span_start = st.int64(27);
  r.timing.span_end = st.int64(28);
  r.reminders = st.opt_text(29);
}

// Takes the same column order as read_event but skips the calendar, organizer, travel link, update
// time and spans. Of the rule it keeps only whether there is one.
EventView view_event(const Statement& st) {
  EventView v;
  v.id = st.view(0);
  v.ical_uid = st.view(2);
  v.title = st.view(3);
  v.all_day = st.int64(4) != 0;
  v.start_wall = st.view(5);
  v.end_wall = st.view(6);
  v.start_tz = st.opt_view(7);
  v.end_tz = st.opt_view(8);
  v.start_utc = st.opt_view(9);
  v.end_utc = st.opt_view(10);
  v.repeats = !st.is_null(11);
  v.status = st.view(12);
  v.busy = st.int64(13) != 0;
  v.event_type = st.opt_view(14);
  v.auto_decline_mode = st.opt_view(15);
  v.color = st.opt_view(16);
  v.meeting_url = st.opt_view(17);
  v.location = st.opt_view(18);
  v.place_id = st.opt_view(19);
  v.place_name = st.opt_view(20);
  v.lat = opt_real(st, 21);
  v.lng = opt_real(st, 22);
  v.description = st.opt_view(23);
  v.reminders = st.opt_view(29);
  return v;
}

// Gives the same view for a row held in memory, such as one from occurrence_row; that one has no
// rule any more, so `repeats` is false for it.
EventView view_event(const EventRow& r) {
  // Takes the optional by reference so that the view points into the string held by r, not into a
  // copy that is gone on return. The row therefore has to outlive the views made from it.
  const auto opt = [](const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
  };
  const Timing& t = r.timing;
  EventView v;
  v.id = r.id;
  v.ical_uid = r.ical_uid;
  v.title = r.title;
  v.all_day = t.all_day;
  v.start_wall = t.start_wall;
  v.end_wall = t.end_wall;
  v.start_tz = opt(t.start_tz);
  v.end_tz = opt(t.end_tz);
  v.start_utc = opt(t.start_utc);
  v.end_utc = opt(t.end_utc);
  v.repeats = r.rrule.has_value();
  v.status = r.status;
  v.busy = r.busy;
  v.event_type = opt(r.event_type);
  v.auto_decline_mode = opt(r.auto_decline_mode);
  v.color = opt(r.color);
  v.meeting_url = opt(r.meeting_url);
  v.location = opt(r.location);
  v.place_id = opt(r.place_id);
  v.place_name = opt(r.place_name);
  v.lat = r.lat;
  v.lng = r.lng;
  v.description = opt(r.description);
  v.reminders = opt(r.reminders);
  return v;
}

// The user's own name and colour for a calendar win over the calendar's. The six columns fill
// CalendarInfo by position, so their order must follow its fields.
const char* const kCalendarsSql =
    "SELECT c.id, COALESCE(c.user_summary, c.summary), COALESCE(c.user_color, c.color), "
    "c.access_role, a.id, a.email "
    "FROM calendars c JOIN accounts a ON a.id = c.account_id "
    "WHERE a.user_id = ?1 ORDER BY c.id";

std::vector<CalendarInfo> user_calendars(const store::Database& db, std::string_view user_id) {
  Statement st(db, kCalendarsSql);
  return user_calendars(st, user_id);
}

// The statement must have been prepared from kCalendarsSql. Resetting it first lets a caller keep
// one prepared statement and run it for user after user.
std::vector<CalendarInfo> user_calendars(Statement& st, std::string_view user_id) {
  st.reset();
  st.bind(1, user_id);
  std::vector<CalendarInfo> out;
  while (st.step()) {
    out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5)});
  }
  return out;
}

// The prefix keeps calendars and guest lists apart among the change keys: the same id "x" gives
// "calendar x" here and "guests x" below. Writers and readers must build keys through these
// functions, or a change would not match what was read.
std::string calendar_key(std::string_view calendar_id) {
  return "calendar " + std::string(calendar_id);
}

std::string guests_key(std::string_view ical_uid) { return "guests " + std::string(ical_uid); }

// Meaningful only once the spans are filled in; the writers below call it after prepare_spans so
// that the noted range equals the stored one.
store::Span stored_span(const Timing& t) { return {t.span_start, t.span_end}; }

// For changes where only the event's id is at hand. It looks the calendar up in the stored row, so
// it has to run while that row still exists; for an unknown id nothing is noted.
void note_event_calendar(store::Database& db, std::string_view event_id) {
  Statement q(db, "SELECT calendar_id FROM events WHERE id = ?1");
  q.bind(1, event_id);
  if (q.step()) db.note_changed(calendar_key(q.text(0)));
}

// The row is taken by value because its spans are rewritten here; the caller's own copy keeps its
// old ones.
void insert_event(store::Database& db, EventRow row) {
  prepare_spans(row);
  db.note_changed(calendar_key(row.calendar_id), stored_span(row.timing));
  // long_span follows kEventColumns, whose last entry is reminders, hence ?31 before ?30 at the
  // end of the values.
  Statement st(db, std::string("INSERT INTO events (") + kEventColumns +
                       ", long_span) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                       "?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, "
                       "?27, ?28, ?29, ?31, ?30)");
  bind_row(st, row);
  st.run();
}

// Overwrites every column except the id, so the row must be complete: load it, change it, save it.
// An optional left empty erases the stored value.
void save_event(store::Database& db, EventRow row) {
  // A move leaves the old calendar and the old times as well.
  Statement was(db, "SELECT calendar_id, span_start, span_end FROM events WHERE id = ?1");
  // Has to be read before the UPDATE replaces it. For an event moved from Monday to Friday, this
  // notes Monday's range and the later call notes Friday's.
  was.bind(1, row.id);
  if (was.step()) db.note_changed(calendar_key(was.text(0)), {was.int64(1), was.int64(2)});
  prepare_spans(row);
  // A moved occurrence may lie outside the rule's own run; keep it reachable.
  if (row.rrule) {
    // Only exceptions that have a time of their own and are not cancelled count. They can widen
    // the span but not shrink it: if a weekly series ends in June and one occurrence was moved to
    // August, span_end reaches August. save_exception leaves the series' span alone, so a moved
    // occurrence is taken in when the series is saved after it.
    Statement ex(db,
                 "SELECT start_utc, end_utc, start_wall, end_wall, all_day FROM event_exceptions "
                 "WHERE series_id = ?1 AND all_day IS NOT NULL AND cancelled = 0");
    ex.bind(1, row.id);
    while (ex.step()) {
      Timing t;
      t.all_day = ex.int64(4) != 0;
      t.start_utc = ex.opt_text(0);
      t.end_utc = ex.opt_text(1);
      t.start_wall = ex.text(2);
      t.end_wall = ex.text(3);
      fill_span(t);
      row.timing.span_start = std::min(row.timing.span_start, t.span_start);
      row.timing.span_end = std::max(row.timing.span_end, t.span_end);
    }
  }
  // Comes after the widening, so that the noted range also covers the moved occurrences.
  db.note_changed(calendar_key(row.calendar_id), stored_span(row.timing));
  Statement st(db,
               "UPDATE events SET calendar_id = ?2, ical_uid = ?3, title = ?4, all_day = ?5, "
               "start_wall = ?6, end_wall = ?7, start_tz = ?8, end_tz = ?9, start_utc = ?10, "
               "end_utc = ?11, rrule = ?12, status = ?13, busy = ?14, event_type = ?15, "
               "auto_decline_mode = ?16, color = ?17, meeting_url = ?18, location = ?19, "
               "place_id = ?20, place_name = ?21, lat = ?22, lng = ?23, description = ?24, "
               "organizer_email = ?25, travel_for_event_id = ?26, updated_at = ?27, "
               "span_start = ?28, span_end = ?29, long_span = ?30, reminders = ?31 WHERE id = ?1");
  bind_row(st, row);
  st.run();
}

// Returns nullopt when no event has this id. Ids made by occurrence_id are not looked up in any
// special way here; they match only if a row is stored under that very id.
std::optional<EventRow> load_event(const store::Database& db, std::string_view id) {
  Statement st(db, std::string("SELECT ") + kEventColumns + " FROM events WHERE id = ?1");
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return read_event(st);
}

// Cancelled occurrences are included, and no order is promised, so callers must check `cancelled`
// and not rely on the sequence.
const char* const kExceptionsSql =
    "SELECT series_id, original_start, cancelled, title, all_day, start_wall, end_wall, "
    "start_tz, end_tz, start_utc, end_utc, status, busy, event_type, auto_decline_mode, color, "
    "meeting_url, location, place_id, place_name, lat, lng, description, updated_at "
    "FROM event_exceptions WHERE series_id = ?1";

std::vector<ExceptionRow> load_exceptions(const store::Database& db, std::string_view series_id) {
  Statement st(db, kExceptionsSql);
  return load_exceptions(st, series_id);
}

// An empty optional in the result means that the occurrence keeps the series' value, which is why
// NULL is carried through instead of being turned into a default.
std::vector<ExceptionRow> load_exceptions(Statement& st, std::string_view series_id) {
  st.reset();
  st.bind(1, series_id);
  std::vector<ExceptionRow> out;
  while (st.step()) {
    ExceptionRow e;
    e.series_id = st.text(0);
    e.original_start = st.text(1);
    e.cancelled = st.int64(2) != 0;
    e.title = st.opt_text(3);
    // all_day stands for the whole group of time columns: NULL there means the occurrence was not
    // moved and the other six are ignored. Otherwise the span is computed here, since the table
    // holds none and apply_exception copies the timing as it is.
    if (!st.is_null(4)) {
      Timing t;
      t.all_day = st.int64(4) != 0;
      t.start_wall = st.text(5);
      t.end_wall = st.text(6);
      t.start_tz = st.opt_text(7);
      t.end_tz = st.opt_text(8);
      t.start_utc = st.opt_text(9);
      t.end_utc = st.opt_text(10);
      fill_span(t);
      e.timing = t;
    }
    e.status = st.opt_text(11);
    // Three states: NULL leaves the series' setting, while 0 and 1 override it.
    if (!st.is_null(12)) e.busy = st.int64(12) != 0;
    e.event_type = st.opt_text(13);
    e.auto_decline_mode = st.opt_text(14);
    e.color = st.opt_text(15);
    e.meeting_url = st.opt_text(16);
    e.location = st.opt_text(17);
    e.place_id = st.opt_text(18);
    e.place_name = st.opt_text(19);
    e.lat = opt_real(st, 20);
    e.lng = opt_real(st, 21);
    e.description = st.opt_text(22);
    e.updated_at = st.text(23);
    out.push_back(std::move(e));
  }
  return out;
}

// Writes the complete record for one occurrence, replacing any earlier one with the same series
// and original start. Fields left unset in e do not keep their former stored values, so a partial
// change must first be merged into the loaded exception.
void save_exception(store::Database& db, const ExceptionRow& e) {
  note_event_calendar(db, e.series_id);
  static constexpr const char* kColumns =
      "(series_id, original_start, cancelled, "
      "title, all_day, start_wall, end_wall, start_tz, end_tz, start_utc, end_utc, "
      "status, busy, event_type, auto_decline_mode, color, meeting_url, location, "
      "place_id, place_name, lat, lng, description, updated_at) VALUES (?1, ?2, ?3, ?4, "
      "?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, "
      "?22, ?23, ?24)";
  // SQLite replaces the whole row by itself, whereas PostgreSQL needs each column named in the
  // update. A new column must be added there too, or a second save would leave its old value in
  // place on PostgreSQL.
  Statement st(db, db.is_postgres()
                       ? std::string("INSERT INTO event_exceptions ") + kColumns +
                             " ON CONFLICT (series_id, original_start) DO UPDATE SET "
                             "cancelled = excluded.cancelled, title = excluded.title, "
                             "all_day = excluded.all_day, start_wall = excluded.start_wall, "
                             "end_wall = excluded.end_wall, start_tz = excluded.start_tz, "
                             "end_tz = excluded.end_tz, start_utc = excluded.start_utc, "
                             "end_utc = excluded.end_utc, status = excluded.status, "
                             "busy = excluded.busy, event_type = excluded.event_type, "
                             "auto_decline_mode = excluded.auto_decline_mode, "
                             "color = excluded.color, meeting_url = excluded.meeting_url, "
                             "location = excluded.location, place_id = excluded.place_id, "
                             "place_name = excluded.place_name, lat = excluded.lat, "
                             "lng = excluded.lng, description = excluded.description, "
                             "updated_at = excluded.updated_at"
                       : std::string("INSERT OR REPLACE INTO event_exceptions ") + kColumns);
  st.bind(1, e.series_id).bind(2, e.original_start).bind(3, e.cancelled).bind(4, e.title);
  if (e.timing) {
    st.bind(5, e.timing->all_day)
        .bind(6, e.timing->start_wall)
        .bind(7, e.timing->end_wall)
        .bind(8, e.timing->start_tz)
        .bind(9, e.timing->end_tz)
        .bind(10, e.timing->start_utc)
        .bind(11, e.timing->end_utc);
  } else {
    // Clears all seven time columns, all_day among them, which load_exceptions reads as "not
    // moved".
    for (int i = 5; i <= 11; ++i) st.bind_null(i);
  }
  st.bind(12, e.status)
      .bind(13, e.busy)
      .bind(14, e.event_type)
      .bind(15, e.auto_decline_mode)
      .bind(16, e.color)
      .bind(17, e.meeting_url)
      .bind(18, e.location)
      .bind(19, e.place_id)
      .bind(20, e.place_name)
      .bind(21, e.lat)
      .bind(22, e.lng)
      .bind(23, e.description)
      .bind(24, e.updated_at);
  st.run();
}

// '*' marks the list of the whole series. The comparison sorts false before true, so the
// occurrence's own guests come first and the loader can stop at the first row of the other list.
const char* const kGuestsSql =
    "SELECT email, name, status, organizer, occurrence FROM attendees "
    "WHERE ical_uid = ?1 AND occurrence IN (?2, '*') "
    "ORDER BY occurrence = '*', position, rowid";

std::vector<Guest> load_guests(const store::Database& db, const std::string& ical_uid,
                               const std::string& occurrence) {
  Statement st(db, kGuestsSql);
  return load_guests(st, ical_uid, occurrence);
}

// Returns one list, never a mix: with two guests stored for the occurrence and five under '*', the
// result is the two. Without rows of its own, the occurrence gets the '*' list.
std::vector<Guest> load_guests(Statement& st, const std::string& ical_uid,
                               const std::string& occurrence) {
  st.reset();
  st.bind(1, ical_uid).bind(2, occurrence);
  std::vector<Guest> out;
  std::optional<std::string> list_of;
  while (st.step()) {
    std::string occ = st.text(4);
    if (list_of && *list_of != occ) break;  // the occurrence's own list wins
    list_of = occ;
    out.push_back({st.opt_text(0), st.text(1), st.text(2), st.int64(3) != 0});
  }
  return out;
}

// Replaces just the list of this occurrence (or of '*'); other lists of the same event stay. An
// empty vector leaves the list without rows. The key carries no occurrence, so a change to one
// list is noted for all lists of the event.
void replace_guests(store::Database& db, const std::string& ical_uid, const std::string& occurrence,
                    const std::vector<Guest>& guests) {
  db.note_changed(guests_key(ical_uid));
  Statement del(db, "DELETE FROM attendees WHERE ical_uid = ?1 AND occurrence = ?2");
  del.bind(1, ical_uid).bind(2, occurrence).run();
  // A guest named twice keeps the later entry.
  Statement ins(db, db.is_postgres()
                        ? "INSERT INTO attendees (ical_uid, occurrence, email, name, status, "
                          "organizer, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                          "ON CONFLICT (ical_uid, occurrence, email) DO UPDATE SET "
                          "name = excluded.name, status = excluded.status, "
                          "organizer = excluded.organizer, position = excluded.position"
                        : "INSERT OR REPLACE INTO attendees (ical_uid, occurrence, email, name, "
                          "status, organizer, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  // Counts entries, not distinct guests: for A, B, A the positions are 0, 1, 2, and as the later A
  // wins, the list reads back as B, A.
  int position = 0;
  for (const Guest& g : guests) {
    ins.reset();
    ins.bind(1, ical_uid)
        .bind(2, occurrence)
        .bind(3, g.email)
        .bind(4, g.name)
        .bind(5, g.status)
        .bind(6, g.organizer)
        .bind(7, position++)
        .run();
  }
}

// The wall time the rule is expanded from, midnight of the first date for all-day series. The
// stored text is dereferenced unchecked, so it must be in a form the parsers accept.
LocalSeconds series_first_wall(const EventRow& s) {
  if (s.timing.all_day) {
    return LocalSeconds{date::local_days{*parse_date(s.timing.start_wall)}.time_since_epoch()};
  }
  return *parse_wall(s.timing.start_wall);
}

// Null for all-day events and for events without a start zone; callers must handle that before
// converting between walls and instants.
const date::time_zone* series_zone(const EventRow& s) {
  if (s.timing.all_day || !s.timing.start_tz) return nullptr;
  return find_zone(*s.timing.start_tz);
}

// Names the occurrence by its place in the rule, not by any moved time: the date for all-day
// series, the instant for timed ones. An instant stays unique when clocks go back and a wall time
// occurs twice.
std::string occurrence_key(const EventRow& series, const Occurrence& occ) {
  if (series.timing.all_day) {
    return format_date(date::year_month_day{date::floor<date::days>(occ.wall)});
  }
  return format_instant(occ.instant);
}

std::string occurrence_id(const EventRow& series, const Occurrence& occ) {
  if (series.timing.all_day) {
    return series.id + "_" + compact_date(date::year_month_day{date::floor<date::days>(occ.wall)});
  }
  return series.id + "_" + compact_instant(occ.instant);
}

// Copies the series and replaces only what differs per occurrence. Exceptions are not looked at
// here; apply_exception adds them afterwards.
EventRow occurrence_row(const EventRow& s, const Occurrence& occ) {
  EventRow r = s;
  r.id = occurrence_id(s, occ);
  // The result is a single event; with the rule left in, it would pass for a series itself.
  r.rrule.reset();
  Timing& t = r.timing;
  if (t.all_day) {
    // Keeps the length in days: a series stored as 1 May to 3 May gives an occurrence on 10 May
    // the end date 12 May.
    const auto first = date::sys_days{*parse_date(s.timing.start_wall)};
    const auto last = date::sys_days{*parse_date(s.timing.end_wall)};
    const auto day = date::sys_days{date::floor<date::days>(occ.wall).time_since_epoch()};
    t.start_wall = format_date(day);
    t.end_wall = format_date(day + (last - first));
  } else {
    const date::time_zone* end_zone = t.end_tz ? find_zone(*t.end_tz) : nullptr;
    const date::time_zone* start_zone = series_zone(s);
    Seconds end_instant;
    // Measured on the wall clock: a 22:00-06:00 shift still ends at 06:00 on the night clocks go
    // forward, though only seven hours pass.
    if (t.end_tz == t.start_tz && start_zone != nullptr) {
      // Same zone: the walls repeat, so a 09:00-10:00 meeting stays so across DST.
      const auto length = *parse_wall(s.timing.end_wall) - *parse_wall(s.timing.start_wall);
      end_instant = wall_to_instant(occ.wall + length, *start_zone);
    } else {
      // With different zones, or none, the elapsed time is kept instead: a flight of two hours
      // stays two hours whatever the clocks do at either end. This needs both instants to be
      // stored on the series.
      end_instant =
          occ.instant + (*parse_instant(*s.timing.end_utc) - *parse_instant(*s.timing.start_utc));
    }
    t.start_wall = format_wall(occ.wall);
    t.start_utc = format_instant(occ.instant);
    t.end_utc = format_instant(end_instant);
    // Derived from the final instant, so it is a time that exists in the end zone. Without an end
    // zone the wall is the instant read as UTC.
    t.end_wall = end_zone ? format_wall(instant_to_wall(end_instant, *end_zone))
                          : format_wall(LocalSeconds{end_instant.time_since_epoch()});
    // The stored wall may sit in a gap; print the wall the instant really has.
    if (start_zone) t.start_wall = format_wall(instant_to_wall(occ.instant, *start_zone));
  }
  // The copy still carries the span of the whole series, up to kForever for an endless one, so it
  // must be computed anew for this occurrence.
  fill_span(t);
  return r;
}

// Lays the exception over a row from occurrence_row. The id is untouched, so a moved occurrence
// keeps the id of its original slot. `cancelled` is not checked; the caller has to leave out such
// occurrences itself.
void apply_exception(EventRow& r, const ExceptionRow& e) {
  if (e.title) r.title = *e.title;
  if (e.timing) r.timing = *e.timing;
  if (e.status) r.status = *e.status;
  if (e.busy) r.busy = *e.busy;
  // Unset keeps the series' value, an empty string clears it, anything else replaces it. For a red
  // series, a colour of "" gives an occurrence with no colour.
  auto take = [](std::optional<std::string>& dst, const std::optional<std::string>& src) {
    if (src) dst = src->empty() ? std::nullopt : src;
  };
  take(r.event_type, e.event_type);
  take(r.auto_decline_mode, e.auto_decline_mode);
  take(r.color, e.color);
  take(r.meeting_url, e.meeting_url);
  take(r.location, e.location);
  take(r.description, e.description);
  // The place changes as one unit, so that a new id never ends up with the old name or
  // coordinates. Without a place_id in the exception, its name and coordinates are ignored.
  if (e.place_id) {
    r.place_id = e.place_id->empty() ? std::nullopt : e.place_id;
    r.place_name = e.place_name;
    r.lat = e.lat;
    r.lng = e.lng;
  }
}

}  // namespace ferrowin::cloud::events
