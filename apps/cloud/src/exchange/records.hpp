#pragma once
// Stored events to and from iCalendar records: a series with its exceptions,
// guests and the iCalendar-only extras.
#include <optional>
#include <string>
#include <vector>

#include "events/event_store.hpp"
#include "events/reminders.hpp"
#include "ical/calendar.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::exchange {

// An event's own reminders as a record carries them, and back to the column.
std::optional<std::vector<events::Reminder>> reminders_of(const events::EventRow& row);
std::optional<std::string> reminders_column(const ical::Component& c);

// The alarms of an event that no reminder stands for, as they came, and their
// replacement.
std::vector<std::string> kept_alarms(const store::Database& db, const std::string& event_id);
void keep_alarms(store::Database& db, const std::string& event_id,
                 const std::vector<std::string>& alarms);

// The record of a stored event (a series with its overrides and exclusions).
ical::Event read_record(const store::Database& db, const events::EventRow& row);

// Writes a record as the event `event_id` of a calendar; the id must be free.
// `now` is the instant text written as the rows' update time. A stored UID names
// one meeting wherever it is (its copies share one guest list), so a record whose
// UID another calendar already holds is kept under a UID of its own calendar
// (see file_uid): what a file brings never joins or changes another calendar's
// event.
void write_record(store::Database& db, const ical::Event& record, const std::string& calendar_id,
                  const std::string& event_id, const std::string& now);

// The UID a file gave an event, from the UID it is stored under.
std::string file_uid(const std::string& stored_uid, const std::string& calendar_id);

// Removes a stored event with its exceptions, extras and, when no other copy
// of the meeting is left, its guests.
void delete_event(store::Database& db, const events::EventRow& row);

// The event of a calendar with an iCalendar UID.
std::optional<events::EventRow> find_by_uid(const store::Database& db,
                                            const std::string& calendar_id, const std::string& uid);

}  // namespace ferrowin::cloud::exchange
