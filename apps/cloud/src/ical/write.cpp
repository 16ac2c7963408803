/*
 * Builds iCalendar text from events through libical. to_vcalendar first collects the zones of all
 * timed components with the earliest year each is needed, then adds their VTIMEZONEs, and after
 * them a VEVENT for each event and its overrides. Occurrence keys are stored as dates or UTC
 * instants and are turned into the series' own wall time on the way. All parts hang below one
 * owned calendar component, which frees them with itself.
 */
#include <memory>
#include <set>

#include "events/time_forms.hpp"
#include "ical/alarms.hpp"
#include "ical/calendar.hpp"
#include "ical/zones.hpp"

namespace ferrowin::cloud::ical {
namespace {

// Freeing a component also frees the properties and components added to it, so only the root needs
// an owner.
struct FreeComponent {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, FreeComponent>;

// A missing zone counts as UTC. Times in these zones are written with a Z and need neither a TZID
// nor a VTIMEZONE.
bool is_utc(const std::optional<std::string>& tz) {
  return !tz || *tz == "UTC" || *tz == "Etc/UTC" || *tz == "Etc/GMT" || *tz == "GMT";
}

// "2026-03-02T09:00:00" or "2026-03-02" to libical's compact form.
std::string compact(std::string_view text) {
  // "2026-03-02T09:00:00" becomes "20260302T090000". The T and a final Z are kept.
  std::string out;
  for (char c : text) {
    if (c != '-' && c != ':') out.push_back(c);
  }
  return out;
}

// Fills p with a date, a UTC time or a wall time with its TZID, and returns the same p. The text
// must come without a Z, as one is appended for UTC. With Europe/Berlin, "20260302T090000" keeps
// its digits and gains the parameter; with no zone it becomes "20260302T090000Z".
icalproperty* with_time(icalproperty* p, const std::string& compact_text,
                        const std::optional<std::string>& tz) {
  icaltimetype t = icaltime_from_string(compact_text.c_str());
  // The text alone decides: eight digits without a time are parsed as a date, and the zone is then
  // ignored.
  if (t.is_date) {
    icalproperty_set_value(p, icalvalue_new_date(t));
    return p;
  }
  if (is_utc(tz)) {
    t = icaltime_from_string((compact_text + "Z").c_str());
  } else {
    icalproperty_add_parameter(p, icalparameter_new_tzid(tz->c_str()));
  }
  icalproperty_set_value(p, icalvalue_new_datetime(t));
  return p;
}

// An occurrence key in the series' own terms: dates stay dates; instants become
// walls of the series' zone.
icalproperty* with_key(icalproperty* p, const std::string& key, const Component& series) {
  // A key of ten characters is a plain date. For an all-day series a longer key is cut to its
  // date, because a key of another kind than the start would match no occurrence.
  if (series.timing.all_day || key.size() == 10) {
    return with_time(p, compact(key.substr(0, 10)), std::nullopt);
  }
  auto instant = events::parse_instant(key);
  // A key that can't be read as an instant is written from its first 19 characters, the length of
  // "2026-03-09T08:00:00", as UTC. The same cut removes the Z, which with_time adds again.
  if (!instant) return with_time(p, compact(key.substr(0, 19)), std::nullopt);
  if (is_utc(series.timing.start_tz)) return with_time(p, compact(key.substr(0, 19)), std::nullopt);
  const auto* zone = events::find_zone(*series.timing.start_tz);
  if (zone == nullptr) return with_time(p, compact(key.substr(0, 19)), std::nullopt);
  // For a series in Berlin, "2026-03-09T08:00:00Z" becomes 09:00 with TZID Europe/Berlin, the same
  // form as the DTSTART it belongs to.
  return with_time(p, compact(events::format_wall(events::instant_to_wall(*instant, *zone))),
                   series.timing.start_tz);
}

// Any other status, "needsAction" among them, is written as not yet answered.
icalparameter_partstat partstat(const std::string& status) {
  if (status == "accepted") return ICAL_PARTSTAT_ACCEPTED;
  if (status == "declined") return ICAL_PARTSTAT_DECLINED;
  if (status == "tentative") return ICAL_PARTSTAT_TENTATIVE;
  return ICAL_PARTSTAT_NEEDSACTION;
}

// Guests known only by name have no address; they travel under a URN so that
// the name survives a round trip.
constexpr const char* kNameOnly = "urn:x-ferrowin:guest";

// The caller owns the result until it is added to a calendar. For an override, series is the main
// component of its event; for the main component it is c itself.
icalcomponent* vevent(const Component& c, const Component& series, const std::string& stamp) {
  icalcomponent* ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
  icalcomponent_add_property(ev, icalproperty_new_uid(c.uid.c_str()));
  icalcomponent_add_property(ev, icalproperty_new_dtstamp(icaltime_from_string(stamp.c_str())));
  const auto& t = c.timing;
  icalcomponent_add_property(
      ev, with_time(icalproperty_new(ICAL_DTSTART_PROPERTY), compact(t.start_wall), t.start_tz));
  // All-day ends carry no zone. The end date is exclusive and is written as stored.
  icalcomponent_add_property(ev,
                             with_time(icalproperty_new(ICAL_DTEND_PROPERTY), compact(t.end_wall),
                                       t.all_day ? std::nullopt : t.start_tz));
  if (c.recurrence_id) {
    // Uses the series and not c, since a moved occurrence may have another zone than the slot it
    // replaces.
    icalcomponent_add_property(
        ev, with_key(icalproperty_new(ICAL_RECURRENCEID_PROPERTY), *c.recurrence_id, series));
  }
  icalcomponent_add_property(ev, icalproperty_new_summary(c.title.c_str()));
  if (c.description) {
    icalcomponent_add_property(ev, icalproperty_new_description(c.description->c_str()));
  }
  if (c.location) icalcomponent_add_property(ev, icalproperty_new_location(c.location->c_str()));
  if (c.url) icalcomponent_add_property(ev, icalproperty_new_url(c.url->c_str()));
  // Any status other than these two is written as confirmed.
  icalcomponent_add_property(
      ev, icalproperty_new_status(c.status == "cancelled"   ? ICAL_STATUS_CANCELLED
                                  : c.status == "tentative" ? ICAL_STATUS_TENTATIVE
                                                            : ICAL_STATUS_CONFIRMED));
  icalcomponent_add_property(
      ev, icalproperty_new_transp(c.busy ? ICAL_TRANSP_OPAQUE : ICAL_TRANSP_TRANSPARENT));
  // Zero is what readers assume when SEQUENCE is missing, so it is left out.
  if (c.sequence != 0) icalcomponent_add_property(ev, icalproperty_new_sequence(c.sequence));
  if (c.rrule) {
    icalcomponent_add_property(
        ev, icalproperty_new_rrule(icalrecurrencetype_from_string(c.rrule->c_str())));
  }
  for (const auto& key : c.rdates) {
    icalcomponent_add_property(ev, with_key(icalproperty_new(ICAL_RDATE_PROPERTY), key, c));
  }
  for (const auto& key : c.exdates) {
    icalcomponent_add_property(ev, with_key(icalproperty_new(ICAL_EXDATE_PROPERTY), key, c));
  }
  // The organizer gets two properties: ORGANIZER has no room for an answer, so the ATTENDEE line
  // after it carries the status.
  for (const auto& a : c.attendees) {
    const std::string address = a.email.empty() ? kNameOnly : "mailto:" + a.email;
    if (a.organizer) {
      icalproperty* o = icalproperty_new_organizer(address.c_str());
      if (!a.name.empty()) icalproperty_add_parameter(o, icalparameter_new_cn(a.name.c_str()));
      icalcomponent_add_property(ev, o);
    }
    icalproperty* p = icalproperty_new_attendee(address.c_str());
    if (!a.name.empty()) icalproperty_add_parameter(p, icalparameter_new_cn(a.name.c_str()));
    icalproperty_add_parameter(p, icalparameter_new_partstat(partstat(a.status)));
    icalcomponent_add_property(ev, p);
  }
  // The loop above has already written ORGANIZER if a guest is flagged. The address stored on its
  // own is used only when none is, so that the property doesn't appear twice.
  const bool organizer_among_guests = std::any_of(c.attendees.begin(), c.attendees.end(),
                                                  [](const Attendee& a) { return a.organizer; });
  if (c.organizer_email && !organizer_among_guests) {
    icalcomponent_add_property(
        ev, icalproperty_new_organizer(("mailto:" + *c.organizer_email).c_str()));
  }
  // The blocks are text and have to be parsed before they can join the tree. One that libical
  // can't parse is left out, and one that parses to something other than a VALARM is freed here,
  // as no parent takes it over.
  for (const auto& raw : alarm_blocks(c)) {
    if (icalcomponent* a = icalcomponent_new_from_string(raw.c_str())) {
      if (icalcomponent_isa(a) == ICAL_VALARM_COMPONENT) {
        icalcomponent_add_component(ev, a);
      } else {
        icalcomponent_free(a);
      }
    }
  }
  return ev;
}

// The zone's rules from libical's copy of the zone database, under its IANA id,
// cut to the years the events need.
icalcomponent* vtimezone(const std::string& name, int first_year) {
  // A null result means that libical has no rules for this name; the caller then adds no
  // VTIMEZONE, and the events still name the zone in their TZID.
  icaltimezone* builtin = icaltimezone_get_builtin_timezone(name.c_str());
  if (builtin == nullptr) return nullptr;
  icalcomponent* source = icaltimezone_get_component(builtin);
  if (source == nullptr) return nullptr;
  // The source belongs to libical's shared zone, so renaming and cutting must work on a copy.
  icalcomponent* vtz = icalcomponent_new_clone(source);
  if (icalproperty* id = icalcomponent_get_first_property(vtz, ICAL_TZID_PROPERTY)) {
    // libical's built-in ids can carry a prefix of their own. The id has to equal the TZID on the
    // events, or readers couldn't connect the two.
    icalproperty_set_tzid(id, name.c_str());
  }
  icaltimetype from = icaltime_null_time();
  from.year = first_year;
  from.month = 1;
  from.day = 1;
  from.zone = icaltimezone_get_utc_timezone();
  // Cuts the changes before 1 January of first_year. The null end time leaves the later rules
  // open, which a series without an end needs.
  icaltimezone_truncate_vtimezone(vtz, from, icaltime_null_time(), 0);
  return vtz;
}

// Without a readable update time a fixed stamp is used instead of the current time, so exporting
// an unchanged event gives the same text again.
std::string stamp_of(const Component& c) {
  if (c.updated) {
    auto instant = events::parse_instant(*c.updated);
    if (instant) return events::compact_instant(*instant);
  }
  return "19700101T000000Z";
}

}  // namespace

std::string to_vcalendar(const std::vector<Event>& events, std::string_view calendar_name) {
  ComponentPtr cal(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
  icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Ferrowin//Ferrowin//EN"));
  icalcomponent_add_property(cal.get(), icalproperty_new_calscale("GREGORIAN"));
  if (!calendar_name.empty()) {
    // The constructor sets only the value; the property's name has to be set separately.
    icalproperty* name = icalproperty_new_x(std::string(calendar_name).c_str());
    icalproperty_set_x_name(name, "X-WR-CALNAME");
    icalcomponent_add_property(cal.get(), name);
  }
  // Each zone once, with rules from a year before its first use.
  std::map<std::string, int> zones;
  // try_emplace leaves an existing entry alone, so the year is lowered by hand when an earlier
  // event turns up: starts in 2026 and 2024 in one zone give 2023.
  const auto note_zone = [&zones](const Component& c) {
    if (c.timing.all_day || is_utc(c.timing.start_tz)) return;
    const int year = std::stoi(c.timing.start_wall.substr(0, 4)) - 1;
    auto [it, fresh] = zones.try_emplace(*c.timing.start_tz, year);
    if (!fresh) it->second = std::min(it->second, year);
  };
  for (const Event& e : events) {
    note_zone(e.main);
    // An override can be in a zone that its series doesn't use, and that zone needs a definition
    // too.
    for (const Component& o : e.overrides) note_zone(o);
  }
  for (const auto& [name, year] : zones) {
    // A start in the year 1 gives 0 after the subtraction, so the year is held at 1 or above.
    if (icalcomponent* vtz = vtimezone(name, std::max(year, 1))) {
      icalcomponent_add_component(cal.get(), vtz);
    }
  }
  for (const Event& e : events) {
    icalcomponent_add_component(cal.get(), vevent(e.main, e.main, stamp_of(e.main)));
    for (const Component& o : e.overrides) {
      // The override takes its key's form from the main component, but its stamp from itself.
      icalcomponent_add_component(cal.get(), vevent(o, e.main, stamp_of(o)));
    }
  }
  // The _r variant returns a buffer that belongs to the caller. It is copied into out before it is
  // released below; a null result gives an empty string.
  char* text = icalcomponent_as_ical_string_r(cal.get());
  std::string out = text != nullptr ? text : "";
  icalmemory_free_buffer(text);
  return out;
}

// A single event still gives a whole calendar, with the zones it needs.
std::string to_vcalendar(const Event& event) { return to_vcalendar(std::vector<Event>{event}); }

}  // namespace ferrowin::cloud::ical
