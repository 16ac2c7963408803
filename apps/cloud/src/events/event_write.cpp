/*
 * Turns the JSON sent for an event into checked values. parse_event_write goes through the members
 * in turn and stops at the first refusal; for members that can be cleared it keeps absent and null
 * apart, so the result serves a patch as well as a new event. Times stay raw texts there, because
 * a patch may send just one of them. resolve_timing is meant to run once start, end and zone are
 * all known, and settles walls and UTC instants, with fill_span adding the range in epoch seconds.
 */
#include "events/event_write.hpp"

#include <cmath>

#include "events/recurrence.hpp"
#include "events/reminders.hpp"

namespace ferrowin::cloud::events {
namespace {

using nlohmann::json;

constexpr std::int64_t kDay = 86400;
// Compared with the raw list, before blank entries are dropped.
constexpr std::size_t kMaxGuests = 500;
constexpr std::size_t kMaxGuestChars = 320;

// The key must be present, since at() throws on a missing one. Null succeeds with an empty
// optional, which the caller stores as "clear this".
Result<std::optional<std::string>> text_or_null(const json& body, const char* key,
                                                const char* label) {
  const json& v = body.at(key);
  if (v.is_null()) return std::optional<std::string>{};
  if (!v.is_string()) return bad_request(std::string(label) + " must be text.");
  return std::optional<std::string>{v.get<std::string>()};
}

// Strips ASCII blanks at both ends; a text of blanks alone comes back empty.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

// Counts the bytes that do not have the form 10xxxxxx, since those continue a character. "é" is C3
// A9: C3 counts, A9 does not, so the length is 1.
std::size_t utf8_length(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The texts must already be in the printed forms of resolve_timing: the parse results are
// dereferenced unchecked, and a timed event needs both UTC texts.
void fill_span(Timing& t) {
  if (t.all_day) {
    auto s = parse_date(t.start_wall);
    auto e = parse_date(t.end_wall);
    // An all-day event has no zone, so the range gets a day of slack on both sides to cover its
    // dates wherever they are read. 2026-03-02 to 2026-03-03 spans 2026-03-01T00:00 to
    // 2026-03-04T00:00 UTC.
    t.span_start = date::sys_days{*s}.time_since_epoch().count() * kDay - kDay;
    t.span_end = date::sys_days{*e}.time_since_epoch().count() * kDay + kDay;
  } else {
    t.span_start = epoch(*parse_instant(*t.start_utc));
    t.span_end = epoch(*parse_instant(*t.end_utc));
  }
}

// For all-day events the zone is ignored and the zone and UTC members stay unset.
Result<Timing> resolve_timing(bool all_day, const std::string& start, const std::string& end,
                              const std::string& tz) {
  Timing t;
  t.all_day = all_day;
  if (all_day) {
    auto s = parse_date(start);
    if (!s) return bad_request("The start date must be a date like 2026-03-02.");
    auto e = parse_date(end);
    if (!e) return bad_request("The end date must be a date like 2026-03-03.");
    // The end is exclusive, so an event on 2026-03-02 alone ends on 2026-03-03 and equal dates are
    // refused.
    if (!(date::sys_days{*s} < date::sys_days{*e})) {
      return bad_request("An all-day event must end after its start date.");
    }
    t.start_wall = format_date(*s);
    t.end_wall = format_date(*e);
    fill_span(t);
    return t;
  }
  const date::time_zone* zone = find_zone(tz);
  if (zone == nullptr) {
    return bad_request(tz.empty() ? "Choose a time zone for the event."
                                  : "The time zone is not a known time zone.");
  }
  auto s = parse_wall(start);
  if (!s) return bad_request("The start must be a date and time like 2026-03-02T09:00.");
  auto e = parse_wall(end);
  if (!e) return bad_request("The end must be a date and time like 2026-03-02T10:00.");
  const Seconds si = wall_to_instant(*s, *zone);
  const Seconds ei = wall_to_instant(*e, *zone);
  // The order is compared on instants rather than walls, because a clock change can make a later
  // instant show an earlier wall.
  if (!in_supported_years(si) || !in_supported_years(ei)) {
    return bad_request("The event must start and end within the years 0000 to 9999 in UTC.");
  }
  if (ei < si) return bad_request("The event must end after it starts.");
  // Printing from the instants keeps wall and UTC text in agreement, even when the wall sent is
  // one that the zone's clock change skips.
  t.start_wall = format_wall(instant_to_wall(si, *zone));
  t.end_wall = format_wall(instant_to_wall(ei, *zone));
  t.start_tz = t.end_tz = std::string(zone->name());
  t.start_utc = format_instant(si);
  t.end_utc = format_instant(ei);
  fill_span(t);
  return t;
}

// With `creating`, a missing calendar, allDay, start or end is refused; otherwise absent members
// stay unset. Each member is looked up with contains() first, because operator[] on a const json
// must not be given a missing key.
Result<EventWrite> parse_event_write(const json& body, bool creating) {
  if (!body.is_object()) return bad_request("The request body must be a JSON object.");
  EventWrite w;
  if (body.contains("calendarId")) {
    const json& v = body["calendarId"];
    if (!v.is_string() || v.get<std::string>().empty()) {
      return bad_request("Choose a calendar for the event.");
    }
    w.calendar_id = v.get<std::string>();
  } else if (creating) {
    return bad_request("Choose a calendar for the event.");
  }
  if (body.contains("title")) {
    const json& v = body["title"];
    if (!v.is_string() && !v.is_null()) return bad_request("The title must be text.");
    // Null and blank titles both end as "(no title)", and the length limit applies to what is left
    // after trimming.
    std::string title = v.is_string() ? trim(v.get<std::string>()) : std::string();
    if (utf8_length(title) > kMaxTitleChars) {
      return bad_request("The title is too long; use at most 1,024 characters.");
    }
    w.title = title.empty() ? "(no title)" : title;
  } else if (creating) {
    w.title = "(no title)";
  }
  if (body.contains("busy")) {
    if (!body["busy"].is_boolean()) return bad_request("Busy must be true or false.");
    w.busy = body["busy"].get<bool>();
  }
  if (body.contains("allDay")) {
    if (!body["allDay"].is_boolean()) return bad_request("All day must be true or false.");
    w.all_day = body["allDay"].get<bool>();
  }
  // Null counts as absent here, unlike for description or place: a time can be replaced but not
  // cleared.
  for (auto [key, slot, label] :
       {std::tuple{"start", &w.start, "The start"}, std::tuple{"end", &w.end, "The end"},
        std::tuple{"tz", &w.tz, "The time zone"}}) {
    if (!body.contains(key) || body[key].is_null()) continue;
    if (!body[key].is_string()) return bad_request(std::string(label) + " must be text.");
    *slot = body[key].get<std::string>();
  }
  if (creating) {
    // Tests whether allDay was sent, not its value, so false passes.
    if (!w.all_day) return bad_request("Say whether the event lasts all day.");
    if (!w.start || !w.end) return bad_request("The event needs a start and an end.");
  }
  if (body.contains("description")) {
    FW_TRY(d, text_or_null(body, "description", "The description"));
    w.description = d;
  }
  if (body.contains("location")) {
    FW_TRY(l, text_or_null(body, "location", "The location"));
    if (l) *l = trim(*l);
    w.location = l;
  }
  if (body.contains("conferencing")) {
    const json& v = body["conferencing"];
    if (v.is_null()) {
      w.conferencing = Conferencing::kRemove;
    } else if (v.is_string() && v.get<std::string>() == "meet") {
      w.conferencing = Conferencing::kCreateMeet;
    } else if (v.is_object() && v.contains("meetUrl") && v["meetUrl"].is_string()) {
      w.meet_url = trim(v["meetUrl"].get<std::string>());
      // rfind with position 0 can match at the very start only, so this is a prefix test.
      if (w.meet_url.rfind("https://meet.google.com/", 0) != 0) {
        return bad_request("The meeting link must be a Google Meet link.");
      }
      w.conferencing = Conferencing::kAttach;
    } else {
      return bad_request("Conferencing must be \"meet\", a Meet link or nothing.");
    }
  }
  if (body.contains("place")) {
    const json& v = body["place"];
    if (v.is_null()) {
      w.place = std::optional<Place>{};
    } else {
      // The order matters: each member's presence is established before its type is read.
      if (!v.is_object() || !v.contains("placeId") || !v["placeId"].is_string() ||
          !v.contains("lat") || !v["lat"].is_number() || !v.contains("lng") ||
          !v["lng"].is_number() || (v.contains("name") && !v["name"].is_string())) {
        return bad_request("The place must have a place id, a name and coordinates.");
      }
      Place p{v["placeId"].get<std::string>(), v.value("name", std::string()),
              v["lat"].get<double>(), v["lng"].get<double>()};
      // NaN would slip through the range tests, since comparisons with it are false. The limits 90
      // and 180 themselves are accepted.
      if (!std::isfinite(p.lat) || !std::isfinite(p.lng) || std::abs(p.lat) > 90 ||
          std::abs(p.lng) > 180) {
        return bad_request("The place's coordinates are out of range.");
      }
      w.place = std::optional<Place>{p};
    }
  }
  if (body.contains("attendees")) {
    const json& v = body["attendees"];
    if (!v.is_array()) return bad_request("Guests must be a list of e-mail addresses or names.");
    if (v.size() > kMaxGuests) return bad_request("An event can have at most 500 guests.");
    std::vector<std::string> guests;
    for (const json& g : v) {
      if (!g.is_string()) return bad_request("Guests must be a list of e-mail addresses or names.");
      std::string entry = trim(g.get<std::string>());
      if (entry.empty()) continue;
      if (utf8_length(entry) > kMaxGuestChars) return bad_request("A guest entry is too long.");
      guests.push_back(std::move(entry));
    }
    // An empty list is still set, so on a change it removes all guests, while an absent member
    // leaves them alone.
    w.attendees = std::move(guests);
  }
  if (body.contains("reminders")) {
    const json& v = body["reminders"];
    if (v.is_null()) {
      w.reminders = std::optional<std::string>{};
    } else {
      FW_TRY(list, parse_reminders(v, "Reminders"));
      w.reminders = std::optional<std::string>{reminders_text(list)};
      // The first reminder stands for the kind of the whole list; the check below refuses a list
      // whose other reminders differ from it.
      if (!list.empty()) w.reminders_all_day = list.front().all_day;
      if (reminder_kind_mismatch(list, list.empty() ? false : list.front().all_day)) {
        return bad_request("Reminders must all be of one kind: minutes before, or days before.");
      }
    }
  }
  // Read for new events only; in a change the member is ignored. Null and an empty list both mean
  // no repeat.
  if (creating && body.contains("recurrence") && !body["recurrence"].is_null()) {
    const json& v = body["recurrence"];
    if (!v.is_array() || v.size() > 1 || (v.size() == 1 && !v[0].is_string())) {
      return bad_request("The repeat rule must be a list holding one \"RRULE:\" line.");
    }
    if (v.size() == 1) {
      auto check = check_rule_line(v[0].get<std::string>());
      if (!check.rule) return bad_request(check.error);
      w.rrule = *check.rule;
    }
  }
  return w;
}

}  // namespace ferrowin::cloud::events
