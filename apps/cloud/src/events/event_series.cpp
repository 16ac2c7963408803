// Changing and deleting a repeating event from one occurrence on, or as a
// whole. Occurrences are addressed by their original start, so whatever moves
// the series' times moves the keys of its overrides and guest lists with it.
#include "events/event_series.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "events/event_lookup.hpp"
#include "events/event_service.hpp"
#include "events/event_store.hpp"
#include "events/guest_copies.hpp"
#include "events/guests.hpp"
#include "events/recurrence.hpp"
#include "events/time_forms.hpp"

namespace ferrowin::cloud::events {
namespace {

using nlohmann::json;
using store::Statement;

using Parts = std::vector<std::pair<std::string, std::string>>;

Parts rule_parts(const std::string& rule) {
  Parts parts;
  std::size_t at = 0;
  while (at <= rule.size()) {
    const std::size_t end = std::min(rule.find(';', at), rule.size());
    const std::string part = rule.substr(at, end - at);
    const std::size_t eq = part.find('=');
    if (!part.empty() && eq != std::string::npos) {
      parts.emplace_back(part.substr(0, eq), part.substr(eq + 1));
    }
    at = end + 1;
  }
  return parts;
}

std::string join_parts(const Parts& parts) {
  std::string out;
  for (const auto& [k, v] : parts) {
    if (!out.empty()) out += ';';
    out += k + "=" + v;
  }
  return out;
}

void drop_part(Parts& parts, std::string_view key) {
  std::erase_if(parts, [&](const auto& p) { return p.first == key; });
}

std::string* find_part(Parts& parts, std::string_view key) {
  for (auto& [k, v] : parts) {
    if (k == key) return &v;
  }
  return nullptr;
}

// A stored rule again from its rule parts (none when the series has no rule)
// and its added dates; a series left with neither keeps just its first
// occurrence.
std::string rejoined(const RecurrenceSet& set, const Parts& parts,
                     const std::vector<std::string>& added) {
  return join_recurrence(set.rule ? std::optional(join_parts(parts)) : std::nullopt, added)
      .value_or("");
}

// Weekdays of BYDAY moved by whole days, so that a series moved to another day
// keeps repeating on the days it now starts on ("+1MO" keeps its ordinal).
void shift_weekdays(Parts& parts, int days) {
  static constexpr const char* kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  std::string* byday = find_part(parts, "BYDAY");
  if (byday == nullptr || days % 7 == 0) return;
  std::string out;
  std::size_t at = 0;
  while (at <= byday->size()) {
    const std::size_t end = std::min(byday->find(',', at), byday->size());
    std::string code = byday->substr(at, end - at);
    if (code.size() >= 2) {
      const std::string day = code.substr(code.size() - 2);
      for (int i = 0; i < 7; ++i) {
        if (day == kDays[i]) {
          code = code.substr(0, code.size() - 2) + kDays[((i + days) % 7 + 7) % 7];
          break;
        }
      }
    }
    if (!out.empty()) out += ',';
    out += code;
    at = end + 1;
  }
  *byday = out;
}

// "YYYYMMDDTHHMMSSZ" or "YYYYMMDD" as UNTIL writes them.
std::optional<Seconds> parse_until_instant(const std::string& v) {
  if (v.size() != 16 || v[8] != 'T' || v[15] != 'Z') return std::nullopt;
  return parse_instant(v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2) + "T" +
                       v.substr(9, 2) + ":" + v.substr(11, 2) + ":" + v.substr(13, 2) + "Z");
}
std::optional<date::year_month_day> parse_until_date(const std::string& v) {
  if (v.size() != 8) return std::nullopt;
  return parse_date(v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2));
}

// How a series' times move: by a wall offset (whole days for all-day series),
// into a zone.
struct Shift {
  std::chrono::seconds offset{0};
  const date::time_zone* from = nullptr;  // null for all-day
  const date::time_zone* to = nullptr;
  bool none() const { return offset.count() == 0 && from == to; }
};

