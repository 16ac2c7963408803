// Writes: creating, changing, deleting and restoring events and single occurrences.
#include "events/event_lookup.hpp"
#include "events/event_series.hpp"
#include "events/event_service.hpp"
#include "events/event_store.hpp"
#include "events/event_trash.hpp"
#include "events/event_write.hpp"
#include "events/guest_copies.hpp"
#include "events/guests.hpp"
#include "events/time_forms.hpp"
#include "events/travel_links.hpp"

namespace ferrowin::cloud::events {

using nlohmann::json;
using store::Statement;

// The same id gives the same link, so nothing has to be stored to make it again. The arithmetic is
// unsigned and wraps at 64 bits.
std::string meet_link_for(std::string_view id) {
  // Deterministic stand-in for a created Meet: three letter groups from the id.
  std::uint64_t h = 1469598103934665603ULL;
  // Without the cast, bytes from 0x80 up could be negative and would change the high bits of the
  // hash too.
  for (char c : id) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  std::string code;
  for (int i = 0; i < 10; ++i) {
    // Dashes go in before the fourth and eighth letters, which gives the shape abc-defg-hij.
    if (i == 3 || i == 7) code += '-';
    code += static_cast<char>('a' + h % 26);
    h /= 26;
    // Refilled when used up, or the remaining letters would all be 'a'.
    if (h == 0) h = 0x9E3779B97F4A7C15ULL;
  }
  return "https://meet.google.com/" + code;
}

// Fills what the write left out from the current timing, then has resolve_timing check the whole.
// An event from 09:00 to 10:00 that gets just a start of 11:00 is therefore refused, because the
// kept end lies before it.
Result<Timing> patched_timing(const EventWrite& w, const Timing& current) {
  const bool all_day = w.all_day.value_or(current.all_day);
  // The current walls are dates for one kind and date-times for the other, so neither can be
  // carried over a change of kind.
  if (all_day != current.all_day && (!w.start || !w.end)) {
    return bad_request("Send the start and end together with all day.");
  }
  std::string start = w.start.value_or(current.start_wall);
  std::string end = w.end.value_or(current.end_wall);
  // An all-day event has no zone to fall back on; turning it into a timed one without sending tz
  // ends in the refusal for an empty zone.
  std::string tz = w.tz.value_or(current.start_tz.value_or(""));
  return resolve_timing(all_day, start, end, tz);
}

namespace {

// The reminders a write leaves on an event that is all-day or not; a change of
// kind without new reminders drops the old ones for the calendar's defaults.
Result<std::optional<std::string>> written_reminders(const EventWrite& w, bool all_day,
                                                     const std::optional<std::string>& current,
                                                     bool was_all_day) {
  // The kind is unset for an empty list, which therefore fits both sorts of event.
  if (w.reminders) {
    if (w.reminders_all_day && *w.reminders_all_day != all_day) {
      return bad_request(all_day ? "An all-day event is reminded some days before at a time of day."
                                 : "A timed event is reminded some minutes before its start.");
    }
    return *w.reminders;
  }
  if (all_day != was_all_day) return std::optional<std::string>{};
  return current;
}

}  // namespace

// Parsing in creating mode guarantees calendarId, title, allDay, start and end, which are
// dereferenced below without a check. All refusals return before the commit.
Result<json> EventService::create(std::string_view user_id, const json& body) {
  FW_TRY(w, parse_event_write(body, true));
  store::Transaction tx(db_);
  store::KeyedChanges keyed(db_);
  const auto cals = user_calendars(db_, user_id);
  auto cal = find_calendar(cals, *w.calendar_id);
  if (!cal) return not_found("The chosen calendar was not found.");
  if (!cal->writable()) return read_only();
  FW_TRY(timing, resolve_timing(*w.all_day, *w.start, *w.end, w.tz.value_or("")));

  EventRow row;
  row.id = new_id();
  row.calendar_id = cal->id;
  // The uid ties copies of the meeting and its guest list together; copies in other accounts keep
  // it while getting ids of their own.
  row.ical_uid = row.id + "@ferrowin";
  row.title = *w.title;
  row.timing = std::move(timing);
  row.busy = w.busy.value_or(true);
  row.rrule = w.rrule;
  // Passing the same kind as old and new means no change of kind, so without reminders in the body
  // the row keeps none of its own.
  FW_TRY(reminders, written_reminders(w, row.timing.all_day, std::nullopt, row.timing.all_day));
  row.reminders = std::move(reminders);
  if (row.rrule) {
    // Refused here rather than cut short in every later listing.
    std::string why =
        check_rule_load(*row.rrule, series_first_wall(row), row.timing.all_day, series_zone(row));
    if (!why.empty()) return bad_request(why);
  }
  row.updated_at = now_text();
  // Null and empty text both leave the column unset on a new event.
  if (w.description && *w.description && !(*w.description)->empty()) {
    row.description = **w.description;
  }
  if (w.location && *w.location && !(*w.location)->empty()) row.location = **w.location;
  if (w.place && *w.place) {
    row.place_id = (*w.place)->place_id;
    row.place_name = (*w.place)->name;
    row.lat = (*w.place)->lat;
    row.lng = (*w.place)->lng;
  }
  if (w.conferencing == Conferencing::kCreateMeet) row.meeting_url = meet_link_for(row.id);
  if (w.conferencing == Conferencing::kAttach) row.meeting_url = w.meet_url;
  std::vector<Guest> guests;
  // An event without guests gets no organizer. Blank entries were dropped in parsing, so a list of
  // blanks counts as none.
  if (w.attendees && !w.attendees->empty()) {
    guests = build_guests(db_, user_id, *w.attendees, {}, cal->account_email);
    row.organizer_email = cal->account_email;
  }
  insert_event(db_, row);
  if (!guests.empty()) {
    // Stored under the uid rather than the row id, so the copies made below need no list of their
    // own.
    replace_guests(db_, row.ical_uid, kAllOccurrences, guests);
    remember_contacts(db_, user_id, guests, cals, now_ms());
  }
  invite_other_accounts(db_, cals, *cal, row, guests, [this] { return new_id(); });
  tx.commit();
  return json{{"id", row.id}};
}

// Changes either a whole event or one occurrence, depending on what the id resolves to. An
// occurrence's changes go into an exception row, a whole event's into its own row; copies and
// guests follow after that, all in one transaction.
Result<json> EventService::update_one(std::string_view user_id, std::string_view id,
                                      const json& body) {
  FW_TRY(w, parse_event_write(body, false));
  store::Transaction tx(db_);
  store::KeyedChanges keyed(db_);
  FW_TRY(target, resolve(db_, expander_, user_id, id));
  if (!target.cal.writable()) return read_only();
  const std::string now = now_text();
  // A copy taken before anything is written: the patch builds on its timing, and the travel blocks
  // need the old timing further down.
  const EventRow view = target.view();

  std::optional<Timing> timing;
  if (w.touches_timing()) {
    FW_TRY(t, patched_timing(w, view.timing));
    timing = std::move(t);
  }
  std::optional<CalendarInfo> move_to;
  if (w.calendar_id && *w.calendar_id != target.cal.id) {
    // An occurrence has no calendar of its own, being stored under its series.
    if (target.occ) {
      return bad_request("One occurrence of a repeating event can't be moved to another calendar.");
    }
    auto cal = find_calendar(user_calendars(db_, user_id), *w.calendar_id);
    if (!cal) return not_found("The chosen calendar was not found.");
    if (!cal->writable()) return read_only();
    move_to = cal;
  }

  // Reminders belong to the whole event: set on one occurrence, they change the series.
  const bool all_day_after = timing ? timing->all_day : view.timing.all_day;
  // For an occurrence the old kind is given as equal to the new one. Making one occurrence all-day
  // thus does not drop the reminders of the whole series.
  FW_TRY(reminders, written_reminders(w, all_day_after, target.row.reminders,
                                      target.occ ? all_day_after : target.row.timing.all_day));
  target.row.reminders = std::move(reminders);

  std::optional<std::string> meeting_url;
  if (target.occ) {
    // Starting from the stored exception keeps what earlier changes set on this occurrence.
    ExceptionRow ex = target.exception.value_or(ExceptionRow{});
    ex.series_id = target.row.id;
    // The key is the start the rule gives, not the moved one, so the exception still matches after
    // the occurrence is moved.
    ex.original_start = target.occurrence;
    ex.updated_at = now;
    if (w.busy) ex.busy = *w.busy;
    apply_meeting_fields(w, timing, ex);
    if (w.conferencing == Conferencing::kCreateMeet) ex.meeting_url = meet_link_for(id);
    if (w.conferencing == Conferencing::kAttach) ex.meeting_url = w.meet_url;
    // Stored as empty text rather than unset, which keeps a removed link distinct from a link this
    // exception never touched.
    if (w.conferencing == Conferencing::kRemove) ex.meeting_url = "";
    meeting_url = ex.meeting_url;
    save_exception(db_, ex);
    // Keeps the series' span covering an occurrence moved beyond it.
    target.row.updated_at = now;
    // This save also writes the reminders assigned above, which live on the series row.
    save_event(db_, target.row);
  } else {
    EventRow& row = target.row;
    row.updated_at = now;
    if (w.busy) row.busy = *w.busy;
    apply_meeting_fields(w, timing, row);
    // Asking for a Meet again keeps the link already there, so links handed out stay valid.
    if (w.conferencing == Conferencing::kCreateMeet && !row.meeting_url) {
      row.meeting_url = meet_link_for(row.id);
    }
    if (w.conferencing == Conferencing::kAttach) row.meeting_url = w.meet_url;
    if (w.conferencing == Conferencing::kRemove) row.meeting_url.reset();
    if (move_to) row.calendar_id = move_to->id;
    // A travel block changed by hand is the user's own from now on: it no
    // longer follows its meeting, and a new trip for that meeting leaves it be.
    row.travel_for_event_id.reset();
    meeting_url = row.meeting_url;
    save_event(db_, row);
  }
  if (timing) move_travel_blocks(db_, user_id, id, view.timing, *timing);
  // The organizer's change reaches the copies in the user's other accounts;
  // a guest's change stays on the guest's own copy.
  if (target.row.organizer_email == target.cal.account_email) {
    // An event without an organizer does not match here, so its changes are not carried over. The
    // link is passed as settled above, so copies do not derive one from their own ids.
    follow_organizer(db_, user_id, target, w, timing, meeting_url, now);
  }
  if (w.attendees) {
    // The stored list goes into build_guests so that guests who stay keep their answers.
    const auto existing = load_guests(db_, target.row.ical_uid, target.occurrence);
    const auto guests =
        build_guests(db_, user_id, *w.attendees, existing, target.cal.account_email);
    replace_guests(db_, target.row.ical_uid, target.occurrence, guests);
    remember_contacts(db_, user_id, guests, user_calendars(db_, user_id), now_ms());
    // The first guests make this calendar's account the organizer. It has to be set before the
    // test below, and saved again because the row was written earlier.
    if (!target.occ && !guests.empty() && !target.row.organizer_email) {
      target.row.organizer_email = target.cal.account_email;
      save_event(db_, target.row);
    }
    if (!target.occ && target.row.organizer_email == target.cal.account_email) {
      invite_other_accounts(db_, user_calendars(db_, user_id), target.cal, target.row, guests,
                            [this] { return new_id(); });
    }
  }
  tx.commit();
  return json::object();
}

// Takes one of three ways: end the series before this occurrence, cancel this occurrence, or
// delete the event with its exceptions. "Following" from the first occurrence leaves nothing over,
// so it deletes the whole event.
Status EventService::remove(std::string_view user_id, std::string_view id, std::string_view scope) {
  FW_TRY(kind, parse_scope(scope));
  store::Transaction tx(db_);
  store::KeyedChanges keyed(db_);
  FW_TRY(target, resolve(db_, expander_, user_id, id));
  if (!target.cal.writable()) return read_only();
  if (target.occ && kind == Scope::kFollowing && !is_first_occurrence(target)) {
    // In all three branches the trash entry is made first, while the rows are still as they were.
    keep_deleted(db_, user_id, id, TrashKind::kSeriesEnd, target.row, {}, now_ms());
    end_series_before(target);
  } else if (target.occ && kind == Scope::kThis) {
    keep_deleted(db_, user_id, id, TrashKind::kOccurrence, target.row, target.occurrence, now_ms());
    ExceptionRow ex = target.exception.value_or(ExceptionRow{});
    ex.series_id = target.row.id;
    ex.original_start = target.occurrence;
    // The rule would go on producing this occurrence, so it is marked as cancelled rather than
    // deleted.
    ex.cancelled = true;
    ex.updated_at = now_text();
    save_exception(db_, ex);
    drop_travel_blocks(db_, user_id, id);
  } else {
    keep_deleted(db_, user_id, id, TrashKind::kEvent, target.row, {}, now_ms());
    drop_travel_blocks(db_, user_id, target.row.id);
    // The rows are removed by plain SQL below, so the changes are noted here, while calendar, span
    // and uid are at hand.
    db_.note_changed(calendar_key(target.row.calendar_id), stored_span(target.row.timing));
    db_.note_changed(guests_key(target.row.ical_uid));
    Statement(db_, "DELETE FROM event_exceptions WHERE series_id = ?1")
        .bind(1, target.row.id)
        .run();
    // Deletes by id, so copies of the meeting in other accounts, which have their own ids, stay.
    Statement(db_, "DELETE FROM events WHERE id = ?1").bind(1, target.row.id).run();
    // Guests are shared by every copy of the meeting; they go with the last copy.
    Statement left(db_, "SELECT 1 FROM events WHERE ical_uid = ?1 LIMIT 1");
    left.bind(1, target.row.ical_uid);
    // This must run after the delete, or the event's own row would be found and the guests would
    // stay behind.
    if (!left.step()) {
      Statement(db_, "DELETE FROM attendees WHERE ical_uid = ?1")
          .bind(1, target.row.ical_uid)
          .run();
    }
  }
  tx.commit();
  return ok();
}

// Restores the rows, then resolves the returned id again to see whether the event can really be
// shown. If not, it returns without a commit.
Result<std::string> EventService::restore(std::string_view user_id, std::string_view id) {
  store::Transaction tx(db_);
  store::KeyedChanges keyed(db_);
  FW_TRY(shown, restore_deleted(db_, user_id, id, now_ms(), user_calendars(db_, user_id)));
  auto target = resolve(db_, expander_, user_id, shown);
  if (!target.ok()) {
    return ApiError{409, "The restored event is hidden by a later change to its series."};
  }
  // Built inside the transaction, so the record describes the state that gets committed.
  std::string record = target_record(db_, target.value());
  tx.commit();
  return record;
}

}  // namespace ferrowin::cloud::events
