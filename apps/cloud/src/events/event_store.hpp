#pragma once
// Rows of the event tables and the statements that read and write them. Shared by
// the service and the demo seeding; everything goes through bound parameters.
#include <optional>
#include <string>
#include <vector>

#include "events/event_write.hpp"
#include "events/recurrence.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::events {

struct EventRow {
  std::string id, calendar_id, ical_uid, title = "(no title)";
  Timing timing;
  std::optional<std::string> rrule;
  std::string status = "confirmed";
  bool busy = true;
  std::optional<std::string> event_type, auto_decline_mode, color, meeting_url, location, place_id,
      place_name, description, organizer_email, travel_for_event_id;
  std::optional<double> lat, lng;
  std::string updated_at;
  // The event's own reminders as stored JSON; none means its calendar's defaults.
  std::optional<std::string> reminders;
};

// Overrides of one occurrence of a series; unset members follow the series.
struct ExceptionRow {
  std::string series_id, original_start;
  bool cancelled = false;
  std::optional<std::string> title;
  std::optional<Timing> timing;
  std::optional<std::string> status;
  std::optional<bool> busy;
  std::optional<std::string> event_type, auto_decline_mode, color, meeting_url, location, place_id,
      place_name, description;
  std::optional<double> lat, lng;
  std::string updated_at;
};

struct Guest {
  std::optional<std::string> email;
  std::string name;
  std::string status = "needsAction";
  bool organizer = false;
};

// The calendar an event lives in, as the event record shows it.
struct CalendarInfo {
  std::string id, summary, color, access_role, account_id, account_email;
  bool writable() const { return access_role == "owner" || access_role == "writer"; }
};

inline constexpr const char* kAllOccurrences = "*";

std::vector<CalendarInfo> user_calendars(const store::Database& db, std::string_view user_id);
std::vector<CalendarInfo> user_calendars(store::Statement& st, std::string_view user_id);
extern const char* const kCalendarsSql;

// What a kept window answer depends on, as store::Database::note_changed names
// it: the events (and their exceptions) of one calendar, and the guest list of
// one iCalendar uid, which every copy of the meeting in any calendar shows.
std::string calendar_key(std::string_view calendar_id);
std::string guests_key(std::string_view ical_uid);
// The times a stored row is found at by window reads (span_start, span_end):
// what a write to the row can change under its calendar's key. A series' span
// covers every occurrence and moved exception it lists.
store::Span stored_span(const Timing& t);
// Notes the calendar an event is stored in now, if any.
void note_event_calendar(store::Database& db, std::string_view event_id);

// The writes below note what they change (inside a store::KeyedChanges scope).
void insert_event(store::Database& db, EventRow row);
void save_event(store::Database& db, EventRow row);
std::optional<EventRow> load_event(const store::Database& db, std::string_view id);
// Reads an event row from a statement selecting kEventColumns.
EventRow read_event(const store::Statement& st);
// The same into a row already in place; every member is assigned.
void read_event(const store::Statement& st, EventRow& into);
extern const char* const kEventColumns;

// What a listing shows of an event, borrowed from a statement's row or a row
// built in memory: a listing reads most rows without copying them.
struct EventView {
  std::string_view id, ical_uid, title, start_wall, end_wall, status;
  bool all_day = false, busy = true, repeats = false;
  std::optional<std::string_view> start_tz, end_tz, start_utc, end_utc, event_type,
      auto_decline_mode, color, meeting_url, location, place_id, place_name, description, reminders;
  std::optional<double> lat, lng;
  // Occurrences of a series: the series' id and its rule (without "RRULE:").
  std::optional<std::string_view> series_id, series_rule;
};
// Of a statement selecting kEventColumns: valid until it steps again.
EventView view_event(const store::Statement& st);
// Of a row: valid while the row is unchanged.
EventView view_event(const EventRow& row);

std::vector<ExceptionRow> load_exceptions(const store::Database& db, std::string_view series_id);
// The same with a statement prepared from kExceptionsSql, for loops.
std::vector<ExceptionRow> load_exceptions(store::Statement& st, std::string_view series_id);
extern const char* const kExceptionsSql;
void save_exception(store::Database& db, const ExceptionRow& ex);

// Guests of an occurrence: its own list when one was written, else the series'.
std::vector<Guest> load_guests(const store::Database& db, const std::string& ical_uid,
                               const std::string& occurrence);
// The same with a statement prepared from kGuestsSql, for loops.
std::vector<Guest> load_guests(store::Statement& st, const std::string& ical_uid,
                               const std::string& occurrence);
extern const char* const kGuestsSql;
void replace_guests(store::Database& db, const std::string& ical_uid, const std::string& occurrence,
                    const std::vector<Guest>& guests);

// Occurrence keys: the original start as stored ("...Z" or a date), and the
// compact suffix of the occurrence id.
std::string occurrence_key(const EventRow& series, const Occurrence& occ);
std::string occurrence_id(const EventRow& series, const Occurrence& occ);

// The record of one occurrence of a series, before exceptions.
EventRow occurrence_row(const EventRow& series, const Occurrence& occ);
void apply_exception(EventRow& row, const ExceptionRow& ex);

// The first wall of a series (all-day: midnight of its start date) and its zone.
LocalSeconds series_first_wall(const EventRow& series);
const date::time_zone* series_zone(const EventRow& series);

}  // namespace ferrowin::cloud::events
