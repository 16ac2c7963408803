// Calendar objects as iCalendar text: one event, or a series with its
// overrides, written from and read into the event rows.
#include <sodium.h>

#include "dav/objects.hpp"
#include "events/recurrence.hpp"
#include "events/time_forms.hpp"
#include "exchange/records.hpp"
#include "ical/calendar.hpp"

namespace ferrowin::cloud::dav {
namespace {

using events::EventRow;
using events::ExceptionRow;
using store::Statement;

// Builds the id for a new row: "ev" plus 18 characters drawn from the 62 in kAlphabet.
// randombytes_uniform picks an index from 0 to 61 without modulo bias, so the 62 has to follow the
// alphabet if that changes. No lookup guards against a repeat; the number of possible ids makes
// one negligible.
std::string new_event_id() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string id = "ev";
  for (int i = 0; i < 18; ++i) id += kAlphabet[randombytes_uniform(62)];
  return id;
}

std::vector<ical::Attendee> attendees_of(const std::vector<events::Guest>& guests) {
  std::vector<ical::Attendee> out;
  for (const auto& g : guests) {
    out.push_back({g.email.value_or(""), g.name, g.status, g.organizer});
  }
  return out;
}

// The way back from attendees_of: an empty address becomes no address, and an attendee without a
// name takes the address as name.
std::vector<events::Guest> guests_of(const std::vector<ical::Attendee>& attendees) {
  std::vector<events::Guest> out;
  for (const auto& a : attendees) {
    events::Guest g;
    if (!a.email.empty()) g.email = a.email;
    g.name = a.name.empty() ? a.email : a.name;
    g.status = a.status;
    g.organizer = a.organizer;
    out.push_back(std::move(g));
  }
  return out;
}

// Covers only what the row itself holds. object_text adds guests, reminders, alarms and excluded
// dates, and uses this for the series and its overrides alike.
ical::Component component_of(const EventRow& row) {
  ical::Component c;
  c.uid = row.ical_uid;
  c.title = row.title;
  c.timing = row.timing;
  if (row.rrule) {
    // The rrule column holds the rule and its added dates in one text; fill_row joins them again
    // on the way in.
    auto set = events::split_recurrence(*row.rrule);
    c.rrule = std::move(set.rule);
    c.rdates = std::move(set.added);
  }
  c.status = row.status;
  c.busy = row.busy;
  c.location = row.location;
  c.description = row.description;
  c.url = row.meeting_url;
  c.organizer_email = row.organizer_email;
  if (!row.updated_at.empty()) c.updated = row.updated_at;
  return c;
}

// The occurrence an override key names: "...Z" for timed series, a date for
// all-day ones.
std::optional<events::Occurrence> occurrence_at(const EventRow& series, const std::string& key) {
  // An all-day occurrence has no zone, so its midnight counts as both wall time and UTC: the key
  // for 4 January 2027 gives 1799020800 seconds for each.
  if (series.timing.all_day) {
    auto d = events::parse_date(key);
    if (!d) return std::nullopt;
    const auto wall = events::LocalSeconds{date::local_days{*d}.time_since_epoch()};
    return events::Occurrence{wall, events::Seconds{wall.time_since_epoch()}};
  }
  auto instant = events::parse_instant(key);
  const auto* zone = events::series_zone(series);
  // The wall time follows from the series' zone. Without a readable key or a known zone there is
  // no occurrence, and object_text leaves the override out.
  if (!instant || zone == nullptr) return std::nullopt;
  return events::Occurrence{events::instant_to_wall(*instant, *zone), *instant};
}

// The stored row of `uid` in the calendar, if any.
std::optional<EventRow> stored_row(const store::Database& db, std::string_view calendar_id,
                                   std::string_view uid) {
  // By the uid's index (see objects.cpp): the calendar kept out of index choice.
  Statement q(db,
              "SELECT id FROM events WHERE ical_uid = ?2 AND calendar_id || '' = ?1 ORDER BY id");
  q.bind(1, calendar_id).bind(2, uid);
  // With several rows under one uid the lowest id wins, so reads and writes settle on the same
  // row.
  if (!q.step()) return std::nullopt;
  return events::load_event(db, q.text(0));
}

// Leaves id, calendar, uid, reminders and organizer to put_object. Optional fields missing from
// the text are cleared, not kept from the earlier version.
void fill_row(EventRow& row, const ical::Component& c, const std::string& now) {
  row.title = c.title.empty() ? "(no title)" : c.title;
  row.timing = c.timing;
  row.rrule = events::join_recurrence(c.rrule, c.rdates);
  row.status = c.status;
  row.busy = c.busy;
  row.location = c.location;
  row.description = c.description;
  row.meeting_url = c.url;
  row.updated_at = now;
}

// Needs c.recurrence_id to be set: it becomes the key by which object_text places the override
// again. A missing location, description or URL turns into an empty string, and unlike in fill_row
// an empty title stays empty.
ExceptionRow exception_of(const std::string& series_id, const ical::Component& c,
                          const std::string& now) {
  ExceptionRow ex;
  ex.series_id = series_id;
  ex.original_start = *c.recurrence_id;
  ex.cancelled = c.status == "cancelled";
  ex.title = c.title;
  ex.timing = c.timing;
  ex.status = c.status;
  ex.busy = c.busy;
  ex.location = c.location.value_or("");
  ex.description = c.description.value_or("");
  ex.meeting_url = c.url.value_or("");
  ex.updated_at = now;
  return ex;
}

}  // namespace

