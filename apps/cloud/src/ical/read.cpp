/*
 * Turns calendar text into events grouped by UID. The text is repaired and cut into component
 * blocks, every VTIMEZONE is given to one Reader, and then each VEVENT is parsed by libical and
 * converted by Reader::read. Zones go first because an event may stand before the VTIMEZONE it
 * names. Failures travel as Fail values and end up in `skipped`, so a bad event does not stop the
 * others. Only when all events are in can overrides be keyed like their series, and those without
 * a series be given a place of their own.
 */
#include <map>
#include <memory>
#include <unordered_map>
#include <variant>

#include "core/text.hpp"
#include "events/time_forms.hpp"
#include "ical/alarms.hpp"
#include "ical/calendar.hpp"
#include "ical/zones.hpp"

namespace ferrowin::cloud::ical {
namespace {

using events::LocalSeconds;
using events::Seconds;

struct FreeComponent {
  // Frees the component's properties and children with it, so pointers taken from it must not
  // outlive the ComponentPtr.
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, FreeComponent>;
struct FreeZone {
  // The 1 also frees the struct itself, which icaltimezone_new allocated. The VTIMEZONE component
  // given to the zone goes with it.
  void operator()(icaltimezone* z) const { icaltimezone_free(z, 1); }
};
using ZonePtr = std::unique_ptr<icaltimezone, FreeZone>;

struct Block {
  std::string kind;  // VEVENT, VTIMEZONE, VTODO, ...
  std::string text;
};

// Only `line` is folded to upper case, so `prefix` must be written in upper case. Just ASCII
// letters are folded, whatever the locale.
bool starts_with_ci(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Control characters other than tab and line feed have no place in a text the
// service stores (and a stray carriage return would split a line on the way out).
std::string clean(std::string_view in, bool keep_newlines) {
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    // Compared as unsigned: where char is signed, the UTF-8 bytes from 0x80 up would be negative,
    // count as below 0x20 and be dropped.
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t' && !(keep_newlines && c == '\n')) || u == 0x7F) continue;
    out.push_back(c);
  }
  return out;
}

// The components right inside each VCALENDAR, as text: each is parsed on its
// own so that one broken component costs only itself, and a large file never
// sits in memory as one libical tree.
std::vector<Block> split_components(std::string_view text, std::string& name) {
  std::vector<Block> blocks;
  int depth = 0;  // 1 inside VCALENDAR, 2+ inside one of its components
  std::string current;
  std::string kind;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool begin = starts_with_ci(line, "BEGIN:");
    const bool end = starts_with_ci(line, "END:");
    if (depth == 0) {
      if (begin && upper(line.substr(6)) == "VCALENDAR") depth = 1;
      continue;
    }
    if (depth == 1) {
      // The first name that is not empty wins, also across several calendars in one stream.
      if (name.empty() && starts_with_ci(line, "X-WR-CALNAME:")) {
        name = clean(line.substr(13), false);
      }
      if (end) {
        depth = 0;
      } else if (begin) {
        depth = 2;
        kind = upper(line.substr(6));
        current.assign(line);
        current += "\r\n";
      }
      continue;
    }
    // Lines are copied as they stand, folds included, and libical unfolds them. A continuation
    // line starts with a space or a tab, so it cannot pass for a BEGIN or END line above.
    current.append(line);
    current += "\r\n";
    // In a VEVENT with an alarm, BEGIN:VALARM raises the depth from 2 to 3 and END:VALARM brings
    // it back to 2. Only END:VEVENT reaches 1 and closes the block, so nested components stay in
    // their parent's text.
    if (begin) {
      ++depth;
    } else if (end && --depth == 1) {
      blocks.push_back({kind, std::move(current)});
      // A moved-from string has no specified content, so it is cleared before it is used again.
      current.clear();
    }
  }
  return blocks;
}

// A stable stand-in UID for a component that lacks one, so that importing the
// same file again still finds it.
std::string made_up_uid(std::string_view text) {
  // The hash depends on every byte of the block and on both constants. Changing any of them gives
  // a component without a UID a new one, and importing its file again would no longer find the
  // earlier event.
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "ferrowin-";
  // Goes from the highest four bits to the lowest, leading zeros included, so there are always 16
  // digits.
  for (int i = 60; i >= 0; i -= 4) out.push_back(kHex[(h >> i) & 0xF]);
  return out;
}

// The UID line of a component libical could not read, for the report.
std::string uid_from_text(std::string_view text) {
  // Also used for events that libical did read but Reader::read refused. The result is empty when
  // no line starts with "UID:".
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (starts_with_ci(line, "UID:")) return std::string(line.substr(4));
  }
  return {};
}

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string date_text(const icaltimetype& t) {
  std::string y = std::to_string(t.year);
  while (y.size() < 4) y.insert(0, "0");
  return y + "-" + two(t.month) + "-" + two(t.day);
}

// Takes the fields as they stand, with no zone applied: 5 March 2024 at 9:07 gives
// "2024-03-05T09:07:00". The caller decides which zone the wall belongs to.
std::string wall_text(const icaltimetype& t) {
  return date_text(t) + "T" + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
}

// From `when` the reason is a noun phrase that the caller completes, as in "its start has " + "an
// unreadable time". From `read` it is the full text for the report.
struct Fail {
  std::string reason;
};

// A time of the file in the service's terms.
struct When {
  // When this is set, only `date` counts and `zone` stays null, so check it before using the zone.
  // Otherwise `wall`, `zone` and `instant` are all set and name the same moment.
  bool is_date = false;
  std::string date;  // is_date
  LocalSeconds wall{};
  const date::time_zone* zone = nullptr;
  Seconds instant{};
};

// Holds the zones of one parse and converts events against them. Every add_zone call must come
// before the first read, or an event naming a zone not yet added fails as having an unknown time
// zone.
class Reader {
 public:
  explicit Reader(const date::time_zone& floating) : floating_(floating) {}

