/*
 * Keeps travel blocks in step with the meeting they were written for. Both entry points collect
 * the ids of matching blocks on the user's writable calendars, then load them one at a time to
 * shift and save or to delete. Moving works from the difference between the old and new start, so
 * a block keeps its distance and length. Deleting also clears the block's exceptions and, when no
 * other event shares its ical_uid, its attendees.
 */
#include "events/travel_links.hpp"

#include <string>
#include <vector>

#include "events/event_store.hpp"
#include "events/time_forms.hpp"

namespace ferrowin::cloud::events {
namespace {

using store::Statement;

// The blocks for `meeting` on calendars of the user's that may be written to.
// With `occurrences`, blocks for any occurrence of it too: an occurrence id is
// the series id, "_" and the original start.
std::vector<std::string> blocks_for(store::Database& db, std::string_view user_id,
                                    std::string_view meeting, bool occurrences) {
  Statement st(db,
               "SELECT e.id, e.travel_for_event_id FROM events e"
               " JOIN calendars c ON c.id = e.calendar_id JOIN accounts a ON a.id = c.account_id"
               " WHERE a.user_id = ?1 AND c.access_role IN ('owner', 'writer')"
               " AND e.travel_for_event_id IS NOT NULL");
  st.bind(1, user_id);
  // The "_" belongs to the prefix so that meeting "ab" does not pick up "abc_...", an occurrence
  // of another series.
  const std::string prefix = std::string(meeting) + "_";
  std::vector<std::string> ids;
  while (st.step()) {
    const std::string for_id = st.text(1);
    if (for_id == meeting || (occurrences && for_id.rfind(prefix, 0) == 0)) {
      ids.push_back(st.text(0));
    }
  }
  return ids;
}

void delete_block(store::Database& db, const EventRow& row) {
  db.note_changed(calendar_key(row.calendar_id), stored_span(row.timing));
  Statement(db, "DELETE FROM event_exceptions WHERE series_id = ?1").bind(1, row.id).run();
  Statement(db, "DELETE FROM events WHERE id = ?1").bind(1, row.id).run();
  // Runs after the row is gone, so a hit means another event still shares the ical_uid and the
  // attendees must stay.
  Statement left(db, "SELECT 1 FROM events WHERE ical_uid = ?1 LIMIT 1");
  left.bind(1, row.ical_uid);
  if (!left.step()) {
    db.note_changed(guests_key(row.ical_uid));
    Statement(db, "DELETE FROM attendees WHERE ical_uid = ?1").bind(1, row.ical_uid).run();
  }
}

std::optional<Seconds> start_of(const Timing& t) {
  if (t.all_day || !t.start_utc) return std::nullopt;
  return parse_instant(*t.start_utc);
}

// The same instant moved by `shift`, as the block's own zone reads it.
bool shift_timing(Timing& t, std::chrono::seconds shift) {
  if (t.all_day || !t.start_utc || !t.end_utc) return false;
  const auto start = parse_instant(*t.start_utc);
  const auto end = parse_instant(*t.end_utc);
  const auto* zone = find_zone(t.start_tz.value_or("UTC"));
  const auto* end_zone = find_zone(t.end_tz.value_or(t.start_tz.value_or("UTC")));
  // Everything is checked before the first write, so on false the timing is unchanged.
  if (!start || !end || zone == nullptr || end_zone == nullptr) return false;
  t.start_utc = format_instant(*start + shift);
  t.end_utc = format_instant(*end + shift);
  // Walls are derived anew from the shifted instants because the offset may change: New York
  // 2026-03-02T09:00 moved by 167 hours is again 09:00 on 9 March, while adding 167 hours to the
  // wall would give 08:00.
  t.start_wall = format_wall(instant_to_wall(*start + shift, *zone));
  t.end_wall = format_wall(instant_to_wall(*end + shift, *end_zone));
  return true;
}

}  // namespace

void move_travel_blocks(store::Database& db, std::string_view user_id, std::string_view meeting,
                        const Timing& was, const Timing& now) {
  const auto from = start_of(was);
  const auto to = start_of(now);
  if (from && to && *from == *to) return;
  for (const std::string& id : blocks_for(db, user_id, meeting, false)) {
    auto block = load_event(db, id);
    if (!block) continue;
    // The order matters: *to - *from is evaluated only when both starts exist.
    if (!from || !to || !shift_timing(block->timing, *to - *from)) {
      delete_block(db, *block);  // no arrival time left to be there by
      continue;
    }
    save_event(db, *block);
  }
}

void drop_travel_blocks(store::Database& db, std::string_view user_id, std::string_view meeting) {
  for (const std::string& id : blocks_for(db, user_id, meeting, true)) {
    if (auto block = load_event(db, id)) delete_block(db, *block);
  }
}

}  // namespace ferrowin::cloud::events
