#include "events/event_service.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "events/event_store.hpp"
#include "events/event_write.hpp"
#include "events/guests.hpp"
#include "events/recurrence.hpp"
#include "events/time_forms.hpp"

namespace ferrowin::cloud::events {
namespace {

using nlohmann::json;
using store::Statement;

constexpr int kMaxDays = 62;
constexpr std::int64_t kShortSpan = 8 * 86400;  // matches long_span in the store

ApiError read_only() { return forbidden("read_only_calendar"); }
ApiError unknown_event() { return not_found("not_found"); }

bool valid_id(std::string_view id) {
  if (id.empty() || id.size() > 128) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool overlaps(const EventRow& r, const Window& w) {
  const Timing& t = r.timing;
  if (t.all_day) {
    // Compared as dates: a window can end in the year 10000, which has no
    // four-digit text form.
    const auto first = parse_date(t.start_wall);
    const auto last = parse_date(t.end_wall);
    return first && last && date::sys_days{*first} < date::sys_days{w.end_day} &&
           date::sys_days{*last} > date::sys_days{w.first_day};
  }
  if (!t.start_utc || !t.end_utc) return false;
  const auto start = parse_instant(*t.start_utc);
  const auto end = parse_instant(*t.end_utc);
  if (!start || !end) return false;
  const auto s = epoch(*start);
  const auto e = epoch(*end);
  const auto b = epoch(w.begin), f = epoch(w.end);
  if (s == e) return b <= s && s < f;
  return s < f && e > b;
}

json guest_json(const Guest& g, const std::string& self_email) {
  json a = {{"name", g.name.empty() && g.email ? *g.email : g.name},
            {"status", g.status},
            {"self", g.email && lower(*g.email) == lower(self_email)},
            {"organizer", g.organizer}};
  if (g.email) a["email"] = *g.email;
  return a;
}

json event_json(const EventRow& r, const CalendarInfo& cal, const std::vector<Guest>& guests) {
  const Timing& t = r.timing;
  json e = {{"id", r.id},
            {"title", r.title},
            {"allDay", t.all_day},
            {"startWall", t.start_wall},
            {"endWall", t.end_wall},
            {"status", r.status},
            {"busy", r.busy},
            {"color", r.color ? *r.color : cal.color},
            {"calendarId", cal.id},
            {"calendarSummary", cal.summary},
            {"accountEmail", cal.account_email},
            {"accessRole", cal.access_role}};
  if (!t.all_day) {
    if (t.start_utc) e["startUtc"] = *t.start_utc;
    if (t.end_utc) e["endUtc"] = *t.end_utc;
    if (t.start_tz) e["startTz"] = *t.start_tz;
    if (t.end_tz) e["endTz"] = *t.end_tz;
  }
  auto put = [&e](const char* key, const std::optional<std::string>& v) {
    if (v && !v->empty()) e[key] = *v;
  };
  put("eventType", r.event_type);
  put("autoDeclineMode", r.auto_decline_mode);
  put("meetingUrl", r.meeting_url);
  put("location", r.location);
  put("description", r.description);
  if (r.place_id && !r.place_id->empty()) {
    e["placeId"] = *r.place_id;
    e["placeName"] = r.place_name.value_or("");
    if (r.lat) e["lat"] = *r.lat;
    if (r.lng) e["lng"] = *r.lng;
  }
  if (!guests.empty()) {
    json list = json::array();
    for (const Guest& g : guests) {
      list.push_back(guest_json(g, cal.account_email));
      if (g.email && lower(*g.email) == lower(cal.account_email)) {
        e["responseStatus"] = g.status;
      }
    }
    e["attendees"] = std::move(list);
  }
  return e;
}

// An event addressed by id: a single event, a series master, or one occurrence.
struct Target {
  EventRow row;                              // the stored row (series master for occurrences)
  std::optional<Occurrence> occ;             // set for occurrences
  std::string occurrence = kAllOccurrences;  // attendee key of the occurrence
  std::optional<ExceptionRow> exception;
  CalendarInfo cal;

  // The record as the client sees it.
  EventRow view() const {
    if (!occ) return row;
    EventRow v = occurrence_row(row, *occ);
    if (exception) apply_exception(v, *exception);
    return v;
  }
};

std::optional<CalendarInfo> find_calendar(const std::vector<CalendarInfo>& cals,
                                          std::string_view id) {
  for (const auto& c : cals) {
    if (c.id == id) return c;
  }
  return std::nullopt;
}

// Parses the suffix of an occurrence id back into the occurrence's first instant
// (timed) or date (all-day), and checks that the rule really produces it.
std::optional<Occurrence> find_occurrence(SeriesExpander& expander, const EventRow& series,
                                          std::string_view suffix) {
  std::optional<LocalSeconds> wanted_wall;
  std::optional<Seconds> wanted_instant;
  if (series.timing.all_day) {
    if (suffix.size() != 8) return std::nullopt;
    std::string d = std::string(suffix.substr(0, 4)) + "-" + std::string(suffix.substr(4, 2)) +
                    "-" + std::string(suffix.substr(6, 2));
    auto ymd = parse_date(d);
    if (!ymd) return std::nullopt;
    wanted_wall = LocalSeconds{date::local_days{*ymd}.time_since_epoch()};
  } else {
    if (suffix.size() != 16 || suffix[8] != 'T' || suffix[15] != 'Z') return std::nullopt;
    std::string s = std::string(suffix.substr(0, 4)) + "-" + std::string(suffix.substr(4, 2)) +
                    "-" + std::string(suffix.substr(6, 2)) + "T" +
                    std::string(suffix.substr(9, 2)) + ":" + std::string(suffix.substr(11, 2)) +
                    ":" + std::string(suffix.substr(13, 2)) + "Z";
    wanted_instant = parse_instant(s);
    if (!wanted_instant) return std::nullopt;
  }
  std::optional<Occurrence> found;
  // Start a little before the wanted occurrence: its wall is within a day of its
  // instant read as UTC.
  const LocalSeconds from =
      (wanted_wall ? *wanted_wall : LocalSeconds{wanted_instant->time_since_epoch()}) -
      date::days{2};
  expander.each(
      *series.rrule, series_first_wall(series), series.timing.all_day, series_zone(series),
      [&](const Occurrence& o) {
        if (wanted_wall) {
          if (o.wall == *wanted_wall) found = o;
          return o.wall < *wanted_wall;
        }
        if (o.instant == *wanted_instant) found = o;
        return o.instant < *wanted_instant;
      },
      from);
  return found;
}

Result<Target> resolve(const store::Database& db, SeriesExpander& expander,
                       std::string_view user_id, std::string_view id) {
  if (!valid_id(id)) return unknown_event();
  const auto cals = user_calendars(db, user_id);
  if (auto row = load_event(db, id)) {
    auto cal = find_calendar(cals, row->calendar_id);
    if (!cal) return unknown_event();
    return Target{std::move(*row), std::nullopt, kAllOccurrences, std::nullopt, *cal};
  }
  const auto cut = id.rfind('_');
  if (cut == std::string_view::npos) return unknown_event();
  auto series = load_event(db, id.substr(0, cut));
  if (!series || !series->rrule) return unknown_event();
  auto cal = find_calendar(cals, series->calendar_id);
  if (!cal) return unknown_event();
  auto occ = find_occurrence(expander, *series, id.substr(cut + 1));
  if (!occ) return unknown_event();
  Target t{std::move(*series), occ, {}, std::nullopt, *cal};
  t.occurrence = occurrence_key(t.row, *occ);
  for (auto& ex : load_exceptions(db, t.row.id)) {
    if (ex.original_start == t.occurrence) t.exception = std::move(ex);
  }
  if (t.exception && t.exception->cancelled) return unknown_event();
  return t;
}

std::string meet_link_for(std::string_view id) {
  // Deterministic stand-in for a created Meet: three letter groups from the id.
  std::uint64_t h = 1469598103934665603ULL;
  for (char c : id) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  std::string code;
  for (int i = 0; i < 10; ++i) {
    if (i == 3 || i == 7) code += '-';
    code += static_cast<char>('a' + h % 26);
    h /= 26;
    if (h == 0) h = 0x9E3779B97F4A7C15ULL;
  }
  return "https://meet.google.com/" + code;
}

Result<Timing> patched_timing(const EventWrite& w, const Timing& current) {
  const bool all_day = w.all_day.value_or(current.all_day);
  if (all_day != current.all_day && (!w.start || !w.end)) {
    return bad_request("Send the start and end together with all day.");
  }
  std::string start = w.start.value_or(current.start_wall);
  std::string end = w.end.value_or(current.end_wall);
  std::string tz = w.tz.value_or(current.start_tz.value_or(""));
  return resolve_timing(all_day, start, end, tz);
}

}  // namespace

EventService::EventService(store::Database& db, Clock now)
    : db_(db), now_(std::move(now)), rng_(std::random_device{}()) {}

store::Statement& EventService::prepared(const std::string& sql) {
  auto& slot = statements_[sql];
  if (!slot) slot = std::make_unique<store::Statement>(db_, sql);
  slot->reset();
  return *slot;
}

std::string EventService::new_id() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<int> pick(0, 61);
  std::string id = "ev";
  for (int i = 0; i < 18; ++i) id += kAlphabet[pick(rng_)];
  return id;
}

std::int64_t EventService::now_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now_().time_since_epoch()).count();
}