// Tests the overrides by their own times first, then walks the rule until an occurrence falls in
// the range. For a single event `from` and `to` are not looked at, so the answer holds only for a
// uid that uids_in_range returned for the same range.
bool object_meets(const store::Database& db, std::string_view calendar_id, std::string_view uid,
                  std::int64_t from, std::int64_t to) {
  auto row = stored_row(db, calendar_id, uid);
  if (!row) return false;
  if (!row->rrule) return true;  // a single event's span is its own
  const auto meets = [&](const events::Timing& t) {
    // Both ends are strict: an event that ends exactly at `from` or starts exactly at `to` is
    // outside.
    return t.span_start < to && t.span_end > from;
  };
  for (const auto& ex : events::load_exceptions(db, row->id)) {
    if (!ex.cancelled && ex.timing && meets(*ex.timing)) return true;
  }
  // The length of one occurrence, in seconds.
  std::int64_t length = 0;
  if (row->timing.all_day) {
    auto s = events::parse_date(row->timing.start_wall);
    auto e = events::parse_date(row->timing.end_wall);
    if (s && e) length = (date::sys_days{*e} - date::sys_days{*s}).count() * 86400;
  } else if (row->timing.start_utc && row->timing.end_utc) {
    auto s = events::parse_instant(*row->timing.start_utc);
    auto e = events::parse_instant(*row->timing.end_utc);
    if (s && e) length = (*e - *s).count();
  }
  // All-day occurrences are dates read as UTC; a day either side covers any zone.
  const std::int64_t slack = row->timing.all_day ? 86400 : 0;
  bool hit = false;
  // An occurrence starting before `from` can still reach into the range by its length. Two more
  // days come off because skip_to is a wall time while `from` is an instant, and for the all-day
  // slack. With from = 1000000 and one-hour occurrences this is 1000000 - 3600 - 172800 = 823600.
  const events::LocalSeconds skip_to{std::chrono::seconds(from - length - 2 * 86400)};
  events::for_each_occurrence(
      *row->rrule, events::series_first_wall(*row), row->timing.all_day, events::series_zone(*row),
      [&](const events::Occurrence& o) {
        const std::int64_t start = events::epoch(o.instant);
        // Returning false ends the walk. This counts on occurrences coming in order of time, so
        // that none after this one can fall in the range.
        if (start - slack >= to) return false;
        if (start + length + slack > from && (length > 0 || start >= from)) {
          hit = true;
          return false;
        }
        return true;
      },
      skip_to);
  return hit;
}

std::optional<std::string> object_text(const store::Database& db, std::string_view calendar_id,
                                       std::string_view uid) {
  auto row = stored_row(db, calendar_id, uid);
  if (!row) return std::nullopt;
  ical::Event event;
  event.main = component_of(*row);
  // Guests are kept by uid and occurrence key: kAllOccurrences for the event as a whole, the
  // original start for one override.
  event.main.attendees =
      attendees_of(events::load_guests(db, row->ical_uid, events::kAllOccurrences));
  event.main.reminders = exchange::reminders_of(*row);
  event.main.alarms = exchange::kept_alarms(db, row->id);
  if (row->rrule) {
    for (const auto& ex : events::load_exceptions(db, row->id)) {
      if (ex.cancelled) {
        // A cancelled occurrence is written as an excluded date, which put_object turns back into
        // a cancelled exception.
        event.main.exdates.push_back(ex.original_start);
        continue;
      }
      auto occ = occurrence_at(*row, ex.original_start);
      if (!occ) continue;
      // The series' row placed at this occurrence is the base, and the exception's own fields go
      // on top. The recurrence id below stays the original start even when the exception has moved
      // the time.
      EventRow o = events::occurrence_row(*row, *occ);
      events::apply_exception(o, ex);
      ical::Component c = component_of(o);
      c.rrule.reset();
      c.recurrence_id = ex.original_start;
      c.updated = ex.updated_at;
      c.attendees = attendees_of(events::load_guests(db, row->ical_uid, ex.original_start));
      // The override replaces its occurrence whole, the series' reminders with it.
      c.reminders = event.main.reminders;
      event.overrides.push_back(std::move(c));
    }
  }
  return ical::to_vcalendar(event);
}

