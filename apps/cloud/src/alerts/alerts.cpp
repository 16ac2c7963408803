/*
 * Works out which reminders fall in a requested stretch of time and returns them as JSON, reading
 * the database but changing nothing. due_alerts checks the request, asks the event service for a
 * wider range of days, and loads the user's calendar rules once. Each event then passes through
 * filters, picks its reminder list and has every reminder turned into an instant. Those inside the
 * stretch are collected with their instants, sorted and returned.
 */
#include "alerts/alerts.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "events/reminders.hpp"
#include "events/time_forms.hpp"

namespace ferrowin::cloud::alerts {
namespace {

using events::Reminder;
using events::Seconds;
using nlohmann::json;
using store::Statement;

// What due_alerts needs to know about one calendar. The two default lists stay empty when the
// calendar has none stored, and then its events alert only through their own reminders.
struct CalendarRules {
  bool silent = false;  // informational or hidden
  std::vector<Reminder> timed, all_day;
};

// Keyed by calendar id and limited to the user's accounts. Silent calendars stay in the map,
// flagged, and due_alerts skips them just like calendars it can't find.
std::map<std::string, CalendarRules, std::less<>> calendar_rules(store::Database& db,
                                                                 std::string_view user_id) {
  std::map<std::string, CalendarRules, std::less<>> out;
  Statement q(db,
              "SELECT c.id, c.hidden, c.informational, c.default_reminders, "
              "c.default_all_day_reminders FROM calendars c JOIN accounts a ON a.id = "
              "c.account_id WHERE a.user_id = ?");
  q.bind(1, user_id);
  while (q.step()) {
    CalendarRules& r = out[q.text(0)];
    r.silent = q.int64(1) != 0 || q.int64(2) != 0;
    if (!q.is_null(3)) r.timed = events::reminders_from_text(q.text(3));
    if (!q.is_null(4)) r.all_day = events::reminders_from_text(q.text(4));
  }
  return out;
}

// A missing key and a value that isn't a string both give nullopt, so the caller can skip the
// event instead of meeting a JSON exception.
std::optional<Seconds> instant_of(const json& e, const char* key) {
  if (!e.contains(key) || !e[key].is_string()) return std::nullopt;
  return events::parse_instant(e[key].get<std::string>());
}

std::optional<date::year_month_day> date_of(const json& e, const char* key) {
  if (!e.contains(key) || !e[key].is_string()) return std::nullopt;
  return events::parse_date(e[key].get<std::string>());
}

}  // namespace

Result<json> due_alerts(store::Database& db, events::EventService& events, std::string_view user_id,
                        std::string_view from_text, std::string_view to_text, std::string_view tz) {
  const auto from = events::parse_instant(from_text);
  const auto to = events::parse_instant(to_text);
  if (!from || !to) return bad_request("from and to must be instants (YYYY-MM-DDTHH:MM:SSZ).");
  if (*to <= *from) return bad_request("to must be later than from.");
  // Exactly seven days is still allowed; one second more is refused.
  if (*to - *from > date::days(kMaxStretchDays)) {
    return bad_request("Ask for at most 7 days of alerts at a time.");
  }
  const std::string zone_name = tz.empty() ? std::string("UTC") : std::string(tz);
  const date::time_zone* zone = events::find_zone(zone_name);
  if (!zone) return bad_request("Unknown time zone: " + zone_name);

  // Events whose reminders can fall in [from, to): those starting up to the
  // longest lead after `to`, read as local days around the stretch.
  const auto first_day =
      date::floor<date::days>(events::instant_to_wall(*from, *zone)) - date::days(1);
  // The integer division drops a part day, which the two extra days cover. If the longest lead
  // were 10 days, a stretch from 5 to 6 May would be read from 4 May with last_day at 18 May, so
  // days is 14.
  const auto last_day =
      date::floor<date::days>(events::instant_to_wall(*to, *zone)) +
      date::days(std::max(events::kMaxDaysBefore, events::kMaxMinutesBefore / 1440) + 2);
  const int days = static_cast<int>((last_day - first_day).count());
  FW_TRY(listing, events.list(user_id, events::format_date(date::year_month_day{first_day}),
                              std::to_string(days), zone_name));
  const auto rules = calendar_rules(db, user_id);

  // Keeps the instant beside the finished JSON so that sorting needn't parse the text again.
  struct Due {
    Seconds at;
    json alert;
  };
  std::vector<Due> due;
  for (const json& e : listing["events"]) {
    const auto cal = rules.find(e.value("calendarId", std::string()));
    if (cal == rules.end() || cal->second.silent) continue;
    if (e.value("status", std::string()) == "cancelled") continue;
    if (e.value("responseStatus", std::string()) == "declined") continue;
    const bool all_day = e.value("allDay", false);
    std::optional<Seconds> start, end;
    std::optional<date::year_month_day> day;
    // All-day events carry dates, not instants. Both are turned into the start of that day in the
    // requested zone, so the same event has different startUtc values for different zones.
    if (all_day) {
      day = date_of(e, "startWall");
      const auto last = date_of(e, "endWall");
      if (!day || !last) continue;
      start = events::start_of_day(*day, *zone);
      end = events::start_of_day(*last, *zone);
    } else {
      start = instant_of(e, "startUtc");
      end = instant_of(e, "endUtc");
      if (!start || !end) continue;
    }
    if (*end <= *from) continue;
    std::vector<Reminder> own;
    const bool has_own = e.contains("reminders") && e["reminders"].is_array();
    if (has_own) {
      auto parsed = events::parse_reminders(e["reminders"], "Reminders");
      if (parsed.ok()) own = parsed.value();
    }
    // An event with a reminders array doesn't fall back to the calendar's defaults, even when the
    // array is empty: [] means no alerts. The defaults apply only when the array is absent.
    const auto& list = has_own ? own : (all_day ? cal->second.all_day : cal->second.timed);
    for (const Reminder& r : list) {
      if (r.all_day != all_day) continue;
      const auto at = events::alert_instant(r, start, day, *zone);
      // The start counts and the end doesn't, so with stretches 09:00 to 10:00 and 10:00 to 11:00,
      // an alert at 10:00 belongs to the second alone.
      if (!at || *at < *from || *at >= *to) continue;
      json alert{{"eventId", e.value("id", std::string())},
                 {"title", e.value("title", std::string())},
                 {"at", events::format_instant(*at)},
                 {"startUtc", events::format_instant(*start)},
                 {"endUtc", events::format_instant(*end)},
                 {"allDay", all_day},
                 {"offset", r.offset_minutes()}};
      if (all_day) alert["startWall"] = e.value("startWall", std::string());
      // A non-empty place name wins over the location text. With neither, the key is left out.
      if (e.contains("placeName") && !e["placeName"].get<std::string>().empty()) {
        alert["location"] = e["placeName"];
      } else if (e.contains("location")) {
        alert["location"] = e["location"];
      }
      due.push_back({*at, std::move(alert)});
    }
  }
  // Alerts due at the same instant keep the order in which the events were listed.
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
  json out = json::array();
  for (auto& d : due) out.push_back(std::move(d.alert));
  return json{{"alerts", std::move(out)}};
}

}  // namespace ferrowin::cloud::alerts