std::string EventService::now_text() const {
  return format_instant(date::floor<std::chrono::seconds>(now_()));
}

Result<json> EventService::list(std::string_view user_id, std::string_view start,
                                std::string_view days, std::string_view tz) {
  auto first = parse_date(start);
  if (!first) return bad_request("The start must be a date like 2026-03-02.");
  int count = 0;
  if (days.empty() || days.size() > 3 ||
      !std::all_of(days.begin(), days.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return bad_request("The number of days must be a whole number from 1 to 62.");
  }
  count = std::stoi(std::string(days));
  if (count < 1 || count > kMaxDays) {
    return bad_request("The number of days must be a whole number from 1 to 62.");
  }
  const date::time_zone* zone = find_zone(tz);
  if (zone == nullptr) return bad_request("The time zone is not a known time zone.");
  const std::int64_t changes = sqlite3_total_changes64(db_.handle());
  std::int64_t data_version = 0;
  {
    Statement& version_q = prepared("PRAGMA data_version");
    if (version_q.step()) data_version = version_q.int64(0);
    version_q.reset();
  }
  if (changes != replies_changes_ || data_version != replies_data_version_) {
    replies_.clear();
    cached_events_ = 0;
    replies_changes_ = changes;
    replies_data_version_ = data_version;
  }
  std::string key = std::string(user_id) + '\n' + std::string(start) + '\n' +
                    std::to_string(count) + '\n' + std::string(zone->name());
  if (auto hit = replies_.find(key); hit != replies_.end()) return hit->second;

  const Window w = make_window(*first, count, *zone);
  const std::int64_t b = epoch(w.begin), f = epoch(w.end);
  // All-day spans are widened by a day on each side; widen the window likewise.
  const std::int64_t lo = b - 86400, hi = f + 86400;

  Statement& calendars_q = prepared(kCalendarsSql);
  Statement& short_q = prepared(std::string("SELECT ") + kEventColumns +
                                " FROM events WHERE calendar_id = ?1 AND long_span = 0 AND "
                                "span_start >= ?2 AND span_start < ?3 AND span_end >= ?4");
  Statement& long_q = prepared(std::string("SELECT ") + kEventColumns +
                               " FROM events WHERE calendar_id = ?1 AND long_span = 1 AND "
                               "span_start < ?2 AND span_end >= ?3");
  Statement& exceptions_q = prepared(kExceptionsSql);
  Statement& guests_q = prepared(
      "SELECT ical_uid, occurrence, email, name, status, organizer FROM attendees "
      "WHERE ical_uid IN (SELECT value FROM json_each(?1)) "
      "ORDER BY ical_uid, occurrence, position, rowid");
  // A statement left stepping would hold its read snapshot between requests.
  struct ResetAll {
    std::vector<Statement*> all;
    ~ResetAll() {
      for (Statement* st : all) st->reset();
    }
  } reset_all{{&calendars_q, &short_q, &long_q, &exceptions_q, &guests_q}};
  const auto cals = user_calendars(calendars_q, user_id);
  struct Item {
    EventRow row;
    const CalendarInfo* cal;
    std::string occurrence;
  };
  std::vector<Item> items;
  for (const CalendarInfo& cal : cals) {
    std::vector<EventRow> rows;
    short_q.reset();
    short_q.bind(1, cal.id).bind(2, lo - kShortSpan).bind(3, hi).bind(4, lo);
    while (short_q.step()) rows.push_back(read_event(short_q));
    long_q.reset();
    long_q.bind(1, cal.id).bind(2, hi).bind(3, lo);
    while (long_q.step()) rows.push_back(read_event(long_q));
    for (EventRow& row : rows) {
      if (!row.rrule) {
        if (overlaps(row, w)) items.push_back({std::move(row), &cal, kAllOccurrences});
        continue;
      }
      std::map<std::string, ExceptionRow> exceptions;
      for (auto& ex : load_exceptions(exceptions_q, row.id)) {
        exceptions.emplace(ex.original_start, std::move(ex));
      }
      std::set<std::string> seen;
      int listed = 0;
      const bool all_day = row.timing.all_day;
      // Occurrences ending before the window are skipped without building records.
      std::optional<LocalSeconds> from;
      std::int64_t length = 0;
      if (all_day) {
        length = (date::sys_days{*parse_date(row.timing.end_wall)} -
                  date::sys_days{*parse_date(row.timing.start_wall)})
                     .count() *
                 86400;
        from = LocalSeconds{date::local_days{w.first_day}.time_since_epoch()} -
               std::chrono::seconds(length) - date::days{1};
      } else {
        length = epoch(*parse_instant(*row.timing.end_utc)) -
                 epoch(*parse_instant(*row.timing.start_utc));
        from =
            LocalSeconds{w.begin.time_since_epoch()} - std::chrono::seconds(length) - date::days{2};
      }
      const std::int64_t wall_begin = epoch(Seconds{
          LocalSeconds{date::local_days{w.first_day}.time_since_epoch()}.time_since_epoch()});
      expander_.each(
          *row.rrule, series_first_wall(row), all_day, series_zone(row),
          [&](const Occurrence& o) {
            if (all_day ? date::year_month_day{date::floor<date::days>(o.wall)} >= w.end_day
                        : o.instant >= w.end) {
              return false;
            }
            const std::int64_t start = epoch(o.instant);
            const std::string key = occurrence_key(row, o);
            seen.insert(key);
            const auto it = exceptions.find(key);
            // Two hours cover a daylight-saving change inside the occurrence.
            if (it == exceptions.end() &&
                (all_day ? start + length <= wall_begin : start + length + 7200 < b)) {
              return true;
            }
            EventRow occ = occurrence_row(row, o);
            if (it != exceptions.end()) {
              if (it->second.cancelled) return true;
              apply_exception(occ, it->second);
            }
            if (overlaps(occ, w)) items.push_back({std::move(occ), &cal, key});
            // Rules this dense are refused when written; one stored before that
            // still costs a listing no more than this.
            return ++listed < kMaxOccurrencesPerWindow;
          },
          from);
      // Occurrences moved into the window from outside it.
      for (auto& [key, ex] : exceptions) {
        if (seen.count(key) || ex.cancelled || !ex.timing) continue;
        EventRow moved;
        moved.timing = *ex.timing;
        if (!overlaps(moved, w)) continue;
        std::optional<Occurrence> o;
        if (all_day) {
          o = find_occurrence(expander_, row, compact_date(*parse_date(key)));
        } else {
          o = find_occurrence(expander_, row, compact_instant(*parse_instant(key)));
        }
        if (!o) continue;
        EventRow occ = occurrence_row(row, *o);
        apply_exception(occ, ex);
        if (overlaps(occ, w)) items.push_back({std::move(occ), &cal, key});
      }
    }
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    const Timing &x = a.row.timing, &y = b.row.timing;
    if (x.all_day != y.all_day) return x.all_day;
    const std::string& kx = x.all_day ? x.start_wall : *x.start_utc;
    const std::string& ky = y.all_day ? y.start_wall : *y.start_utc;
    if (kx != ky) return kx < ky;
    return a.row.id < b.row.id;
  });
  // Guests of every listed meeting in one query: an occurrence's own list, if it
  // has one, replaces the series' list.
  std::map<std::pair<std::string, std::string>, std::vector<Guest>> guests;
  json uids = json::array();
  for (const Item& item : items) uids.push_back(item.row.ical_uid);
  guests_q.bind(1, uids.dump());
  while (guests_q.step()) {
    guests[{guests_q.text(0), guests_q.text(1)}].push_back(
        {guests_q.opt_text(2), guests_q.text(3), guests_q.text(4), guests_q.int64(5) != 0});
  }
  const std::vector<Guest> none;
  json events = json::array();
  for (const Item& item : items) {
    auto it = guests.find({item.row.ical_uid, item.occurrence});
    if (it == guests.end()) it = guests.find({item.row.ical_uid, kAllOccurrences});
    events.push_back(event_json(item.row, *item.cal, it == guests.end() ? none : it->second));
  }
  json reply{{"events", std::move(events)}, {"completions", json::array()}};
  // Bounded by the events held, which is what the memory follows; a reply too
  // large to share the budget is not kept at all.
  constexpr std::size_t kMaxReplies = 256;
  constexpr std::size_t kMaxCachedEvents = 20000;
  const std::size_t n = reply["events"].size();
  if (n <= kMaxCachedEvents / 8) {
    if (replies_.size() >= kMaxReplies || cached_events_ + n > kMaxCachedEvents) {
      replies_.clear();
      cached_events_ = 0;
    }
    replies_.emplace(std::move(key), reply);
    cached_events_ += n;
  }
  return reply;
}