// A stored timing moved by the shift, keeping its own length in wall time.
Timing shifted(const Timing& t, const Shift& s) {
  if (t.all_day) {
    const auto days = date::floor<date::days>(s.offset);
    Timing out = t;
    out.start_wall = format_date(date::sys_days{*parse_date(t.start_wall)} + days);
    out.end_wall = format_date(date::sys_days{*parse_date(t.end_wall)} + days);
    fill_span(out);
    return out;
  }
  const auto start = instant_to_wall(*parse_instant(*t.start_utc), *s.from) + s.offset;
  const auto length = *parse_wall(t.end_wall) - *parse_wall(t.start_wall);
  auto r = resolve_timing(false, format_wall(start), format_wall(start + length), s.to->name());
  return r.ok() ? r.value() : t;
}

// The key of an occurrence after the shift (the stored form of its original start).
std::string shifted_key(const std::string& key, bool all_day, const Shift& s) {
  if (all_day) {
    const auto day = parse_date(key);
    return day ? format_date(date::sys_days{*day} + date::floor<date::days>(s.offset)) : key;
  }
  const auto instant = parse_instant(key);
  if (!instant) return key;
  return format_instant(wall_to_instant(instant_to_wall(*instant, *s.from) + s.offset, *s.to));
}

// The rule after the series' first occurrence moved by the shift.
std::string shifted_rule(const std::string& rule, LocalSeconds old_first, LocalSeconds new_first,
                         bool all_day, const Shift& s) {
  const RecurrenceSet set = split_recurrence(rule);
  Parts parts = rule_parts(set.rule.value_or(""));
  const auto day_delta =
      (date::floor<date::days>(new_first) - date::floor<date::days>(old_first)).count();
  shift_weekdays(parts, static_cast<int>(day_delta));
  if (std::string* until = find_part(parts, "UNTIL"); until != nullptr && !s.none()) {
    if (auto d = parse_until_date(*until)) {
      *until = compact_date(date::sys_days{*d} + date::floor<date::days>(s.offset));
    } else if (auto i = parse_until_instant(*until); i && !all_day) {
      *until = compact_instant(wall_to_instant(instant_to_wall(*i, *s.from) + s.offset, *s.to));
    }
  }
  // Added dates move with the series, as override keys do.
  std::vector<std::string> added = set.added;
  if (!s.none()) {
    for (std::string& key : added) key = shifted_key(key, all_day, s);
  }
  return rejoined(set, parts, added);
}

bool key_before(const std::string& a, const std::string& b) {
  // Both are dates or both are "...Z" instants of the same form: text order is time order.
  return a < b;
}

// Overrides of the fields a write sets for the whole series go away: the
// series' new value holds for every occurrence.
void clear_written(ExceptionRow& ex, const EventWrite& w) {
  if (w.title) ex.title.reset();
  if (w.busy) ex.busy.reset();
  if (w.location) ex.location.reset();
  if (w.description) ex.description.reset();
  if (w.place) {
    ex.place_id.reset();
    ex.place_name.reset();
    ex.lat.reset();
    ex.lng.reset();
  }
}

// Every guest list of a meeting by occurrence key.
std::vector<std::pair<std::string, std::vector<Guest>>> guest_lists(const store::Database& db,
                                                                    const std::string& uid) {
  Statement st(db,
               "SELECT DISTINCT occurrence FROM attendees WHERE ical_uid = ?1 ORDER BY occurrence");
  st.bind(1, uid);
  std::vector<std::pair<std::string, std::vector<Guest>>> out;
  while (st.step()) out.emplace_back(st.text(0), std::vector<Guest>{});
  for (auto& [occurrence, guests] : out) guests = load_guests(db, uid, occurrence);
  return out;
}

void delete_exception(store::Database& db, const std::string& series_id, const std::string& key) {
  note_event_calendar(db, series_id);
  Statement(db, "DELETE FROM event_exceptions WHERE series_id = ?1 AND original_start = ?2")
      .bind(1, series_id)
      .bind(2, key)
      .run();
}

}  // namespace

Result<EventService::Scope> EventService::parse_scope(std::string_view scope) {
  if (scope.empty() || scope == "this") return Scope::kThis;
  if (scope == "following") return Scope::kFollowing;
  if (scope == "all") return Scope::kAll;
  return bad_request("scope must be this, following or all.");
}

