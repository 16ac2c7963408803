#pragma once
// iCalendar (RFC 5545) text to and from the service's event records, through
// libical. Times come out in the service's forms: walls in an IANA zone, dates
// for all-day events, occurrence keys as the store keeps them ("...Z" instants
// for timed series, dates for all-day ones).
//
// Reading is per component: one VEVENT that cannot be read is reported in
// `skipped` and the rest of the file still comes through. Zones named in the
// file resolve in this order: an IANA id (also behind a vendor prefix such as
// "/mozilla.org/.../Europe/Paris"), a Windows zone name, the rules of the file's
// own VTIMEZONE matched against the zone database; floating times are read in
// the zone the caller gives (the user's display zone).
#include <date/tz.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events/event_write.hpp"
#include "events/reminders.hpp"

namespace ferrowin::cloud::ical {

struct Attendee {
  std::string email;  // without "mailto:"; may be empty for a guest known by name only
  std::string name;
  std::string status = "needsAction";  // accepted, declined, tentative, needsAction
  bool organizer = false;
};

// One VEVENT: a single event, the master of a series, or an override of one
// occurrence (then `recurrence_id` is set).
struct Component {
  std::string uid;
  std::optional<std::string> recurrence_id;  // occurrence key
  std::string title;
  events::Timing timing;                     // span columns filled in
  std::optional<std::string> rrule;          // without "RRULE:"
  std::vector<std::string> rdates, exdates;  // occurrence keys
  std::string status = "confirmed";          // confirmed, tentative, cancelled
  bool busy = true;                          // TRANSP:OPAQUE
  std::optional<std::string> location, description, url, organizer_email;
  std::vector<Attendee> attendees;  // the organizer among them, flagged
  // The event's own reminders, from its alarms (see alarms.hpp); none when it
  // has no alarm, which leaves the calendar's defaults to it.
  std::optional<std::vector<events::Reminder>> reminders;
  // Alarms no reminder stands for, each a whole BEGIN:VALARM..END:VALARM block.
  std::vector<std::string> alarms;
  int sequence = 0;
  std::optional<std::string> updated;  // LAST-MODIFIED or DTSTAMP, as an instant
};

// Everything one UID stands for: the event (or series) and its overrides.
struct Event {
  Component main;
  std::vector<Component> overrides;
};

struct Skipped {
  std::string uid;  // empty when the component had none
  std::string reason;
};

struct Parsed {
  std::string name;           // X-WR-CALNAME of the first calendar, if any
  std::vector<Event> events;  // in the order their UIDs first appear
  std::vector<Skipped> skipped;
};

// Reads a VCALENDAR stream (one or more calendars). Invalid UTF-8 is repaired
// (each bad byte becomes U+FFFD) rather than refused.
Parsed parse_calendar(std::string_view text, const date::time_zone& floating_zone);

// One VCALENDAR holding the events, with a VTIMEZONE for every zone they use.
std::string to_vcalendar(const std::vector<Event>& events, std::string_view calendar_name = {});
std::string to_vcalendar(const Event& event);

// Text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string repair_utf8(std::string_view text);

// The IANA zone for a zone name as other programs write it (IANA, behind a
// vendor prefix, or a Windows name), or nullptr.
const date::time_zone* zone_for_name(std::string_view name);

}  // namespace ferrowin::cloud::ical
