/*
 * Imports calendar files into a user's calendar, undoes such imports and exports calendars as
 * iCalendar text. An import parses the file, matches its events by UID with those already there,
 * and replaces or creates each one through write_record. It logs each event it writes with the
 * event's earlier text, and undo reads that log to put things back. A real import and an undo each
 * run in one transaction that is committed last, while exports read from one snapshot.
 */
#include "exchange/service.hpp"

#include <cctype>
#include <unordered_map>

#include "core/crypto.hpp"
#include "events/event_lookup.hpp"
#include "events/event_store.hpp"
#include "events/recurrence.hpp"
#include "events/time_forms.hpp"
#include "exchange/records.hpp"
#include "ical/calendar.hpp"

namespace ferrowin::cloud::exchange {
namespace {

using nlohmann::json;
using store::Statement;

// Why the service cannot keep a record it read, or empty when it can.
std::string refusal(const ical::Event& e) {
  // Only repeating events can be refused. The rule's form is checked first, then its load, using a
  // row that holds just the timing and the rule, which is what the series helpers are given to
  // work from.
  const ical::Component& m = e.main;
  if (!m.rrule) return {};
  auto checked = events::check_rule_line("RRULE:" + *m.rrule);
  if (!checked.rule) return "its repeat rule is not supported: " + checked.error;
  events::EventRow row;
  row.timing = m.timing;
  row.rrule = m.rrule;
  return events::check_rule_load(*m.rrule, events::series_first_wall(row), m.timing.all_day,
                                 events::series_zone(row));
}

json skipped_json(const std::string& uid, const std::string& reason) {
  return json{{"uid", uid}, {"reason", reason}};
}

// The first day an event touches and the last, as dates.
std::pair<std::string, std::string> days_of(const events::Timing& t) {
  if (t.all_day) {
    // An all-day end is the day after the last one, so a day is taken off: an event from
    // 2024-03-01 to 2024-03-02 touches only 2024-03-01.
    const auto end = date::sys_days{*events::parse_date(t.end_wall)} - date::days{1};
    return {t.start_wall, events::format_date(date::year_month_day{end})};
  }
  return {t.start_wall.substr(0, 10), t.end_wall.substr(0, 10)};
}

// An event id like the event service's own: letters and digits only, since
// occurrence ids join the series id and the occurrence with an underscore.
std::string new_event_id() {
  // A token may hold too few letters and digits, so tokens are drawn until the id has 20
  // characters: "ev" and 18 more. The inner length check stops it from growing past that within a
  // token.
  std::string id = "ev";
  while (id.size() < 20) {
    for (char c : crypto::random_token()) {
      if (id.size() < 20 && std::isalnum(static_cast<unsigned char>(c))) id += c;
    }
  }
  return id;
}

}  // namespace

std::string ExchangeService::now_text() const {
  // Rounds down to whole seconds, so 12:00:05.900 is written as 12:00:05.
  return events::format_instant(date::floor<std::chrono::seconds>(clock_.now()));
}

Result<json> ExchangeService::import(std::string_view user_id, std::string_view calendar_id,
                                     std::string_view text, bool preview, std::string_view tz) {
  if (text.size() > kMaxImportBytes) {
    return ApiError{413, "The file is larger than 50 MB."};
  }
  // Times in the file that name no zone are read in this one, with UTC when the caller gives none.
  const date::time_zone* floating = tz.empty() ? events::find_zone("UTC") : events::find_zone(tz);
  if (floating == nullptr) return bad_request("The time zone is not a known time zone.");
  const auto cals = events::user_calendars(db_, user_id);
  auto cal = events::find_calendar(cals, calendar_id);
  if (!cal) return not_found("The chosen calendar was not found.");
  if (!cal->writable()) return events::read_only();

  ical::Parsed parsed = ical::parse_calendar(text, *floating);
  json skipped = json::array();
  for (const auto& s : parsed.skipped) skipped.push_back(skipped_json(s.uid, s.reason));

  // Stays empty for a preview, which writes nothing. It is declared outside the block so that the
  // transaction spans the whole loop up to the commit.
  std::optional<store::Transaction> tx;
  std::string import_id;
  const std::string now = now_text();
  if (!preview) {
    tx.emplace(db_);
    import_id = crypto::new_id("imp_");
    // The import row goes in before its items, which refer to it.
    Statement(db_,
              "INSERT INTO imports (id, user_id, calendar_id, created_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, import_id)
        .bind(2, user_id)
        .bind(3, cal->id)
        .bind(4, clock_.now_ms())
        .run();
  }
  // The calendar's UIDs, read once: a file may hold a hundred thousand events.
  std::unordered_map<std::string, std::string> known;
  {
    // Keys are UIDs as a file gives them, not as stored, so a repeated import finds an event kept
    // under a suffix: in calendar "c1", "a@x~c1" is listed as "a@x".
    Statement st(db_, "SELECT ical_uid, id FROM events WHERE calendar_id = ?1");
    st.bind(1, cal->id);
    while (st.step()) known.emplace(file_uid(st.text(0), cal->id), st.text(1));
  }
  int imported = 0, updated = 0;
  std::string first, last;
  for (const ical::Event& e : parsed.events) {
    if (std::string why = refusal(e); !why.empty()) {
      skipped.push_back(skipped_json(e.main.uid, why));
      continue;
    }
    auto found = known.find(e.main.uid);
    const bool exists = found != known.end();
    (exists ? updated : imported) += 1;
    auto [from, to] = days_of(e.main.timing);
    // Dates written year first compare correctly as text, so "2024-02-10" comes before
    // "2024-03-01" without parsing.
    if (first.empty() || from < first) first = from;
    if (last.empty() || to > last) last = to;
    if (preview) continue;
    std::optional<std::string> previous;
    std::string event_id;
    std::optional<events::EventRow> existing;
    if (exists) existing = events::load_event(db_, found->second);
    if (existing) {
      // The earlier text must be taken before delete_event, which removes the exceptions and
      // extras that read_record needs. The new version then reuses the id that the deletion has
      // freed.
      previous = ical::to_vcalendar(read_record(db_, *existing));
      event_id = existing->id;
      delete_event(db_, *existing);
    } else {
      event_id = new_event_id();
      // Listing the new event lets a later entry with the same UID in this file replace it rather
      // than add a second copy.
      known.emplace(e.main.uid, event_id);
    }
    write_record(db_, e, cal->id, event_id, now);
    // When a file holds a UID twice, the second entry meets the version the first one wrote.
    // Keeping the first log row means undo returns to the state before the import, not to a
    // halfway version.
    Statement(db_,
              "INSERT INTO import_items (import_id, event_id, previous) VALUES (?1, ?2, ?3) "
              "ON CONFLICT (import_id, event_id) DO NOTHING")
        .bind(1, import_id)
        .bind(2, event_id)
        .bind(3, previous)
        .run();
  }
  json out{{"imported", imported},
           {"updated", updated},
           {"skipped", std::move(skipped)},
           {"calendarId", cal->id},
           {"calendarName", cal->summary},
           {"first", first.empty() ? json() : json(first)},
           {"last", last.empty() ? json() : json(last)}};
  if (preview) {
    out["importId"] = nullptr;
    return out;
  }
  out["importId"] = import_id;
  tx->commit();
  return out;
}

Status ExchangeService::undo(std::string_view user_id, std::string_view import_id) {
  store::Transaction tx(db_);
  Statement owner(db_, "SELECT calendar_id FROM imports WHERE id = ?1 AND user_id = ?2");
  owner.bind(1, import_id).bind(2, user_id);
  // An import of another user gets the same answer as one that does not exist.
  if (!owner.step()) return not_found("The import was not found.");
  const std::string calendar_id = owner.text(0);
  struct Item {
    std::string event_id;
    std::optional<std::string> previous;
  };
  // The items are collected first, so the reading statement is finished before events are deleted
  // and written.
  std::vector<Item> items;
  {
    Statement st(db_, "SELECT event_id, previous FROM import_items WHERE import_id = ?1");
    st.bind(1, import_id);
    while (st.step()) items.push_back({st.text(0), st.opt_text(1)});
  }
  const std::string now = now_text();
  for (const Item& item : items) {
    // The event may have been deleted since the import; its earlier version is still written back.
    if (auto row = events::load_event(db_, item.event_id)) delete_event(db_, *row);
    // No earlier text means the import created the event, so removing it is the whole undo.
    if (!item.previous) continue;
    // The earlier text was written by this service: its zones are IANA ids.
    ical::Parsed back = ical::parse_calendar(*item.previous, *events::find_zone("UTC"));
    if (!back.events.empty())
      write_record(db_, back.events.front(), calendar_id, item.event_id, now);
  }
  // The items go with this row through the cascade in the schema. A second undo of the same import
  // then finds nothing.
  Statement(db_, "DELETE FROM imports WHERE id = ?1").bind(1, import_id).run();
  tx.commit();
  return ok();
}

std::vector<ical::Event> ExchangeService::records_of(const std::vector<std::string>& calendar_ids) {
  std::vector<ical::Event> records;
  // Events, exceptions and guests come from separate queries; the snapshot makes them all see the
  // same state of the database.
  store::ReadSnapshot snapshot(db_);
  for (const auto& id : calendar_ids) {
    std::vector<events::EventRow> rows;
    Statement st(db_, std::string("SELECT ") + events::kEventColumns +
                          " FROM events WHERE calendar_id = ?1 ORDER BY span_start, id");
    st.bind(1, id);
    while (st.step()) rows.push_back(events::read_event(st));
    // Runs after the row query has ended, as read_record makes several queries of its own for each
    // row.
    for (const auto& row : rows) records.push_back(read_record(db_, row));
  }
  return records;
}

Result<std::string> ExchangeService::export_calendar(std::string_view user_id,
                                                     std::string_view calendar_id) {
  const auto cals = events::user_calendars(db_, user_id);
  auto cal = events::find_calendar(cals, calendar_id);
  // The lookup covers only the user's own list of calendars. Unlike import, export does not ask
  // for a writable one.
  if (!cal) return not_found("The chosen calendar was not found.");
  return ical::to_vcalendar(records_of({cal->id}), cal->summary);
}

std::string ExchangeService::export_visible(std::string_view user_id) {
  std::vector<std::string> ids;
  {
    Statement st(db_,
                 "SELECT c.id FROM calendars c JOIN accounts a ON a.id = c.account_id "
                 "WHERE a.user_id = ?1 AND c.hidden = 0 ORDER BY c.id");
    st.bind(1, user_id);
    while (st.step()) ids.push_back(st.text(0));
  }
  return ical::to_vcalendar(records_of(ids), "Ferrowin");
}

}  // namespace ferrowin::cloud::exchange
