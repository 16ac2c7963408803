/*
 * Spreads one meeting over the calendars of a user's several accounts. Copies are separate event
 * rows that share the ical_uid, which is how they are found again. invite_other_accounts adds
 * missing copies; follow_organizer brings existing ones in line, using the apply_meeting_fields
 * overloads for whole events and single occurrences. Nothing here opens a transaction, so the
 * caller has to hold one for the rows to change together.
 */
#include "events/guest_copies.hpp"

namespace ferrowin::cloud::events {
namespace {

using store::Statement;

// Copies of the target's meeting in the user's other calendars.
std::vector<std::string> other_copies(const store::Database& db, std::string_view user_id,
                                      const EventRow& row) {
  // The ids are all collected before returning, so this query is finished by the time the caller
  // saves the copies.
  Statement q(db,
              "SELECT e.id FROM events e JOIN calendars c ON c.id = e.calendar_id "
              "JOIN accounts a ON a.id = c.account_id "
              "WHERE e.ical_uid = ?1 AND e.id <> ?2 AND a.user_id = ?3");
  q.bind(1, row.ical_uid);
  q.bind(2, row.id);
  q.bind(3, user_id);
  std::vector<std::string> ids;
  while (q.step()) ids.push_back(q.text(0));
  return ids;
}

}  // namespace

void invite_other_accounts(store::Database& db, const std::vector<CalendarInfo>& cals,
                           const CalendarInfo& organizer, const EventRow& row,
                           const std::vector<Guest>& guests,
                           const std::function<std::string()>& next_id) {
  for (const Guest& g : guests) {
    // A guest known by name alone can't be matched to an account.
    if (!g.email || g.organizer) continue;
    for (const CalendarInfo& other : cals) {
      // Addresses are compared without regard to case. An account with several calendars matches
      // once for each, and the primary test below narrows that down.
      if (other.account_id == organizer.account_id ||
          lower(other.account_email) != lower(*g.email)) {
        continue;
      }
      Statement primary(db, "SELECT is_primary FROM calendars WHERE id = ?1");
      primary.bind(1, other.id);
      if (!primary.step() || primary.int64(0) == 0) continue;
      Statement held(db,
                     "SELECT 1 FROM events e JOIN calendars c ON c.id = e.calendar_id "
                     "WHERE e.ical_uid = ?1 AND c.account_id = ?2 LIMIT 1");
      held.bind(1, row.ical_uid);
      held.bind(2, other.account_id);
      // A copy in any calendar of the account counts, not just in its primary one, so inviting
      // again adds nothing.
      if (held.step()) continue;
      EventRow copy = row;
      copy.id = next_id();
      copy.calendar_id = other.id;
      // The organizer's reminders are the organizer's; the copy follows its own calendar.
      copy.reminders.reset();
      insert_event(db, copy);
    }
  }
}

// Cleared members become empty text here, since an unset one could not be told from a member the
// exception never changed. A cleared place has an empty id and no name or coordinates.
void apply_meeting_fields(const EventWrite& w, const std::optional<Timing>& timing,
                          ExceptionRow& ex) {
  if (w.title) ex.title = *w.title;
  if (timing) ex.timing = *timing;
  if (w.description) ex.description = w.description->value_or("");
  if (w.location) ex.location = w.location->value_or("");
  if (w.place) {
    ex.place_id = *w.place ? (*w.place)->place_id : "";
    ex.place_name = *w.place ? std::optional((*w.place)->name) : std::nullopt;
    ex.lat = *w.place ? std::optional((*w.place)->lat) : std::nullopt;
    ex.lng = *w.place ? std::optional((*w.place)->lng) : std::nullopt;
  }
}

// On an event row nothing lies beneath, so clearing simply unsets the column.
void apply_meeting_fields(const EventWrite& w, const std::optional<Timing>& timing, EventRow& row) {
  if (w.title) row.title = *w.title;
  if (timing) row.timing = *timing;
  if (w.description) row.description = *w.description;
  if (w.location) row.location = *w.location;
  if (w.place) {
    row.place_id = *w.place ? std::optional((*w.place)->place_id) : std::nullopt;
    row.place_name = *w.place ? std::optional((*w.place)->name) : std::nullopt;
    row.lat = *w.place ? std::optional((*w.place)->lat) : std::nullopt;
    row.lng = *w.place ? std::optional((*w.place)->lng) : std::nullopt;
  }
}

void follow_organizer(store::Database& db, std::string_view user_id, const Target& target,
                      const EventWrite& w, const std::optional<Timing>& timing,
                      const std::optional<std::string>& meeting_url, const std::string& now) {
  for (const auto& copy_id : other_copies(db, user_id, target.row)) {
    auto copy = load_event(db, copy_id);
    if (!copy) continue;
    copy->updated_at = now;
    if (!target.occ) {
      apply_meeting_fields(w, timing, *copy);
      // Taken over only if the write touched the link; otherwise the copy keeps what it has.
      if (w.conferencing) copy->meeting_url = meeting_url;
      save_event(db, *copy);
      continue;
    }
    // Copies of a repeating meeting share its rule, so the occurrence has the same key.
    ExceptionRow ex;
    // Looks for the copy's own exception first, so that its busy state and other earlier changes
    // survive. With none stored, a fresh one is filled in below.
    for (auto& e : load_exceptions(db, copy_id)) {
      if (e.original_start == target.occurrence) ex = std::move(e);
    }
    ex.series_id = copy_id;
    ex.original_start = target.occurrence;
    ex.updated_at = now;
    apply_meeting_fields(w, timing, ex);
    if (w.conferencing) ex.meeting_url = meeting_url;
    save_exception(db, ex);
    save_event(db, *copy);
  }
}

}  // namespace ferrowin::cloud::events
