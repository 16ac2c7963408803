#pragma once
// VALARM blocks to and from the event's reminders.
//
// An alarm maps to a reminder when it alerts once (no REPEAT), its ACTION is
// DISPLAY, AUDIO or EMAIL (the reminder alerts on screen whatever the action)
// and its TRIGGER is one of:
//  - a duration relative to the start (RELATED=START, the default): a timed
//    event is reminded that many whole minutes before (a trigger at or after
//    the start reminds at the start); an all-day event on the day the trigger
//    falls on, counted from the start of its first day, at the trigger's time
//    of day ("-PT15H" is the day before at 09:00, "PT9H" the day at 09:00);
//  - an instant (VALUE=DATE-TIME, in UTC) at or before the start of a single
//    timed event: the whole minutes between them.
// The reminder must also fit the service's limits (minutes and days before,
// at most five per event). Every other alarm (relative to the end, repeating,
// procedures, after an all-day event's first day, past a limit) is kept as the
// block it came as and written out again unchanged. An alarm with ACTION:NONE
// (RFC 9074) only says the event has alarms of its own, none of them alerting:
// an event whose reminders are an empty list is written with one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events/reminders.hpp"
#include "ical/calendar.hpp"

namespace ferrowin::cloud::ical {

// The reminder one VALARM block stands for on the component, if any.
std::optional<events::Reminder> reminder_of_alarm(std::string_view block, const Component& c);

// Moves the alarms a reminder stands for out of `c.alarms` into `c.reminders`
// (engaged whenever the component had an alarm at all). Alarms that give a
// reminder already taken are the same alarm and are dropped.
void take_reminders(Component& c);

// The VALARM block of a reminder: ACTION:DISPLAY with the title to show.
std::string alarm_of_reminder(const events::Reminder& r, std::string_view title);

// Every VALARM block to write for the component: its reminders of the event's
// kind, then its kept blocks that do not repeat one of them; an ACTION:NONE
// alarm when it has reminders of its own but nothing else to write.
std::vector<std::string> alarm_blocks(const Component& c);

// Turns the component's reminders back into the blocks it keeps, leaving the
// event to its calendar's defaults.
void keep_as_alarms(Component& c);

}  // namespace ferrowin::cloud::ical