bool EventService::is_first_occurrence(const Target& target) {
  bool first = true;
  expander_.each(*target.row.rrule, series_first_wall(target.row), target.row.timing.all_day,
                 series_zone(target.row), [&](const Occurrence& o) {
                   first = o.wall == target.occ->wall;
                   return false;
                 });
  return first;
}

void EventService::end_series_before(Target& target) {
  EventRow& row = target.row;
  const RecurrenceSet set = split_recurrence(*row.rrule);
  Parts parts = rule_parts(set.rule.value_or(""));
  drop_part(parts, "COUNT");
  drop_part(parts, "UNTIL");
  const auto day = date::year_month_day{date::floor<date::days>(target.occ->wall)};
  const auto before = date::sys_days{day} - date::days{1};
  if (row.timing.all_day) {
    parts.emplace_back("UNTIL", compact_date(before));
  } else {
    // The last second of the day before, in the series' own zone: the same
    // wall whatever daylight-saving change lies between.
    const LocalSeconds last{
        (date::local_days{before.time_since_epoch()} + date::days{1} - std::chrono::seconds{1})
            .time_since_epoch()};
    parts.emplace_back("UNTIL", compact_instant(wall_to_instant(last, *series_zone(row))));
  }
  std::vector<std::string> earlier;
  for (const std::string& key : set.added) {
    if (key_before(key, target.occurrence)) earlier.push_back(key);
  }
  row.rrule = rejoined(set, parts, earlier);
  for (const ExceptionRow& ex : load_exceptions(db_, row.id)) {
    if (!key_before(ex.original_start, target.occurrence)) {
      delete_exception(db_, row.id, ex.original_start);
    }
  }
  row.updated_at = now_text();
  save_event(db_, row);
}

Result<json> EventService::update(std::string_view user_id, std::string_view id, const json& body,
                                  std::string_view scope) {
  FW_TRY(kind, parse_scope(scope));
  if (kind == Scope::kThis) return update_one(user_id, id, body);
  FW_TRY(w, parse_event_write(body, false));
  {
    // A single event or a series addressed by its own id is changed as a whole anyway.
    FW_TRY(peek, resolve(db_, expander_, user_id, id));
    if (!peek.occ) return update_one(user_id, id, body);
  }
  store::Transaction tx(db_);
  store::KeyedChanges keyed(db_);
  FW_TRY(target, resolve(db_, expander_, user_id, id));
  if (!target.cal.writable()) return read_only();
  if (w.calendar_id && *w.calendar_id != target.cal.id) {
    return bad_request("A repeating event can't be moved to another calendar from one occurrence.");
  }
  if (kind == Scope::kFollowing && is_first_occurrence(target)) kind = Scope::kAll;
  FW_TRY(answer, update_series(user_id, std::move(target), w, kind));
  tx.commit();
  return answer;
}