  void add_zone(std::string_view text) {
    ComponentPtr comp(icalcomponent_new_from_string(std::string(text).c_str()));
    if (!comp) return;
    icalproperty* id = icalcomponent_get_first_property(comp.get(), ICAL_TZID_PROPERTY);
    if (id == nullptr || icalproperty_get_tzid(id) == nullptr) return;
    std::string tzid = icalproperty_get_tzid(id);
    ZonePtr zone(icaltimezone_new());
    // A return of 0 means that the zone did not take the component, which the ComponentPtr then
    // still frees. Releasing it any earlier would leak it on this path, and not releasing it after
    // success would free it twice.
    if (icaltimezone_set_component(zone.get(), comp.get()) == 0) return;
    comp.release();  // the zone owns it now
    zones_[tzid] = std::move(zone);
  }

  // The time of a date-time property, with its TZID.
  std::variant<When, Fail> when(icalproperty* prop, icaltimetype t) {
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return Fail{"an unreadable time"};
    When w;
    if (t.is_date) {
      w.is_date = true;
      w.date = date_text(t);
      if (!events::parse_date(w.date)) return Fail{"an impossible date"};
      return w;
    }
    auto wall = events::parse_wall(wall_text(t));
    if (!wall) return Fail{"an impossible time"};
    w.wall = *wall;
    icalparameter* param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
    // A time in UTC ignores any TZID; then the TZID decides, and a time with neither is floating
    // and read in the caller's zone.
    if (icaltime_is_utc(t)) {
      w.zone = events::find_zone("UTC");
    } else if (param != nullptr && icalparameter_get_tzid(param) != nullptr) {
      auto found = zone_of(icalparameter_get_tzid(param), t);
      if (auto* f = std::get_if<Fail>(&found)) return *f;
      auto [zone, converted] = std::get<std::pair<const date::time_zone*, bool>>(found);
      w.zone = zone;
      if (converted) {
        // No zone of the database keeps these rules: the instant, in UTC.
        icaltimetype local = t;
        // The conversion follows the zone set on the time, so the file's own rules are attached
        // first. zone_of asks for conversion only after finding this TZID in `zones_`, so at()
        // finds it too.
        local.zone = zones_.at(icalparameter_get_tzid(param)).get();
        const icaltimetype utc = icaltime_convert_to_zone(local, icaltimezone_get_utc_timezone());
        auto as_utc = events::parse_wall(wall_text(utc));
        if (!as_utc) return Fail{"an impossible time"};
        w.wall = *as_utc;
      }
    } else {
      w.zone = &floating_;
    }
    // After a conversion both wall and zone are in UTC, so this one call serves every case.
    w.instant = events::wall_to_instant(w.wall, *w.zone);
    if (!events::in_supported_years(w.instant))
      return Fail{"a time outside the years 0000 to 9999"};
    return w;
  }

  std::variant<Component, Fail> read(icalcomponent* ev, std::string_view text);