// All refusals come before the first write, so a rejected body leaves the stored object as it was.
// Then the event row is written, its exceptions and per-occurrence guests are cleared and written
// anew, and the guests of the whole event come last.
Status put_object(store::Database& db, const events::CalendarInfo& cal, std::string_view uid,
                  std::string_view text, const std::string& now) {
  const auto* utc = events::find_zone("UTC");
  ical::Parsed parsed = ical::parse_calendar(text, *utc);
  if (parsed.events.empty()) {
    if (!parsed.skipped.empty()) {
      return bad_request("The event could not be read: " + parsed.skipped.front().reason);
    }
    return bad_request("The body holds no VEVENT.");
  }
  if (parsed.events.size() > 1) {
    return bad_request("One calendar object holds the VEVENTs of one UID only.");
  }
  ical::Event& event = parsed.events.front();
  if (event.main.uid != uid) {
    return bad_request("The object's name must be its UID followed by .ics.");
  }
  if (event.main.recurrence_id) {
    return bad_request("An override needs the event it belongs to in the same object.");
  }
  auto existing = stored_row(db, cal.id, uid);
  EventRow row;
  if (existing) {
    // Moving the row out leaves `existing` engaged, so the tests of it further down still tell an
    // update from an insert.
    row = std::move(*existing);
  } else {
    row.id = new_event_id();
    row.calendar_id = cal.id;
    row.ical_uid = std::string(uid);
  }
  fill_row(row, event.main, now);
  // A client sends the whole event: with no alarm left in it, an event that had
  // reminders of its own has none now, while one that followed its calendar's
  // defaults still does (they are not written out as alarms).
  if (event.main.reminders) {
    row.reminders = exchange::reminders_column(event.main);
  } else if (row.reminders) {
    row.reminders = "[]";
  }
  if (row.rrule) {
    // Refused here rather than cut short in every later listing.
    std::string why = events::check_rule_load(*row.rrule, events::series_first_wall(row),
                                              row.timing.all_day, events::series_zone(row));
    if (!why.empty()) return bad_request(why);
  }
  if (!event.main.attendees.empty()) {
    // With attendees, an absent organizer falls back to the calendar's account; without them, even
    // a given organizer is dropped.
    row.organizer_email = event.main.organizer_email.value_or(cal.account_email);
  } else {
    row.organizer_email.reset();
  }
  if (existing) {
    events::save_event(db, row);
  } else {
    events::insert_event(db, row);
  }
  // For a stored event an empty list is passed on too, since an earlier version may have had
  // alarms; a new event with none needs no call.
  if (existing || !event.main.alarms.empty()) exchange::keep_alarms(db, row.id, event.main.alarms);

  // Overrides replace whatever the series held before.
  Statement(db, "DELETE FROM event_exceptions WHERE series_id = ?1").bind(1, row.id).run();
  Statement(db, "DELETE FROM attendees WHERE ical_uid = ?1 AND occurrence <> ?2")
      .bind(1, row.ical_uid)
      .bind(2, events::kAllOccurrences)
      .run();
  // Without a rule, exclusions and overrides in the text are not stored, and the old ones are
  // already deleted above.
  if (row.rrule) {
    for (const auto& key : event.main.exdates) {
      ExceptionRow ex;
      ex.series_id = row.id;
      ex.original_start = key;
      ex.cancelled = true;
      ex.updated_at = now;
      events::save_exception(db, ex);
    }
    for (const auto& o : event.overrides) {
      events::save_exception(db, exception_of(row.id, o, now));
      if (!o.attendees.empty()) {
        events::replace_guests(db, row.ical_uid, *o.recurrence_id, guests_of(o.attendees));
      }
    }
    // Keeps the series' span covering an occurrence moved beyond it.
    events::save_event(db, row);
  }
  events::replace_guests(db, row.ical_uid, events::kAllOccurrences,
                         guests_of(event.main.attendees));
  return ok();
}

}  // namespace ferrowin::cloud::dav
