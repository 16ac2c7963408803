/*
 * Turns stored event rows into iCalendar records and back, and removes or looks up events. Reading
 * starts from the event row, adds guests, reminders and the event_ical extras, then turns each
 * stored exception into an excluded date or a whole override component. Writing runs the other way
 * and inserts the event row before the rows that refer to it. A UID that another calendar holds is
 * stored with a calendar suffix, which is stripped again on the way out. No function here opens a
 * transaction, so a caller whose steps must hold together opens one.
 */
#include "exchange/records.hpp"

#include <algorithm>

#include "events/event_write.hpp"
#include "events/reminders.hpp"
#include "events/recurrence.hpp"
#include "events/time_forms.hpp"

namespace ferrowin::cloud::exchange {
namespace {

using events::EventRow;
using events::ExceptionRow;
using events::Guest;
using store::Statement;

std::vector<ical::Attendee> attendees_of(const std::vector<Guest>& guests) {
  std::vector<ical::Attendee> out;
  out.reserve(guests.size());
  for (const Guest& g : guests) {
    // A guest stored without a name carries the address as its name.
    std::string email = g.email.value_or("");
    out.push_back({email, g.name == email ? "" : g.name, g.status, g.organizer});
  }
  return out;
}

std::vector<Guest> guests_of(const std::vector<ical::Attendee>& attendees) {
  std::vector<Guest> out;
  out.reserve(attendees.size());
  for (const ical::Attendee& a : attendees) {
    Guest g;
    if (!a.email.empty()) g.email = a.email;
    // The address stands in for a missing name, and attendees_of takes it out again by comparing
    // the two, so both must keep to this rule.
    g.name = a.name.empty() ? a.email : a.name;
    g.status = a.status;
    g.organizer = a.organizer;
    out.push_back(std::move(g));
  }
  return out;
}

// The suffix that keeps a UID held by another calendar apart in this one.
std::string calendar_suffix(const std::string& calendar_id) { return "~" + calendar_id; }

// Only rows of other calendars count, so a UID met in this calendar alone keeps its plain form.
// When another calendar holds "a@x", calendar "c1" stores "a@x~c1".
std::string uid_to_store(const store::Database& db, const std::string& uid,
                         const std::string& calendar_id) {
  Statement elsewhere(db, "SELECT 1 FROM events WHERE ical_uid = ?1 AND calendar_id <> ?2");
  elsewhere.bind(1, uid).bind(2, calendar_id);
  return elsewhere.step() ? uid + calendar_suffix(calendar_id) : uid;
}

// Fills in what the event row alone can give. read_record adds reminders, guests, alarms and the
// sequence, and replaces the URL when the extras hold one.
ical::Component component_of(const EventRow& row) {
  ical::Component c;
  c.uid = file_uid(row.ical_uid, row.calendar_id);
  c.title = row.title;
  c.timing = row.timing;
  // One column holds the rule together with its added dates. They part here and write_record joins
  // them again.
  if (row.rrule) {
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

// The occurrence an override key names, as the expansion would produce it.
std::optional<events::Occurrence> occurrence_at(const EventRow& series, const std::string& key) {
  // An all-day key is a date without a zone, so its midnight serves as both the wall time and the
  // instant.
  if (series.timing.all_day) {
    auto d = events::parse_date(key);
    if (!d) return std::nullopt;
    const events::LocalSeconds wall{date::local_days{*d}};
    return events::Occurrence{wall, events::Seconds{wall.time_since_epoch()}};
  }
  auto instant = events::parse_instant(key);
  const auto* zone = events::series_zone(series);
  // A key that does not parse, or a series without a known zone, names no occurrence; read_record
  // then leaves that override out.
  if (!instant || zone == nullptr) return std::nullopt;
  return events::Occurrence{events::instant_to_wall(*instant, *zone), *instant};
}

// Empty pieces are dropped: "a,,b," gives "a" and "b", and empty text gives nothing, so a blank
// column adds no dates.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t at = text.find(sep, from);
    if (at == std::string::npos) at = text.size();
    if (at > from) out.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  return out;
}

// Each block runs from one BEGIN:VALARM to just before the next, so blocks joined without a
// separator come apart again. Text before the first marker is dropped.
std::vector<std::string> split_alarms(const std::string& text) {
  std::vector<std::string> out;
  static constexpr std::string_view kBegin = "BEGIN:VALARM";
  std::size_t at = text.find(kBegin);
  while (at != std::string::npos) {
    const std::size_t next = text.find(kBegin, at + kBegin.size());
    out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return out;
}

std::string cut_title(const std::string& title) {
  if (events::utf8_length(title) <= events::kMaxTitleChars) return title;
  std::size_t chars = 0;
  std::size_t i = 0;
  for (; i < title.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the others count, and the cut
    // falls before a whole character. With a limit of 3, "aébc" stops at byte 4, where the count
    // reaches 4, and leaves "aéb".
    if ((static_cast<unsigned char>(title[i]) & 0xC0) != 0x80 && ++chars > events::kMaxTitleChars) {
      break;
    }
  }
  return title.substr(0, i);
}

}  // namespace

std::optional<std::vector<events::Reminder>> reminders_of(const EventRow& row) {
  // A null column stays apart from stored text, so an event with no reminders of its own does not
  // come out as one that has a list.
  if (!row.reminders) return std::nullopt;
  return events::reminders_from_text(*row.reminders);
}

std::optional<std::string> reminders_column(const ical::Component& c) {
  if (!c.reminders) return std::nullopt;
  return events::reminders_text(*c.reminders);
}

std::vector<std::string> kept_alarms(const store::Database& db, const std::string& event_id) {
  Statement st(db, "SELECT alarms FROM event_ical WHERE event_id = ?1");
  st.bind(1, event_id);
  return st.step() ? split_alarms(st.text(0)) : std::vector<std::string>{};
}

// Blocks are joined with nothing between them, so each must start with BEGIN:VALARM for
// split_alarms to find it again. When the event already has an extras row, only its alarms change;
// the URL, added dates and sequence stay. An empty list clears the alarms.
void keep_alarms(store::Database& db, const std::string& event_id,
                 const std::vector<std::string>& alarms) {
  std::string text;
  for (const auto& a : alarms) text += a;
  Statement(db,
            "INSERT INTO event_ical (event_id, alarms) VALUES (?1, ?2) "
            "ON CONFLICT (event_id) DO UPDATE SET alarms = excluded.alarms")
      .bind(1, event_id)
      .bind(2, text)
      .run();
}

std::string file_uid(const std::string& stored_uid, const std::string& calendar_id) {
  const std::string suffix = calendar_suffix(calendar_id);
  // The length must be greater, not equal, so a UID made of the suffix alone is returned whole
  // instead of empty.
  if (stored_uid.size() > suffix.size() && stored_uid.ends_with(suffix)) {
    return stored_uid.substr(0, stored_uid.size() - suffix.size());
  }
  return stored_uid;
}

ical::Event read_record(const store::Database& db, const EventRow& row) {
  ical::Event e;
  e.main = component_of(row);
  e.main.reminders = reminders_of(row);
  e.main.attendees = attendees_of(events::load_guests(db, row.ical_uid, events::kAllOccurrences));
  {
    Statement st(db, "SELECT url, rdates, alarms, sequence FROM event_ical WHERE event_id = ?1");
    st.bind(1, row.id);
    // An event without extras has no row here and keeps what component_of gave it.
    if (st.step()) {
      if (auto url = st.opt_text(0)) e.main.url = url;
      // Added dates kept here by earlier versions; the rule holds them now.
      for (auto& key : split(st.text(1), ',')) {
        if (std::find(e.main.rdates.begin(), e.main.rdates.end(), key) == e.main.rdates.end()) {
          e.main.rdates.push_back(std::move(key));
        }
      }
      e.main.alarms = split_alarms(st.text(2));
      e.main.sequence = static_cast<int>(st.int64(3));
    }
  }
  for (const ExceptionRow& ex : events::load_exceptions(db, row.id)) {
    // A cancelled exception has no component of its own; its key becomes an excluded date of the
    // series.
    if (ex.cancelled) {
      e.main.exdates.push_back(ex.original_start);
      continue;
    }
    auto occ = occurrence_at(row, ex.original_start);
    if (!occ) continue;
    // The series' plain occurrence comes first and the exception is laid over it; the other order
    // would overwrite the changes.
    EventRow one = events::occurrence_row(row, *occ);
    events::apply_exception(one, ex);
    // Without this, component_of would give the single occurrence the rule of the whole series.
    one.rrule.reset();
    ical::Component c = component_of(one);
    c.uid = e.main.uid;
    c.recurrence_id = ex.original_start;
    c.updated = ex.updated_at;
    c.attendees = attendees_of(events::load_guests(db, row.ical_uid, ex.original_start));
    // An override stands in for its occurrence whole: it carries the series'
    // reminders, which still alert for it.
    c.reminders = e.main.reminders;
    e.overrides.push_back(std::move(c));
  }
  return e;
}

void write_record(store::Database& db, const ical::Event& record, const std::string& calendar_id,
                  const std::string& event_id, const std::string& now) {
  const ical::Component& m = record.main;
  EventRow row;
  row.id = event_id;
  row.calendar_id = calendar_id;
  // Guests below are filed under this stored UID, not the record's own, or they would mix with the
  // guests of another calendar's meeting.
  row.ical_uid = uid_to_store(db, m.uid, calendar_id);
  row.title = cut_title(m.title);
  row.timing = m.timing;
  // The added dates ride with the rule, so every listing expands them.
  row.rrule = events::join_recurrence(m.rrule, m.rdates);
  row.status = m.status;
  row.busy = m.busy;
  row.location = m.location;
  row.description = m.description;
  row.organizer_email = m.organizer_email;
  row.reminders = reminders_column(m);
  row.updated_at = now;
  events::insert_event(db, row);
  // The extras row is written only when there is something to keep; read_record copes without it.
  if (m.url || !m.alarms.empty() || m.sequence != 0) {
    const std::string rdates;
    std::string alarms;
    for (const auto& a : m.alarms) alarms += a;
    Statement(db,
              "INSERT INTO event_ical (event_id, url, rdates, alarms, sequence) "
              "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, event_id)
        .bind(2, m.url)
        .bind(3, rdates)
        .bind(4, alarms)
        .bind(5, m.sequence)
        .run();
  }
  if (!m.attendees.empty()) {
    events::replace_guests(db, row.ical_uid, events::kAllOccurrences, guests_of(m.attendees));
  }
  // Excluded dates are stored as cancelled exceptions, the form read_record turns back into
  // exdates.
  for (const auto& key : m.exdates) {
    ExceptionRow ex;
    ex.series_id = event_id;
    ex.original_start = key;
    ex.cancelled = true;
    ex.updated_at = now;
    events::save_exception(db, ex);
  }
  for (const ical::Component& o : record.overrides) {
    ExceptionRow ex;
    ex.series_id = event_id;
    // Each override must carry a recurrence id, as it is read here unchecked and becomes the key
    // of the exception and of its guests.
    ex.original_start = *o.recurrence_id;
    ex.title = cut_title(o.title);
    ex.timing = o.timing;
    ex.status = o.status;
    ex.busy = o.busy;
    ex.location = o.location;
    ex.description = o.description;
    ex.updated_at = now;
    events::save_exception(db, ex);
    if (!o.attendees.empty()) {
      events::replace_guests(db, row.ical_uid, *o.recurrence_id, guests_of(o.attendees));
    }
  }
  // Keeps the series' span covering overrides moved beyond its rule.
  if (row.rrule && !record.overrides.empty()) events::save_event(db, row);
}

void delete_event(store::Database& db, const EventRow& row) {
  db.note_changed(events::calendar_key(row.calendar_id));
  Statement(db, "DELETE FROM event_exceptions WHERE series_id = ?1").bind(1, row.id).run();
  Statement(db, "DELETE FROM event_ical WHERE event_id = ?1").bind(1, row.id).run();
  Statement(db, "DELETE FROM events WHERE id = ?1").bind(1, row.id).run();
  // Asked after the event row is gone, so a match can only be another copy of the meeting. Asked
  // earlier, the event would find itself and its guests would stay.
  Statement others(db, "SELECT 1 FROM events WHERE ical_uid = ?1");
  others.bind(1, row.ical_uid);
  if (!others.step()) {
    db.note_changed(events::guests_key(row.ical_uid));
    Statement(db, "DELETE FROM attendees WHERE ical_uid = ?1").bind(1, row.ical_uid).run();
  }
}

// Compares with the UID as stored, so a calendar suffix must be part of the one passed in.
std::optional<EventRow> find_by_uid(const store::Database& db, const std::string& calendar_id,
                                    const std::string& uid) {
  Statement st(db, std::string("SELECT ") + events::kEventColumns +
                       " FROM events WHERE calendar_id = ?1 AND ical_uid = ?2");
  st.bind(1, calendar_id).bind(2, uid);
  if (!st.step()) return std::nullopt;
  return events::read_event(st);
}

}  // namespace ferrowin::cloud::exchange