namespace {

// Guests who are the user's other accounts get the invitation in that account's
// primary calendar: a copy sharing the meeting's uid and guest list. An account
// that already holds a copy gets no second one.
void invite_other_accounts(store::Database& db, const std::vector<CalendarInfo>& cals,
                           const CalendarInfo& organizer, const EventRow& row,
                           const std::vector<Guest>& guests,
                           const std::function<std::string()>& next_id) {
  for (const Guest& g : guests) {
    if (!g.email || g.organizer) continue;
    for (const CalendarInfo& other : cals) {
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
      if (held.step()) continue;
      EventRow copy = row;
      copy.id = next_id();
      copy.calendar_id = other.id;
      insert_event(db, copy);
    }
  }
}

}  // namespace

Result<json> EventService::create(std::string_view user_id, const json& body) {
  FW_TRY(w, parse_event_write(body, true));
  store::Transaction tx(db_);
  const auto cals = user_calendars(db_, user_id);
  auto cal = find_calendar(cals, *w.calendar_id);
  if (!cal) return not_found("The chosen calendar was not found.");
  if (!cal->writable()) return read_only();
  FW_TRY(timing, resolve_timing(*w.all_day, *w.start, *w.end, w.tz.value_or("")));

  EventRow row;
  row.id = new_id();
  row.calendar_id = cal->id;
  row.ical_uid = row.id + "@ferrowin";
  row.title = *w.title;
  row.timing = std::move(timing);
  row.busy = w.busy.value_or(true);
  row.rrule = w.rrule;
  if (row.rrule) {
    // Refused here rather than cut short in every later listing.
    std::string why =
        check_rule_load(*row.rrule, series_first_wall(row), row.timing.all_day, series_zone(row));
    if (!why.empty()) return bad_request(why);
  }
  row.updated_at = now_text();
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
  if (w.attendees && !w.attendees->empty()) {
    guests = build_guests(db_, user_id, *w.attendees, {}, cal->account_email);
    row.organizer_email = cal->account_email;
  }
  insert_event(db_, row);
  if (!guests.empty()) {
    replace_guests(db_, row.ical_uid, kAllOccurrences, guests);
    remember_contacts(db_, user_id, guests, cals, now_ms());
  }
  invite_other_accounts(db_, cals, *cal, row, guests, [this] { return new_id(); });
  tx.commit();
  return json{{"id", row.id}};
}

