// Answers to invitations: RSVP, and auto-decline of out-of-office blocks.
#include <algorithm>

#include "events/event_lookup.hpp"
#include "events/event_service.hpp"
#include "events/event_store.hpp"
#include "events/time_forms.hpp"
#include "events/travel_links.hpp"

namespace ferrowin::cloud::events {

using nlohmann::json;
using store::Statement;

Result<json> EventService::rsvp(std::string_view user_id, std::string_view id, const json& body) {
  if (!body.is_object() || !body.contains("response") || !body["response"].is_string()) {
    return bad_request("The response must be accepted, tentative or declined.");
  }
  const std::string response = body["response"].get<std::string>();
  if (response != "accepted" && response != "tentative" && response != "declined") {
    return bad_request("The response must be accepted, tentative or declined.");
  }
  store::Transaction tx(db_);
  store::KeyedChanges keyed(db_);
  FW_TRY(target, resolve(db_, expander_, user_id, id));
  if (!target.cal.writable()) return read_only();
  auto guests = load_guests(db_, target.row.ical_uid, target.occurrence);
  bool invited = false;
  for (Guest& g : guests) {
    if (g.email && lower(*g.email) == lower(target.cal.account_email)) {
      g.status = response;
      invited = true;
    }
  }
  if (!invited) return bad_request("not_invited");
  replace_guests(db_, target.row.ical_uid, target.occurrence, guests);
  // Not going: no travel to get there either.
  if (response == "declined") drop_travel_blocks(db_, user_id, id);
  tx.commit();
  return json::object();
}

// Occurrences of repeating invitations have their answers per occurrence, so
// they are found through the same expansion the listing uses.
void EventService::decline_repeating_conflicts(std::string_view user_id, const CalendarInfo& cal,
                                               std::int64_t from, std::int64_t to) {
  const auto cals = user_calendars(db_, user_id);
  // The search covers all calendars of the block's account, not just the one the block is in.
  // Calendars of the user's other accounts do not count.
  auto in_account = [&](const std::string& calendar_id) {
    auto it = std::find_if(cals.begin(), cals.end(),
                           [&](const CalendarInfo& c) { return c.id == calendar_id; });
    return it != cals.end() && it->account_id == cal.account_id;
  };
  // Ids are gathered over all windows before any guest list is written, so the writes cannot
  // change what a later window lists.
  std::vector<std::string> ids;
  // Both ends are cut to UTC days, matching the "UTC" passed to list. A block from Monday 22:00 to
  // Tuesday 02:00 gives Monday and Tuesday.
  const auto first = date::floor<date::days>(std::chrono::sys_seconds{std::chrono::seconds{from}});
  const auto last = date::floor<date::days>(std::chrono::sys_seconds{std::chrono::seconds{to}});
  for (auto day = first; day <= last; day += date::days{kMaxDays}) {
    // The last day is included, hence the + 1: two days in the example above. A longer block is
    // read in windows of at most kMaxDays.
    const int count = static_cast<int>(std::min<std::int64_t>(kMaxDays, (last - day).count() + 1));
    auto listed = list(user_id, date::format("%F", day), std::to_string(count), "UTC");
    // A listing that fails ends the work before any repeating invitation is declined.
    if (!listed.ok()) return;
    for (const json& e : listed.value()["events"]) {
      // The defaults make an entry without these fields count as all-day or already answered, so
      // it is skipped.
      if (e.value("allDay", true) || e.value("responseStatus", "") != "needsAction") continue;
      if (!e.contains("startUtc") || !e.contains("endUtc")) continue;
      if (!in_account(e.value("calendarId", ""))) continue;
      const auto start = parse_instant(e["startUtc"].get<std::string>());
      const auto end = parse_instant(e["endUtc"].get<std::string>());
      // Listing by whole days brings in too much, so the exact times decide. Touching is no
      // conflict: for a block from 13:00 to 18:00, a meeting from 12:00 to 13:00 stays, while one
      // from 17:30 to 18:30 is declined.
      if (!start || !end || epoch(*start) >= to || epoch(*end) <= from) continue;
      ids.push_back(e["id"].get<std::string>());
    }
  }
  for (const std::string& id : ids) {
    auto target = resolve(db_, expander_, user_id, id);
    if (!target.ok() || !target.value().occ) continue;  // single events: decline_conflicts
    const Target& t = target.value();
    auto guests = load_guests(db_, t.row.ical_uid, t.occurrence);
    bool changed = false;
    for (Guest& g : guests) {
      // Checked again on the stored list: the organizer's own entry and answers already given stay
      // as they are.
      if (g.email && lower(*g.email) == lower(cal.account_email) && !g.organizer &&
          g.status == "needsAction") {
        g.status = "declined";
        changed = true;
      }
    }
    // Saved under this occurrence, so the answers for other dates of the series do not change.
    if (changed) replace_guests(db_, t.row.ical_uid, t.occurrence, guests);
  }
}

// Turning auto-decline on answers "declined" to the account's unanswered
// invitations that overlap the out-of-office block.
void EventService::decline_conflicts(std::string_view user_id, const CalendarInfo& cal,
                                     const Timing& away) {
  // The block must have both UTC times; auto_decline checks this before calling.
  const std::int64_t from = epoch(*parse_instant(*away.start_utc));
  const std::int64_t to = epoch(*parse_instant(*away.end_utc));
  decline_repeating_conflicts(user_id, cal, from, to);
  // Covers single timed events only, with the same strict overlap test as for the repeating ones.
  // DISTINCT is needed because one meeting can be in several calendars of the account.
  Statement q(db_,
              "SELECT DISTINCT e.ical_uid FROM events e JOIN calendars c ON c.id = e.calendar_id "
              "JOIN attendees g ON g.ical_uid = e.ical_uid AND g.occurrence = '*' "
              "WHERE c.account_id = ?1 AND e.rrule IS NULL AND e.all_day = 0 "
              "AND e.span_start < ?3 AND e.span_end > ?2 AND lower(g.email) = lower(?4) "
              "AND g.status = 'needsAction' AND g.organizer = 0");
  q.bind(1, cal.account_id).bind(2, from).bind(3, to).bind(4, cal.account_email);
  // The uids are read to the end first, since the updates change the attendees table this query
  // reads.
  std::vector<std::string> uids;
  while (q.step()) uids.push_back(q.text(0));
  Statement decline(db_,
                    "UPDATE attendees SET status = 'declined' WHERE ical_uid = ?1 AND "
                    "occurrence = '*' AND lower(email) = lower(?2) AND status = 'needsAction'");
  for (const std::string& uid : uids) {
    // The update writes to attendees directly instead of through replace_guests, so the change to
    // the guest list is noted here.
    db_.note_changed(guests_key(uid));
    // The statement is used again for each uid and must be reset before new values are bound.
    decline.reset();
    decline.bind(1, uid).bind(2, cal.account_email).run();
  }
}

// Stores the auto-decline mode of an out-of-office block and, when switched on, first declines the
// conflicts. Switching it off changes only the mode; invitations already declined stay declined.
Result<json> EventService::auto_decline(std::string_view user_id, std::string_view id,
                                        const json& body) {
  if (!body.is_object() || !body.contains("autoDecline") || !body["autoDecline"].is_boolean()) {
    return bad_request("autoDecline must be true or false.");
  }
  const bool on = body["autoDecline"].get<bool>();
  store::Transaction tx(db_);
  store::KeyedChanges keyed(db_);
  FW_TRY(target, resolve(db_, expander_, user_id, id));
  if (!target.cal.writable()) return read_only();
  const EventRow view = target.view();
  if (view.event_type != "outOfOffice") return bad_request("not_out_of_office");
  const std::string mode = on ? "declineOnlyNewConflictingInvitations" : "declineNone";
  // An all-day block, or one without UTC times, gets the mode but declines nothing.
  if (on && !view.timing.all_day && view.timing.start_utc && view.timing.end_utc) {
    decline_conflicts(user_id, target.cal, view.timing);
  }
  if (target.occ) {
    // Starts from an exception that already exists, so an earlier change to this occurrence, such
    // as a moved time, is kept. Without one, a new exception is made for this occurrence and the
    // series row is left alone.
    ExceptionRow ex = target.exception.value_or(ExceptionRow{});
    ex.series_id = target.row.id;
    ex.original_start = target.occurrence;
    ex.auto_decline_mode = mode;
    ex.updated_at = now_text();
    save_exception(db_, ex);
  } else {
    target.row.auto_decline_mode = mode;
    target.row.updated_at = now_text();
    save_event(db_, target.row);
  }
  tx.commit();
  return json::object();
}

}  // namespace ferrowin::cloud::events