 private:
  // The IANA zone for a TZID, and whether the walls must be converted to UTC
  // because the file's rules match no zone of the database.
  std::variant<std::pair<const date::time_zone*, bool>, Fail> zone_of(const std::string& tzid,
                                                                      const icaltimetype& t) {
    // Only zones of the database are stored in `resolved_`, so a hit never needs conversion.
    auto known = resolved_.find(tzid);
    if (known != resolved_.end()) return std::make_pair(known->second, false);
    if (const auto* z = zone_for_name(tzid)) {
      resolved_[tzid] = z;
      return std::make_pair(z, false);
    }
    auto own = zones_.find(tzid);
    if (own == zones_.end()) return Fail{"the unknown time zone \"" + tzid + "\""};
    // The rules are compared for the year of the time at hand. A match is remembered for the TZID,
    // but the UTC fallback below is not, so a later time in another year is tried afresh.
    if (const auto* z = detail::zone_matching_rules(own->second.get(), t.year)) {
      resolved_[tzid] = z;
      return std::make_pair(z, false);
    }
    return std::make_pair(events::find_zone("UTC"), true);
  }

  // Held by reference: the caller's zone must outlive the reader.
  const date::time_zone& floating_;
  // The file's own VTIMEZONEs by TZID; a later one with the same TZID replaces the earlier.
  std::map<std::string, ZonePtr> zones_;
  // Database zones already found for a TZID, by name or by matching rules.
  std::map<std::string, const date::time_zone*> resolved_;
};

// The occurrence key of a time: a date for all-day series, else the instant.
std::string key_of(const When& w, const When& series_start) {
  if (series_start.is_date) {
    // Takes the date from the wall, not from the instant: 23:30 on 5 March in New York stays 5
    // March, although it is already the 6th in UTC.
    return w.is_date ? w.date
                     : events::format_date(date::year_month_day{date::floor<date::days>(w.wall)});
  }
  if (w.is_date) {
    // A date on a timed series names the occurrence at the series' time of day.
    const auto day = *events::parse_date(w.date);
    // For a series starting at 09:30, the date 2024-03-05 means 09:30 on that day in the series'
    // zone, which is then turned into an instant. The date was checked in `when`, so it parses
    // here.
    const auto tod = series_start.wall - date::floor<date::days>(series_start.wall);
    const LocalSeconds wall = date::local_days{day} + tod;
    return events::format_instant(events::wall_to_instant(wall, *series_start.zone));
  }
  return events::format_instant(w.instant);
}

std::string series_key(const std::string& key, const Component& series) {
  // Ten characters are just "YYYY-MM-DD"; an instant is longer.
  const bool is_date = key.size() == 10;
  if (series.timing.all_day) return key.substr(0, 10);
  if (!is_date) return key;
  const auto* zone = events::find_zone(series.timing.start_tz.value_or("UTC"));
  auto first = events::parse_wall(series.timing.start_wall);
  auto day = events::parse_date(key);
  if (zone == nullptr || !first || !day) return key;
  const auto tod = *first - date::floor<date::days>(*first);
  // With a series at 09:00 in Europe/Paris, the key "2024-03-05" becomes the instant 08:00 UTC of
  // that day. The offset is taken for the occurrence's own day, so summer time is respected.
  return events::format_instant(events::wall_to_instant(date::local_days{*day} + tod, *zone));
}

std::optional<std::string> text_of(icalcomponent* ev, icalproperty_kind kind) {
  icalproperty* p = icalcomponent_get_first_property(ev, kind);
  if (p == nullptr) return std::nullopt;
  const char* v = icalproperty_get_value_as_string(p);
  if (v == nullptr) return std::nullopt;
  // get_value_as_string escapes; the plain getters give the text itself.
  const char* plain = nullptr;
  switch (kind) {
    case ICAL_SUMMARY_PROPERTY:
      plain = icalproperty_get_summary(p);
      break;
    case ICAL_DESCRIPTION_PROPERTY:
      plain = icalproperty_get_description(p);
      break;
    case ICAL_LOCATION_PROPERTY:
      plain = icalproperty_get_location(p);
      break;
    case ICAL_URL_PROPERTY:
      plain = icalproperty_get_url(p);
      break;
    default:
      plain = v;
  }
  if (plain == nullptr) return std::nullopt;
  // Only a description keeps its line feeds; the other texts become a single line. A text with
  // nothing left after cleaning counts as absent.
  std::string text = clean(plain, kind == ICAL_DESCRIPTION_PROPERTY);
  if (text.empty()) return std::nullopt;
  return text;
}

std::string address_of(const char* value) {
  if (value == nullptr) return {};
  std::string_view v(value);
  if (starts_with_ci(v, "MAILTO:")) return clean(v.substr(7), false);
  // Any other kind of address gives an empty string, which leaves an attendee known by name only
  // and an organizer without an email.
  return {};
}

std::string partstat_of(icalproperty* p) {
  icalparameter* param = icalproperty_get_first_parameter(p, ICAL_PARTSTAT_PARAMETER);
  if (param == nullptr) return "needsAction";
  switch (icalparameter_get_partstat(param)) {
    case ICAL_PARTSTAT_ACCEPTED:
      return "accepted";
    case ICAL_PARTSTAT_DECLINED:
      return "declined";
    case ICAL_PARTSTAT_TENTATIVE:
      return "tentative";
    // Covers NEEDS-ACTION and states the service has no word for, such as DELEGATED.
    default:
      return "needsAction";
  }
}

std::string cn_of(icalproperty* p) {
  icalparameter* param = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER);
  const char* cn = param != nullptr ? icalparameter_get_cn(param) : nullptr;
  return cn != nullptr ? clean(cn, false) : "";
}

