/*
 * Translates between VALARM text and a component's reminders in both directions, handing each
 * block to libical on its own. On the way in, take_reminders tries every block with
 * reminder_of_alarm and leaves in `alarms` what no reminder took over; on the way out,
 * alarm_blocks renders the reminders first and then adds the kept blocks. Both ways judge a block
 * against the component's timing and repeat fields, so these must be filled in before either is
 * called.
 */
#include "ical/alarms.hpp"

#include <libical/ical.h>

#include <algorithm>
#include <memory>

#include "events/time_forms.hpp"

namespace ferrowin::cloud::ical {
namespace {

using events::Reminder;

struct FreeComponent {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, FreeComponent>;

bool same(const Reminder& a, const Reminder& b) {
  return a.all_day == b.all_day && a.minutes_before == b.minutes_before &&
         a.days_before == b.days_before && a.at_minutes == b.at_minutes;
}

bool among(const std::vector<Reminder>& list, const Reminder& r) {
  return std::any_of(list.begin(), list.end(), [&](const Reminder& o) { return same(o, r); });
}

std::optional<Reminder> timed_minutes_before(long long seconds_before) {
  if (seconds_before < 0) return std::nullopt;
  // Seconds are refused, not rounded: 5400 gives 90 minutes, while 90 gives nothing and the caller
  // keeps the block as it came.
  if (seconds_before % 60 != 0 || seconds_before / 60 > events::kMaxMinutesBefore) {
    return std::nullopt;
  }
  Reminder r;
  r.minutes_before = static_cast<int>(seconds_before / 60);
  return r;
}

// Seconds from the start of the first day; -PT15H is the day before at 09:00.
std::optional<Reminder> all_day_at(long long seconds) {
  if (seconds % 60 != 0) return std::nullopt;
  const long long minutes = seconds / 60;
  // Rounds down, where plain division would round toward zero. For -PT15H, minutes is -900 and day
  // is -((900 + 1439) / 1440) = -1, which leaves at_minutes = -900 + 1440 = 540, or 09:00. Exactly
  // -1440 also gives day -1, at minute 0.
  const long long day = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
  if (day > 0 || -day > events::kMaxDaysBefore) return std::nullopt;
  Reminder r;
  r.all_day = true;
  r.days_before = static_cast<int>(-day);
  r.at_minutes = static_cast<int>(minutes - day * 1440);
  return r;
}

// An alarm that never alerts (RFC 9074): it says that the event has no
// reminders rather than its calendar's defaults. The trigger is the one other
// programs write for it.
constexpr const char* kNoAlarm =
    "BEGIN:VALARM\r\nACTION:NONE\r\nTRIGGER;VALUE=DATE-TIME:19760401T005545Z\r\n"
    "END:VALARM\r\n";

bool never_alerts(std::string_view block) {
  ComponentPtr a(icalcomponent_new_from_string(std::string(block).c_str()));
  // A block that does not parse answers false here and gives no reminder later, so take_reminders
  // keeps it.
  if (!a) return false;
  icalproperty* action = icalcomponent_get_first_property(a.get(), ICAL_ACTION_PROPERTY);
  if (action == nullptr) return false;
  const char* text = icalproperty_get_value_as_string(action);
  return text != nullptr && std::string_view(text) == "NONE";
}

}  // namespace

std::optional<Reminder> reminder_of_alarm(std::string_view block, const Component& c) {
  ComponentPtr a(icalcomponent_new_from_string(std::string(block).c_str()));
  if (!a || icalcomponent_isa(a.get()) != ICAL_VALARM_COMPONENT) return std::nullopt;
  icalproperty* action = icalcomponent_get_first_property(a.get(), ICAL_ACTION_PROPERTY);
  if (action == nullptr) return std::nullopt;
  const icalproperty_action kind = icalproperty_get_action(action);
  if (kind != ICAL_ACTION_DISPLAY && kind != ICAL_ACTION_AUDIO && kind != ICAL_ACTION_EMAIL) {
    return std::nullopt;
  }
  // REPEAT:0 means no repetition, so only another count rules the alarm out.
  if (icalproperty* repeat = icalcomponent_get_first_property(a.get(), ICAL_REPEAT_PROPERTY);
      repeat != nullptr && icalproperty_get_repeat(repeat) != 0) {
    return std::nullopt;
  }
  icalproperty* trigger = icalcomponent_get_first_property(a.get(), ICAL_TRIGGER_PROPERTY);
  if (trigger == nullptr) return std::nullopt;
  if (icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
      related != nullptr && icalparameter_get_related(related) != ICAL_RELATED_START) {
    return std::nullopt;
  }
  const icaltriggertype t = icalproperty_get_trigger(trigger);
  // libical fills either the time or the duration of a trigger; a null time means that the
  // duration is the one to read.
  if (!icaltime_is_null_time(t.time)) {
    // An instant alerts once: on a series it cannot become a reminder of
    // every occurrence.
    if (c.timing.all_day || c.rrule || !c.rdates.empty() || !c.timing.start_utc) {
      return std::nullopt;
    }
    if (!icaltime_is_utc(t.time)) return std::nullopt;
    const auto start = events::parse_instant(*c.timing.start_utc);
    if (!start) return std::nullopt;
    const long long at = icaltime_as_timet_with_zone(t.time, icaltimezone_get_utc_timezone());
    // A start at 10:00Z with a trigger at 09:30Z gives 1800 seconds, so 30 minutes. A trigger
    // after the start comes out negative and is refused, unlike a duration after the start.
    return timed_minutes_before(events::epoch(*start) - at);
  }
  if (icaldurationtype_is_bad_duration(t.duration)) return std::nullopt;
  const long long seconds = icaldurationtype_as_int(t.duration);
  if (c.timing.all_day) return all_day_at(seconds);
  // After the start counts as at the start: the reminder cannot follow it.
  return timed_minutes_before(seconds > 0 ? 0 : -seconds);
}

void take_reminders(Component& c) {
  if (c.alarms.empty()) return;
  std::vector<Reminder> list;
  std::vector<std::string> kept;
  for (std::string& block : c.alarms) {
    if (never_alerts(block)) continue;  // written again when nothing else is
    auto r = reminder_of_alarm(block, c);
    // Tested before the limit, so a repeat of a listed reminder is dropped even when the list is
    // full, while a new one past the limit goes to `kept`.
    if (r && among(list, *r)) continue;
    if (r && list.size() < static_cast<std::size_t>(events::kMaxReminders)) {
      list.push_back(*r);
      continue;
    }
    kept.push_back(std::move(block));
  }
  c.reminders = std::move(list);
  c.alarms = std::move(kept);
}

std::string alarm_of_reminder(const Reminder& r, std::string_view title) {
  ComponentPtr a(icalcomponent_new(ICAL_VALARM_COMPONENT));
  icalcomponent_add_property(a.get(), icalproperty_new_action(ICAL_ACTION_DISPLAY));
  // DISPLAY needs a text to show; an untitled event still says something.
  const std::string text = title.empty() ? std::string("Reminder") : std::string(title);
  icalcomponent_add_property(a.get(), icalproperty_new_description(text.c_str()));
  icaltriggertype trigger{};
  trigger.time = icaltime_null_time();
  // A trigger before the start is a negative duration: 30 minutes before becomes -1800 seconds.
  trigger.duration = icaldurationtype_from_int(-r.offset_minutes() * 60);
  icalcomponent_add_property(a.get(), icalproperty_new_trigger(trigger));
  // The _r variant hands the buffer over to the caller, so it is copied and then freed.
  char* s = icalcomponent_as_ical_string_r(a.get());
  std::string out = s != nullptr ? s : "";
  icalmemory_free_buffer(s);
  return out;
}

std::vector<std::string> alarm_blocks(const Component& c) {
  std::vector<std::string> out;
  std::vector<Reminder> written;
  if (c.reminders) {
    for (const Reminder& r : *c.reminders) {
      if (r.all_day != c.timing.all_day || among(written, r)) continue;
      out.push_back(alarm_of_reminder(r, c.title));
      written.push_back(r);
    }
  }
  for (const std::string& block : c.alarms) {
    auto r = reminder_of_alarm(block, c);
    // A block kept only because the list was full still reads as a reminder, so it is checked
    // against those already written.
    if (r && among(written, *r)) continue;
    out.push_back(block);
  }
  if (c.reminders && out.empty()) out.emplace_back(kNoAlarm);
  return out;
}

void keep_as_alarms(Component& c) {
  if (!c.reminders) return;
  // The blocks must be built before the reset, since alarm_blocks reads `reminders`. An empty list
  // with no kept blocks becomes the ACTION:NONE block.
  c.alarms = alarm_blocks(c);
  c.reminders.reset();
}

}  // namespace ferrowin::cloud::ical
