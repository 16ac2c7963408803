#pragma once
// Copies of one meeting in the calendars of the user's other accounts: made when
// such an account is invited, kept in step when the organizer changes the meeting.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events/event_lookup.hpp"
#include "events/event_store.hpp"
#include "events/event_write.hpp"

namespace ferrowin::cloud::events {

// Guests who are the user's other accounts get the invitation in that account's
// primary calendar: a copy sharing the meeting's uid and guest list. An account
// that already holds a copy gets no second one.
void invite_other_accounts(store::Database& db, const std::vector<CalendarInfo>& cals,
                           const CalendarInfo& organizer, const EventRow& row,
                           const std::vector<Guest>& guests,
                           const std::function<std::string()>& next_id);

// What a change to one copy of a meeting means for every copy: title, time,
// notes, place and call link. Busy and the calendar are each copy's own.
void apply_meeting_fields(const EventWrite& w, const std::optional<Timing>& timing,
                          ExceptionRow& ex);
void apply_meeting_fields(const EventWrite& w, const std::optional<Timing>& timing, EventRow& row);

// Carries the organizer's change of `target` to the copies in the user's other calendars.
void follow_organizer(store::Database& db, std::string_view user_id, const Target& target,
                      const EventWrite& w, const std::optional<Timing>& timing,
                      const std::optional<std::string>& meeting_url, const std::string& now);

}  // namespace ferrowin::cloud::events