// Fills the component in an order that matters: the start comes first because added and excluded
// dates are keyed against it, and the alarms come last because they are judged by the timing and
// the repeat fields. `text` serves only to make up a UID. A Fail at any step discards the whole
// component.
std::variant<Component, Fail> Reader::read(icalcomponent* ev, std::string_view text) {
  Component c;
  const char* uid = icalcomponent_get_uid(ev);
  // `text::` names the namespace even though a parameter is also called `text`, because lookup
  // before `::` passes over variables.
  c.uid = uid != nullptr ? text::trim(clean(uid, false)) : std::string();
  if (c.uid.empty()) c.uid = made_up_uid(text);

  icalproperty* start_prop = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
  if (start_prop == nullptr) return Fail{"it has no start time"};
  auto start_read = when(start_prop, icalproperty_get_dtstart(start_prop));
  if (auto* f = std::get_if<Fail>(&start_read)) return Fail{"its start has " + f->reason};
  const When start = std::get<When>(start_read);

  // DTEND is preferred and DURATION is read only without it. With neither, the end stays empty and
  // the branches below choose a default.
  std::optional<When> end;
  if (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY)) {
    auto r = when(p, icalproperty_get_dtend(p));
    if (auto* f = std::get_if<Fail>(&r)) return Fail{"its end has " + f->reason};
    end = std::get<When>(r);
    if (end->is_date != start.is_date) return Fail{"its start and end are of different kinds"};
  } else if (icalproperty* d = icalcomponent_get_first_property(ev, ICAL_DURATION_PROPERTY)) {
    const icaldurationtype dur = icalproperty_get_duration(d);
    const std::int64_t seconds = icaldurationtype_as_int(dur);
    When e = start;
    if (start.is_date) {
      // Whole days only, and at least one: PT36H is 129600 / 86400 = 1 day, and PT1H is raised to
      // 1.
      const auto days = std::max<std::int64_t>(1, seconds / 86400);
      e.date = events::format_date(
          date::year_month_day{date::sys_days{*events::parse_date(start.date)} + date::days{days}});
    } else {
      // The duration is added to the instant and the wall worked out again, so it is elapsed time.
      // Two hours from 01:00 in Paris on the night the clocks go forward end at 04:00.
      e.instant = start.instant + std::chrono::seconds{seconds};
      e.wall = events::instant_to_wall(e.instant, *start.zone);
    }
    end = e;
  }

  if (start.is_date) {
    std::string end_date = end ? end->date : std::string();
    // The end date is exclusive, so a missing end, or one not after the start, becomes the next
    // day: an event on 5 March alone ends on 6 March. Testing `end` first keeps the empty string
    // from being parsed.
    if (!end || !(*events::parse_date(start.date) < *events::parse_date(end_date))) {
      end_date = events::format_date(
          date::year_month_day{date::sys_days{*events::parse_date(start.date)} + date::days{1}});
    }
    auto timing = events::resolve_timing(true, start.date, end_date, "");
    if (!timing.ok()) return Fail{timing.error().error};
    c.timing = std::move(timing.value());
  } else {
    Seconds end_instant = end ? end->instant : start.instant;
    // An end before the start is pulled up to it, giving an event of no length.
    if (end_instant < start.instant) end_instant = start.instant;
    // The end is expressed in the start's zone whatever zone it was written in: from 10:00 in
    // Paris to 11:00 in London ends at 12:00 Paris time.
    const std::string end_wall =
        events::format_wall(events::instant_to_wall(end_instant, *start.zone));
    auto timing = events::resolve_timing(false, events::format_wall(start.wall), end_wall,
                                         std::string(start.zone->name()));
    if (!timing.ok()) return Fail{timing.error().error};
    c.timing = std::move(timing.value());
  }

  if (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) {
    auto r = when(p, icalproperty_get_recurrenceid(p));
    if (auto* f = std::get_if<Fail>(&r)) return Fail{"its occurrence has " + f->reason};
    // Keyed against itself, because the series may come later in the file; parse_calendar puts it
    // into the series' form once every event is read.
    c.recurrence_id = key_of(std::get<When>(r), std::get<When>(r));
  }

  c.title = text_of(ev, ICAL_SUMMARY_PROPERTY).value_or("(no title)");
  c.description = text_of(ev, ICAL_DESCRIPTION_PROPERTY);
  c.location = text_of(ev, ICAL_LOCATION_PROPERTY);
  c.url = text_of(ev, ICAL_URL_PROPERTY);
  if (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_STATUS_PROPERTY)) {
    switch (icalproperty_get_status(p)) {
      case ICAL_STATUS_CANCELLED:
        c.status = "cancelled";
        break;
      case ICAL_STATUS_TENTATIVE:
        c.status = "tentative";
        break;
      default:
        c.status = "confirmed";
    }
  }
  if (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_TRANSP_PROPERTY)) {
    const auto transp = icalproperty_get_transp(p);
    c.busy = !(transp == ICAL_TRANSP_TRANSPARENT || transp == ICAL_TRANSP_TRANSPARENTNOCONFLICT);
  }
  if (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_SEQUENCE_PROPERTY)) {
    c.sequence = icalproperty_get_sequence(p);
  }
  // LAST-MODIFIED is preferred; DTSTAMP is looked at only when the first is absent, null or a bare
  // date.
  for (auto kind : {ICAL_LASTMODIFIED_PROPERTY, ICAL_DTSTAMP_PROPERTY}) {
    if (icalproperty* p = icalcomponent_get_first_property(ev, kind)) {
      const icaltimetype t = kind == ICAL_LASTMODIFIED_PROPERTY ? icalproperty_get_lastmodified(p)
                                                                : icalproperty_get_dtstamp(p);
      if (!icaltime_is_null_time(t) && !t.is_date) {
        auto wall = events::parse_wall(wall_text(t));
        // RFC 5545 has both properties in UTC, so the wall with a "Z" is the instant.
        if (wall) c.updated = events::format_wall(*wall) + "Z";
        break;
      }
    }
  }

  if (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY)) {
    const icalrecurrencetype rule = icalproperty_get_rrule(p);
    // Refused as a whole, since without its rule a series would pass for a single event.
    if (rule.freq == ICAL_NO_RECURRENCE) return Fail{"its repeat rule could not be read"};
    c.rrule = icalrecurrencetype_as_string(const_cast<icalrecurrencetype*>(&rule));
  }
  for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
    const icaldatetimeperiodtype v = icalproperty_get_rdate(p);
    // An RDATE may hold a period instead of a time; only the period's start is used.
    const icaltimetype t = icaltime_is_null_time(v.time) ? v.period.start : v.time;
    auto r = when(p, t);
    if (auto* f = std::get_if<Fail>(&r)) return Fail{"an added date has " + f->reason};
    c.rdates.push_back(key_of(std::get<When>(r), start));
  }
  for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
    auto r = when(p, icalproperty_get_exdate(p));
    if (auto* f = std::get_if<Fail>(&r)) return Fail{"an excluded date has " + f->reason};
    // Keyed by the same function and start as the added dates, so both lists are in the form the
    // series uses.
    c.exdates.push_back(key_of(std::get<When>(r), start));
  }

  // Kept until the attendees have been read, since it is needed only if the organizer is not among
  // them.
  std::string organizer_name;
  if (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_ORGANIZER_PROPERTY)) {
    const std::string email = address_of(icalproperty_get_organizer(p));
    if (!email.empty()) c.organizer_email = email;
    organizer_name = cn_of(p);
  }
  bool organizer_listed = false;
  for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_ATTENDEE_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(ev, ICAL_ATTENDEE_PROPERTY)) {
    Attendee a;
    a.email = address_of(icalproperty_get_attendee(p));
    a.name = cn_of(p);
    if (a.email.empty() && a.name.empty()) continue;
    a.status = partstat_of(p);
    // Case is ignored. A guest without an address cannot match, because organizer_email is set
    // only when it is not empty.
    if (c.organizer_email && text::ascii_lower(a.email) == text::ascii_lower(*c.organizer_email)) {
      a.organizer = organizer_listed = true;
    }
    c.attendees.push_back(std::move(a));
  }
  // An organizer missing from the guest list is put first, as accepted. With no attendees nothing
  // is added, so an event with just an organizer does not gain a guest list.
  if (c.organizer_email && !organizer_listed && !c.attendees.empty()) {
    c.attendees.insert(c.attendees.begin(),
                       Attendee{*c.organizer_email, organizer_name, "accepted", true});
  }

  for (icalcomponent* a = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT);
       a != nullptr; a = icalcomponent_get_next_component(ev, ICAL_VALARM_COMPONENT)) {
    // An alarm holds properties only; anything nested in one is debris.
    if (icalcomponent_get_first_component(a, ICAL_ANY_COMPONENT) != nullptr) continue;
    char* s = icalcomponent_as_ical_string_r(a);
    if (s != nullptr) {
      c.alarms.emplace_back(s);
      icalmemory_free_buffer(s);
    }
  }
  // Must follow the timing, the rule and the added dates: an alarm at a fixed instant becomes a
  // reminder only on a single timed event.
  take_reminders(c);
  return c;
}

}  // namespace