Result<json> EventService::update_series(std::string_view user_id, Target target,
                                         const EventWrite& w, Scope scope) {
  const std::string now = now_text();
  const EventRow shown = target.view();
  const EventRow original = occurrence_row(target.row, *target.occ);
  std::optional<Timing> timing;
  if (w.touches_timing()) {
    FW_TRY(t, patched_timing(w, shown.timing));
    timing = std::move(t);
  }
  if (timing && timing->all_day != target.row.timing.all_day && scope == Scope::kAll) {
    return bad_request("All day can be switched for one occurrence or from one occurrence on.");
  }
  // The shift every occurrence takes: from where this one was shown to where
  // the write puts it; from this one on, the new series starts where the
  // write puts it, so the shift is from where the rule had it.
  const EventRow& from = scope == Scope::kFollowing ? original : shown;
  Shift shift;
  if (!target.row.timing.all_day) {
    shift.from = series_zone(target.row);
    shift.to = shift.from;
  }
  if (timing && timing->all_day == target.row.timing.all_day) {
    if (timing->all_day) {
      shift.offset = date::sys_days{*parse_date(timing->start_wall)} -
                     date::sys_days{*parse_date(from.timing.start_wall)};
    } else {
      shift.to = find_zone(*timing->start_tz);
      shift.offset = *parse_wall(timing->start_wall) -
                     instant_to_wall(*parse_instant(*from.timing.start_utc), *shift.from);
    }
  }
  const bool same_form = !timing || timing->all_day == target.row.timing.all_day;

  EventRow series = target.row;
  std::vector<ExceptionRow> carried;  // overrides that follow the change, rekeyed
  const std::string split_key = target.occurrence;
  LocalSeconds old_first = series_first_wall(series);
  if (scope == Scope::kFollowing) {
    // Occurrences before this one stay with the old series; a count goes on
    // with what is left of it.
    // The count is the rule's own: added dates are not counted.
    const RecurrenceSet set = split_recurrence(*series.rrule);
    int before = 0;
    if (set.rule) {
      expander_.each(*set.rule, old_first, series.timing.all_day, series_zone(series),
                     [&](const Occurrence& o) {
                       if (o.wall >= target.occ->wall) return false;
                       ++before;
                       return true;
                     });
    }
    Parts parts = rule_parts(set.rule.value_or(""));
    if (std::string* count = find_part(parts, "COUNT")) {
      *count = std::to_string(std::max(1, std::stoi(*count) - before));
    }
    for (const ExceptionRow& ex : load_exceptions(db_, series.id)) {
      if (!key_before(ex.original_start, split_key)) carried.push_back(ex);
    }
    Target cut = target;
    end_series_before(cut);
    series.id = new_id();
    series.ical_uid = series.id + "@ferrowin";
    series.timing = original.timing;
    std::vector<std::string> later;
    for (const std::string& key : set.added) {
      if (!key_before(key, split_key)) later.push_back(key);
    }
    series.rrule = rejoined(set, parts, later);
    old_first = series_first_wall(series);
  } else {
    carried = load_exceptions(db_, series.id);
  }

  // The series' own times after the change.
  if (timing) {
    if (scope == Scope::kFollowing) {
      series.timing = shifted(series.timing, shift);
      if (!timing->all_day && !series.timing.all_day) {
        // Its length is the written one.
        FW_TRY(t, resolve_timing(false, series.timing.start_wall,
                                 format_wall(*parse_wall(series.timing.start_wall) +
                                             (*parse_wall(timing->end_wall) -
                                              *parse_wall(timing->start_wall))),
                                 *timing->start_tz));
        series.timing = std::move(t);
      }
      if (!same_form) series.timing = *timing;
    } else {
      Timing moved = shifted(series.timing, shift);
      if (!moved.all_day) {
        FW_TRY(t, resolve_timing(false, moved.start_wall,
                                 format_wall(*parse_wall(moved.start_wall) +
                                             (*parse_wall(timing->end_wall) -
                                              *parse_wall(timing->start_wall))),
                                 *timing->start_tz));
        moved = std::move(t);
      } else {
        moved.end_wall = format_date(date::sys_days{*parse_date(moved.start_wall)} +
                                     (date::sys_days{*parse_date(timing->end_wall)} -
                                      date::sys_days{*parse_date(timing->start_wall)}));
        fill_span(moved);
      }
      series.timing = moved;
    }
    if (same_form) {
      series.rrule = shifted_rule(*series.rrule, old_first, series_first_wall(series),
                                  series.timing.all_day, shift);
    }
  }
  series.updated_at = now;
  if (w.busy) series.busy = *w.busy;
  apply_meeting_fields(w, series.timing, series);
  if (w.conferencing == Conferencing::kCreateMeet && !series.meeting_url) {
    series.meeting_url = meet_link_for(series.id);
  }
  if (w.conferencing == Conferencing::kAttach) series.meeting_url = w.meet_url;
  if (w.conferencing == Conferencing::kRemove) series.meeting_url.reset();

  // Guests: the series' list and each occurrence's own, under the new keys.
  auto lists = guest_lists(db_, target.row.ical_uid);
  if (scope == Scope::kAll) {
    for (const ExceptionRow& ex : carried) delete_exception(db_, series.id, ex.original_start);
    for (const auto& [occurrence, guests] : lists) {
      if (occurrence != kAllOccurrences) replace_guests(db_, series.ical_uid, occurrence, {});
    }
    save_event(db_, series);
  } else {
    insert_event(db_, series);
  }
  // Switching all day changes what occurrences are keyed by: their overrides
  // and own guest lists cannot follow.
  if (!same_form) carried.clear();
  for (ExceptionRow ex : carried) {
    const std::string old_key = ex.original_start;
    ex.series_id = series.id;
    if (same_form) ex.original_start = shifted_key(old_key, target.row.timing.all_day, shift);
    if (ex.timing && same_form) ex.timing = shifted(*ex.timing, shift);
    if (old_key == split_key && timing && scope == Scope::kFollowing) ex.timing.reset();
    clear_written(ex, w);
    ex.updated_at = now;
    save_exception(db_, ex);
  }
  for (const auto& [occurrence, guests] : lists) {
    const bool carried_list =
        occurrence == kAllOccurrences ||
        (same_form && (scope == Scope::kAll || !key_before(occurrence, split_key)));
    if (!carried_list) continue;
    const std::string key = occurrence == kAllOccurrences || !same_form
                                ? occurrence
                                : shifted_key(occurrence, target.row.timing.all_day, shift);
    replace_guests(db_, series.ical_uid, key, guests);
  }
  if (w.attendees) {
    const auto existing = load_guests(db_, series.ical_uid, kAllOccurrences);
    const auto guests =
        build_guests(db_, user_id, *w.attendees, existing, target.cal.account_email);
    replace_guests(db_, series.ical_uid, kAllOccurrences, guests);
    remember_contacts(db_, user_id, guests, user_calendars(db_, user_id), now_ms());
    if (!guests.empty() && !series.organizer_email)
      series.organizer_email = target.cal.account_email;
  }
  // Keeps the span covering every carried override.
  save_event(db_, series);

  // The organizer's change reaches the copies in the user's other accounts:
  // each takes the series' new times and texts, and a cut series is cut the
  // same way there, with an invitation to the new series beside it.
  if (target.row.organizer_email == target.cal.account_email) {
    Statement copies(db_,
                     "SELECT e.id FROM events e JOIN calendars c ON c.id = e.calendar_id "
                     "JOIN accounts a ON a.id = c.account_id "
                     "WHERE e.ical_uid = ?1 AND e.id <> ?2 AND a.user_id = ?3");
    copies.bind(1, target.row.ical_uid).bind(2, target.row.id).bind(3, user_id);
    std::vector<std::string> copy_ids;
    while (copies.step()) copy_ids.push_back(copies.text(0));
    for (const std::string& copy_id : copy_ids) {
      auto copy = load_event(db_, copy_id);
      if (!copy || !copy->rrule) continue;
      if (scope == Scope::kFollowing) {
        Target cut = target;
        cut.row = *copy;
        end_series_before(cut);
        continue;
      }
      const auto own = load_exceptions(db_, copy_id);
      for (const ExceptionRow& ex : own) delete_exception(db_, copy_id, ex.original_start);
      copy->timing = series.timing;
      copy->rrule = series.rrule;
      copy->title = series.title;
      copy->location = series.location;
      copy->description = series.description;
      copy->meeting_url = series.meeting_url;
      copy->updated_at = now;
      save_event(db_, *copy);
      for (ExceptionRow ex : own) {
        if (same_form)
          ex.original_start = shifted_key(ex.original_start, copy->timing.all_day, shift);
        if (ex.timing && same_form) ex.timing = shifted(*ex.timing, shift);
        clear_written(ex, w);
        save_exception(db_, ex);
      }
      save_event(db_, *copy);
    }
    if (scope == Scope::kFollowing) {
      invite_other_accounts(db_, user_calendars(db_, user_id), target.cal, series,
                            load_guests(db_, series.ical_uid, kAllOccurrences),
                            [this] { return new_id(); });
    }
  }

  // The occurrence written to, as it is addressed now.
  std::optional<Occurrence> first;
  const std::string wanted = same_form && scope == Scope::kAll
                                 ? shifted_key(split_key, target.row.timing.all_day, shift)
                                 : std::string();
  expander_.each(*series.rrule, series_first_wall(series), series.timing.all_day,
                 series_zone(series), [&](const Occurrence& o) {
                   if (wanted.empty() || occurrence_key(series, o) == wanted) {
                     first = o;
                     return false;
                   }
                   return occurrence_key(series, o) < wanted;
                 });
  json answer = json::object();
  if (first) answer["id"] = occurrence_id(series, *first);
  answer["seriesId"] = series.id;
  return answer;
}

}  // namespace ferrowin::cloud::events