namespace {

// What a change to one copy of a meeting means for every copy: title, time,
// notes, place and call link. Busy and the calendar are each copy's own.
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

// Copies of the target's meeting in the user's other calendars.
std::vector<std::string> other_copies(const store::Database& db, std::string_view user_id,
                                      const EventRow& row) {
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

void follow_organizer(store::Database& db, std::string_view user_id, const Target& target,
                      const EventWrite& w, const std::optional<Timing>& timing,
                      const std::optional<std::string>& meeting_url, const std::string& now) {
  for (const auto& copy_id : other_copies(db, user_id, target.row)) {
    auto copy = load_event(db, copy_id);
    if (!copy) continue;
    copy->updated_at = now;
    if (!target.occ) {
      apply_meeting_fields(w, timing, *copy);
      if (w.conferencing) copy->meeting_url = meeting_url;
      save_event(db, *copy);
      continue;
    }
    // Copies of a repeating meeting share its rule, so the occurrence has the same key.
    ExceptionRow ex;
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

}  // namespace

Result<json> EventService::update(std::string_view user_id, std::string_view id, const json& body) {
  FW_TRY(w, parse_event_write(body, false));
  store::Transaction tx(db_);
  FW_TRY(target, resolve(db_, expander_, user_id, id));
  if (!target.cal.writable()) return read_only();
  const std::string now = now_text();
  const EventRow view = target.view();

  std::optional<Timing> timing;
  if (w.touches_timing()) {
    FW_TRY(t, patched_timing(w, view.timing));
    timing = std::move(t);
  }
  std::optional<CalendarInfo> move_to;
  if (w.calendar_id && *w.calendar_id != target.cal.id) {
    if (target.occ) {
      return bad_request("One occurrence of a repeating event can't be moved to another calendar.");
    }
    auto cal = find_calendar(user_calendars(db_, user_id), *w.calendar_id);
    if (!cal) return not_found("The chosen calendar was not found.");
    if (!cal->writable()) return read_only();
    move_to = cal;
  }

  std::optional<std::string> meeting_url;
  if (target.occ) {
    ExceptionRow ex = target.exception.value_or(ExceptionRow{});
    ex.series_id = target.row.id;
    ex.original_start = target.occurrence;
    ex.updated_at = now;
    if (w.busy) ex.busy = *w.busy;
    apply_meeting_fields(w, timing, ex);
    if (w.conferencing == Conferencing::kCreateMeet) ex.meeting_url = meet_link_for(id);
    if (w.conferencing == Conferencing::kAttach) ex.meeting_url = w.meet_url;
    if (w.conferencing == Conferencing::kRemove) ex.meeting_url = "";
    meeting_url = ex.meeting_url;
    save_exception(db_, ex);
    // Keeps the series' span covering an occurrence moved beyond it.
    target.row.updated_at = now;
    save_event(db_, target.row);
  } else {
    EventRow& row = target.row;
    row.updated_at = now;
    if (w.busy) row.busy = *w.busy;
    apply_meeting_fields(w, timing, row);
    if (w.conferencing == Conferencing::kCreateMeet && !row.meeting_url) {
      row.meeting_url = meet_link_for(row.id);
    }
    if (w.conferencing == Conferencing::kAttach) row.meeting_url = w.meet_url;
    if (w.conferencing == Conferencing::kRemove) row.meeting_url.reset();
    if (move_to) row.calendar_id = move_to->id;
    meeting_url = row.meeting_url;
    save_event(db_, row);
  }
  // The organizer's change reaches the copies in the user's other accounts;
  // a guest's change stays on the guest's own copy.
  if (target.row.organizer_email == target.cal.account_email) {
    follow_organizer(db_, user_id, target, w, timing, meeting_url, now);
  }
  if (w.attendees) {
    const auto existing = load_guests(db_, target.row.ical_uid, target.occurrence);
    const auto guests =
        build_guests(db_, user_id, *w.attendees, existing, target.cal.account_email);
    replace_guests(db_, target.row.ical_uid, target.occurrence, guests);
    remember_contacts(db_, user_id, guests, user_calendars(db_, user_id), now_ms());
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

Status EventService::remove(std::string_view user_id, std::string_view id) {
  store::Transaction tx(db_);
  FW_TRY(target, resolve(db_, expander_, user_id, id));
  if (!target.cal.writable()) return read_only();
  if (target.occ) {
    ExceptionRow ex = target.exception.value_or(ExceptionRow{});
    ex.series_id = target.row.id;
    ex.original_start = target.occurrence;
    ex.cancelled = true;
    ex.updated_at = now_text();
    save_exception(db_, ex);
  } else {
    Statement(db_, "DELETE FROM event_exceptions WHERE series_id = ?1")
        .bind(1, target.row.id)
        .run();
    Statement(db_, "DELETE FROM events WHERE id = ?1").bind(1, target.row.id).run();
    // Guests are shared by every copy of the meeting; they go with the last copy.
    Statement left(db_, "SELECT 1 FROM events WHERE ical_uid = ?1 LIMIT 1");
    left.bind(1, target.row.ical_uid);
    if (!left.step()) {
      Statement(db_, "DELETE FROM attendees WHERE ical_uid = ?1")
          .bind(1, target.row.ical_uid)
          .run();
    }
  }
  tx.commit();
  return ok();
}

Result<json> EventService::rsvp(std::string_view user_id, std::string_view id, const json& body) {
  if (!body.is_object() || !body.contains("response") || !body["response"].is_string()) {
    return bad_request("The response must be accepted, tentative or declined.");
  }
  const std::string response = body["response"].get<std::string>();
  if (response != "accepted" && response != "tentative" && response != "declined") {
    return bad_request("The response must be accepted, tentative or declined.");
  }
  store::Transaction tx(db_);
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
  tx.commit();
  return json::object();
}

// Occurrences of repeating invitations have their answers per occurrence, so
// they are found through the same expansion the listing uses.
void EventService::decline_repeating_conflicts(std::string_view user_id, const CalendarInfo& cal,
                                               std::int64_t from, std::int64_t to) {
  const auto cals = user_calendars(db_, user_id);
  auto in_account = [&](const std::string& calendar_id) {
    auto it = std::find_if(cals.begin(), cals.end(),
                           [&](const CalendarInfo& c) { return c.id == calendar_id; });
    return it != cals.end() && it->account_id == cal.account_id;
  };
  std::vector<std::string> ids;
  const auto first = date::floor<date::days>(std::chrono::sys_seconds{std::chrono::seconds{from}});
  const auto last = date::floor<date::days>(std::chrono::sys_seconds{std::chrono::seconds{to}});
  for (auto day = first; day <= last; day += date::days{kMaxDays}) {
    const int count = static_cast<int>(std::min<std::int64_t>(kMaxDays, (last - day).count() + 1));
    auto listed = list(user_id, date::format("%F", day), std::to_string(count), "UTC");
    if (!listed.ok()) return;
    for (const json& e : listed.value()["events"]) {
      if (e.value("allDay", true) || e.value("responseStatus", "") != "needsAction") continue;
      if (!e.contains("startUtc") || !e.contains("endUtc")) continue;
      if (!in_account(e.value("calendarId", ""))) continue;
      const auto start = parse_instant(e["startUtc"].get<std::string>());
      const auto end = parse_instant(e["endUtc"].get<std::string>());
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
      if (g.email && lower(*g.email) == lower(cal.account_email) && !g.organizer &&
          g.status == "needsAction") {
        g.status = "declined";
        changed = true;
      }
    }
    if (changed) replace_guests(db_, t.row.ical_uid, t.occurrence, guests);
  }
}

// Turning auto-decline on answers "declined" to the account's unanswered
// invitations that overlap the out-of-office block.
void EventService::decline_conflicts(std::string_view user_id, const CalendarInfo& cal,
                                     const Timing& away) {
  const std::int64_t from = epoch(*parse_instant(*away.start_utc));
  const std::int64_t to = epoch(*parse_instant(*away.end_utc));
  decline_repeating_conflicts(user_id, cal, from, to);
  Statement q(db_,
              "SELECT DISTINCT e.ical_uid FROM events e JOIN calendars c ON c.id = e.calendar_id "
              "JOIN attendees g ON g.ical_uid = e.ical_uid AND g.occurrence = '*' "
              "WHERE c.account_id = ?1 AND e.rrule IS NULL AND e.all_day = 0 "
              "AND e.span_start < ?3 AND e.span_end > ?2 AND lower(g.email) = lower(?4) "
              "AND g.status = 'needsAction' AND g.organizer = 0");
  q.bind(1, cal.account_id).bind(2, from).bind(3, to).bind(4, cal.account_email);
  std::vector<std::string> uids;
  while (q.step()) uids.push_back(q.text(0));
  Statement decline(db_,
                    "UPDATE attendees SET status = 'declined' WHERE ical_uid = ?1 AND "
                    "occurrence = '*' AND lower(email) = lower(?2) AND status = 'needsAction'");
  for (const std::string& uid : uids) {
    decline.reset();
    decline.bind(1, uid).bind(2, cal.account_email).run();
  }
}

Result<json> EventService::auto_decline(std::string_view user_id, std::string_view id,
                                        const json& body) {
  if (!body.is_object() || !body.contains("autoDecline") || !body["autoDecline"].is_boolean()) {
    return bad_request("autoDecline must be true or false.");
  }
  const bool on = body["autoDecline"].get<bool>();
  store::Transaction tx(db_);
  FW_TRY(target, resolve(db_, expander_, user_id, id));
  if (!target.cal.writable()) return read_only();
  const EventRow view = target.view();
  if (view.event_type != "outOfOffice") return bad_request("not_out_of_office");
  const std::string mode = on ? "declineOnlyNewConflictingInvitations" : "declineNone";
  if (on && !view.timing.all_day && view.timing.start_utc && view.timing.end_utc) {
    decline_conflicts(user_id, target.cal, view.timing);
  }
  if (target.occ) {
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