Parsed parse_calendar(std::string_view raw, const date::time_zone& floating_zone) {
  const std::string text = repair_utf8(raw);
  Parsed out;
  const std::vector<Block> blocks = split_components(text, out.name);
  Reader reader(floating_zone);
  for (const Block& b : blocks) {
    if (b.kind == "VTIMEZONE") reader.add_zone(b.text);
  }
  // Maps a UID to an index in out.events, not to a pointer, because the vector may move its
  // elements as it grows.
  std::unordered_map<std::string, std::size_t> by_uid;
  for (const Block& b : blocks) {
    if (b.kind == "VTIMEZONE") continue;
    if (b.kind != "VEVENT") {
      out.skipped.push_back({uid_from_text(b.text), "not an event (" + b.kind + ")"});
      continue;
    }
    ComponentPtr ev(icalcomponent_new_from_string(b.text.c_str()));
    if (!ev || icalcomponent_isa(ev.get()) != ICAL_VEVENT_COMPONENT) {
      out.skipped.push_back({uid_from_text(b.text), "the event could not be read"});
      continue;
    }
    auto read = reader.read(ev.get(), b.text);
    if (auto* f = std::get_if<Fail>(&read)) {
      out.skipped.push_back({uid_from_text(b.text), f->reason});
      continue;
    }
    Component c = std::move(std::get<Component>(read));
    // A UID seen for the first time gets the index of the element appended on the next line, so
    // events keep the order in which their UIDs first appear.
    auto [it, fresh] = by_uid.try_emplace(c.uid, out.events.size());
    if (fresh) out.events.emplace_back();
    Event& e = out.events[it->second];
    if (c.recurrence_id) {
      e.overrides.push_back(std::move(c));
    } else {
      // `read` never returns an empty UID, so a main with one has not been filled yet. The loops
      // below rely on the same test.
      if (!e.main.uid.empty()) {
        out.skipped.push_back({c.uid, "the same event appears twice; the later one is kept"});
      }
      e.main = std::move(c);
    }
  }
  // An occurrence named by a date-time on an all-day series, or by a date on a
  // timed one, is keyed the way its series keys occurrences.
  for (Event& e : out.events) {
    if (e.main.uid.empty()) continue;
    for (Component& o : e.overrides) o.recurrence_id = series_key(*o.recurrence_id, e.main);
  }
  // Overrides whose series is not in the file (an invitation to one occurrence):
  // the first stands as an event of its own.
  for (Event& e : out.events) {
    if (!e.main.uid.empty()) continue;
    // An entry is created only when a component is about to be stored in it, so one without a main
    // has at least one override and front() is valid.
    e.main = std::move(e.overrides.front());
    e.main.recurrence_id.reset();
    // Starts at 1 because the first override was moved into `main`, whose UID the reports now use.
    for (std::size_t i = 1; i < e.overrides.size(); ++i) {
      out.skipped.push_back({e.main.uid, "an occurrence of a repeating event that is not here"});
    }
    e.overrides.clear();
  }
  return out;
}

}  // namespace ferrowin::cloud::ical
