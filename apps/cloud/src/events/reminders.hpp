#pragma once
// Reminders of an event and the defaults of a calendar: how they are checked,
// stored and turned into the instants to alert at. Timed events are reminded a
// number of minutes before their start; all-day events a number of days before
// their first day at a time of day in the user's zone.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "events/time_forms.hpp"

namespace ferrowin::cloud::events {

inline constexpr int kMaxReminders = 5;
inline constexpr int kMaxMinutesBefore = 7 * 24 * 60;
inline constexpr int kMaxDaysBefore = 7;

struct Reminder {
  bool all_day = false;
  int minutes_before = 0;  // timed
  int days_before = 0;     // all-day
  int at_minutes = 0;      // all-day: minutes after midnight
  // Minutes from the reminder to the start of its event's first day (all-day)
  // or its start (timed); names the reminder in the alert it gives.
  int offset_minutes() const { return all_day ? days_before * 1440 - at_minutes : minutes_before; }
};

// A list as the write payloads send it: every item `{ "minutesBefore": n }` or
// `{ "daysBefore": d, "at": "HH:MM" }`, duplicates dropped, in the order given.
Result<std::vector<Reminder>> parse_reminders(const nlohmann::json& list, std::string_view what);
// Stored and sent form: a JSON array in the shape parse_reminders reads.
std::string reminders_text(const std::vector<Reminder>& list);
// A stored text read back; an unreadable one counts as no reminders.
std::vector<Reminder> reminders_from_text(std::string_view text);
// The refusal when a list does not fit the kind of event it is for, if any.
std::optional<std::string> reminder_kind_mismatch(const std::vector<Reminder>& list, bool all_day);

// The instant a reminder alerts at. Timed: `start_utc` minus the minutes.
// All-day: the wall of `at` on `days_before` days before `first_day` in `zone`
// (a wall skipped by a clock change moves forward, as every wall does).
std::optional<Seconds> alert_instant(const Reminder& r, const std::optional<Seconds>& start_utc,
                                     const std::optional<date::year_month_day>& first_day,
                                     const date::time_zone& zone);

}  // namespace ferrowin::cloud::events
