// Listing: the window query with repeat expansion, and the service's own state.
#include "events/event_service.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <tuple>

#include "core/json_text.hpp"
#include "events/event_lookup.hpp"
#include "events/event_store.hpp"
#include "events/event_write.hpp"
#include "events/recurrence.hpp"
#include "events/time_forms.hpp"

namespace ferrowin::cloud::events {
namespace {

using nlohmann::json;
using store::Statement;

constexpr std::int64_t kShortSpan = 8 * 86400;  // matches long_span in the store

bool overlaps(const EventView& t, const Window& w) {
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

// The listing is the largest reply there is, so it is written as text
// directly. Keys go in sorted order, as a JSON tree would print them.
void write_guest(JsonText& out, const Guest& g, bool self) {
  out.begin_object();
  if (g.email) out.key("email").string(*g.email);
  out.key("name").string(g.name.empty() && g.email ? *g.email : g.name);
  out.key("organizer").boolean(g.organizer);
  out.key("self").boolean(self);
  out.key("status").string(g.status);
  out.end_object();
}

// Where the members that depend on the guests go in a written record: they are
// known only once every listed event has been read.
struct GuestPlaces {
  std::size_t attendees = 0, response = 0;
};

GuestPlaces write_event(JsonText& out, const EventView& r, const CalendarInfo& cal) {
  const auto present = [](const std::optional<std::string_view>& v) { return v && !v->empty(); };
  const bool timed = !r.all_day;
  const bool placed = present(r.place_id);
  GuestPlaces places;
  out.begin_object();
  out.key("accessRole").string(cal.access_role);
  out.key("accountEmail").string(cal.account_email);
  out.key("allDay").boolean(r.all_day);
  places.attendees = out.size();
  if (present(r.auto_decline_mode)) out.key("autoDeclineMode").string(*r.auto_decline_mode);
  out.key("busy").boolean(r.busy);
  out.key("calendarId").string(cal.id);
  out.key("calendarSummary").string(cal.summary);
  out.key("color").string(r.color ? *r.color : cal.color);
  if (present(r.description)) out.key("description").string(*r.description);
  if (timed && r.end_tz) out.key("endTz").string(*r.end_tz);
  if (timed && r.end_utc) out.key("endUtc").string(*r.end_utc);
  out.key("endWall").string(r.end_wall);
  if (present(r.event_type)) out.key("eventType").string(*r.event_type);
  out.key("id").string(r.id);
  if (placed && r.lat) out.key("lat").real(*r.lat);
  if (placed && r.lng) out.key("lng").real(*r.lng);
  if (present(r.location)) out.key("location").string(*r.location);
  if (present(r.meeting_url)) out.key("meetingUrl").string(*r.meeting_url);
  if (placed) {
    out.key("placeId").string(*r.place_id);
    out.key("placeName").string(r.place_name.value_or(""));
  }
  if (r.reminders) out.key("reminders").raw(*r.reminders);
  if (r.series_rule) {
    out.key("recurrence").begin_array().string("RRULE:" + std::string(*r.series_rule)).end_array();
  }
  places.response = out.size();
  if (r.series_id) out.key("seriesId").string(*r.series_id);
  if (timed && r.start_tz) out.key("startTz").string(*r.start_tz);
  if (timed && r.start_utc) out.key("startUtc").string(*r.start_utc);
  out.key("startWall").string(r.start_wall);
  out.key("status").string(r.status);
  out.key("title").string(r.title);
  out.end_object();
  return places;
}

}  // namespace

std::string record_text(const EventView& v, const CalendarInfo& cal,
                        const std::vector<Guest>& guests) {
  JsonText text;
  const GuestPlaces places = write_event(text, v, cal);
  const std::string_view t = text.view();
  if (guests.empty()) return std::string(t);
  JsonText attendees;
  attendees.begin_array();
  const std::string* response = nullptr;
  for (const Guest& g : guests) {
    const bool self = g.email && same_ignoring_case(*g.email, cal.account_email);
    if (self) response = &g.status;
    write_guest(attendees, g, self);
  }
  attendees.end_array();
  std::string out(t.substr(0, places.attendees));
  out += ",\"attendees\":";
  out += attendees.view();
  out += t.substr(places.attendees, places.response - places.attendees);
  if (response != nullptr) {
    out += ",\"responseStatus\":";
    out += JsonText().string(*response).view();
  }
  out += t.substr(places.response);
  return out;
}

std::string target_record(const store::Database& db, const Target& target) {
  const EventRow row = target.view();
  EventView v = view_event(row);
  if (target.occ) {
    v.series_id = target.row.id;
    v.series_rule = *target.row.rrule;
  }
  return record_text(v, target.cal, load_guests(db, target.row.ical_uid, target.occurrence));
}

struct EventService::Listing {
  // A stretch of `keys`.
  struct Slice {
    std::size_t at = 0, size = 0;
  };
  struct Item {
    std::size_t cal = 0;  // index into cals
    bool all_day = false;
    // The record in `text`, [begin, end), without its attendees and
    // responseStatus, which go at the places noted.
    std::size_t begin = 0, end = 0;
    GuestPlaces places;
    // In `keys`: the start it is sorted by (a date or a UTC instant), its id, its
    // iCalendar uid and its occurrence (kAllOccurrences unless it repeats).
    Slice start, id, uid, occurrence;
  };
  struct GuestRow {
    std::string uid, occurrence;
    std::int64_t position = 0, rowid = 0;
    Guest guest;
  };
  std::vector<CalendarInfo> cals;
  // Every record is written when it is read, whatever order they end up in.
  JsonText text{16384};
  std::string keys;
  std::vector<Item> items;       // in listing order once collected
  std::vector<Slice> uids;       // the listed uids, each once
  std::vector<GuestRow> guests;  // of the listed uids, in uid, occurrence and list order

  std::string_view key(Slice s) const { return std::string_view(keys).substr(s.at, s.size); }
  Slice keep(std::string_view v) {
    const Slice s{keys.size(), v.size()};
    keys += v;
    return s;
  }
  void add(const EventView& v, std::size_t cal, std::string_view occurrence) {
    Item& item = items.emplace_back();
    item.cal = cal;
    item.all_day = v.all_day;
    item.start = keep(v.all_day ? v.start_wall : v.start_utc.value_or(std::string_view()));
    item.id = keep(v.id);
    item.uid = keep(v.ical_uid);
    item.occurrence = keep(occurrence);
    item.begin = text.size();
    item.places = write_event(text, v, cals[cal]);
    item.end = text.size();
  }
  // An occurrence's own guest list, if it has one, else its series'.
  std::span<const GuestRow> guests_of(const Item& item) const;
};

EventService::EventService(store::Database& db, Clock now, std::size_t reply_cache_bytes)
    : db_(db),
      now_(std::move(now)),
      rng_(std::random_device{}()),
      reply_budget_(reply_cache_bytes) {}

std::string EventService::new_id() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<int> pick(0, 61);
  std::string id = "ev";
  std::lock_guard lock(rng_mutex_);
  for (int i = 0; i < 18; ++i) id += kAlphabet[pick(rng_)];
  return id;
}

std::size_t EventService::cached_bytes() const {
  std::lock_guard lock(replies_mutex_);
  return reply_bytes_;
}

std::int64_t EventService::now_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now_().time_since_epoch()).count();
}

std::string EventService::now_text() const {
  return format_instant(date::floor<std::chrono::seconds>(now_()));
}

Result<json> EventService::list(std::string_view user_id, std::string_view start,
                                std::string_view days, std::string_view tz) {
  FW_TRY(text, list_text(user_id, start, days, tz));
  return json::parse(*text);
}

Result<std::shared_ptr<const std::string>> EventService::list_text(std::string_view user_id,
                                                                   std::string_view start,
                                                                   std::string_view days,
                                                                   std::string_view tz) {
  FW_TRY(q, parse_query(start, days, tz));
  std::vector<std::string> reads;
  // Inside a write transaction the data may differ from what others see, and
  // may yet be rolled back: neither served from nor kept for them.
  if (reply_budget_ == 0 || db_.in_transaction()) {
    FW_TRY(reply, compute_list(user_id, make_window(q.first, q.count, *q.zone), reads));
    return std::make_shared<const std::string>(std::move(reply));
  }
  std::string key = reply_key(user_id, start, q);
  // Taken before the data is read: commits not in place by then are checked
  // against the answer later.
  const std::uint64_t mark = db_.change_mark();
  if (auto kept = find_kept(key, mark)) return kept;
  // Worked out once a kept answer is ruled out: kept answers never need it.
  const Window w = make_window(q.first, q.count, *q.zone);
  FW_TRY(reply, compute_list(user_id, w, reads));
  auto text = std::make_shared<const std::string>(std::move(reply));
  std::sort(reads.begin(), reads.end());
  reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
  // Keys, read keys and map nodes cost memory too, not only the text.
  std::size_t cost = text->size() + 2 * key.size() + 128;
  for (const std::string& r : reads) cost += r.size() + sizeof(std::string);
  std::lock_guard lock(replies_mutex_);
  // An answer bigger than a quarter of the budget would push out most others.
  if (cost > reply_budget_ / 4 || replies_.count(key) != 0) return text;
  while (reply_bytes_ + cost > reply_budget_ && !reply_ages_.empty()) {
    auto oldest = replies_.find(reply_ages_.front());
    reply_bytes_ -= oldest->second.cost;
    replies_.erase(oldest);
    reply_ages_.pop_front();
  }
  reply_ages_.push_back(key);
  replies_.emplace(std::move(key), Reply{text, std::prev(reply_ages_.end()), mark, std::move(reads),
                                         read_span(w), cost});
  reply_bytes_ += cost;
  return text;
}

std::string EventService::reply_key(std::string_view user_id, std::string_view start,
                                    const Query& q) {
  return std::string(user_id) + '\n' + std::string(start) + '\n' + std::to_string(q.count) + '\n' +
         std::string(q.zone->name());
}

std::shared_ptr<const std::string> EventService::find_kept(const std::string& key,
                                                           std::uint64_t mark) {
  std::lock_guard lock(replies_mutex_);
  auto hit = replies_.find(key);
  if (hit == replies_.end()) return nullptr;
  Reply& r = hit->second;
  if (!db_.changed_since(r.checked, r.reads, r.window)) {
    r.checked = std::max(r.checked, mark);
    reply_ages_.splice(reply_ages_.end(), reply_ages_, r.age);
    return r.text;
  }
  reply_bytes_ -= r.cost;
  reply_ages_.erase(r.age);
  replies_.erase(hit);
  return nullptr;
}

std::shared_ptr<const std::string> EventService::kept_text(std::string_view user_id,
                                                           std::string_view start,
                                                           std::string_view days,
                                                           std::string_view tz) {
  if (reply_budget_ == 0 || db_.in_transaction()) return nullptr;
  auto q = parse_query(start, days, tz);
  if (!q.ok()) return nullptr;
  return find_kept(reply_key(user_id, start, q.value()), db_.change_mark());
}

std::span<const EventService::Listing::GuestRow> EventService::Listing::guests_of(
    const Item& item) const {
  using Key = std::pair<std::string_view, std::string_view>;
  const auto key_of = [](const GuestRow& g) { return Key{g.uid, g.occurrence}; };
  // The rows of one list are neighbours: `guests` is sorted by uid and occurrence.
  const auto list = [&](const Key& k) {
    auto first = std::lower_bound(guests.begin(), guests.end(), k,
                                  [&](const GuestRow& g, const Key& x) { return key_of(g) < x; });
    auto last = first;
    while (last != guests.end() && key_of(*last) == k) ++last;
    return std::span<const GuestRow>(first, last);
  };
  const std::string_view uid = key(item.uid);
  const auto own = list({uid, key(item.occurrence)});
  return own.empty() ? list({uid, kAllOccurrences}) : own;
}

store::Span EventService::read_span(const Window& w) {
  // All-day spans are widened by a day on each side; widen the window likewise.
  return {epoch(w.begin) - 86400, epoch(w.end) + 86400 - 1};
}

EventService::Listing EventService::collect(std::string_view user_id, const Window& w) {
  const std::int64_t b = epoch(w.begin);
  // Rows are read when their stored span meets [lo, hi).
  const store::Span reads = read_span(w);
  const std::int64_t lo = reads.first, hi = reads.last + 1;

  // Built once: the store keeps them prepared on each thread's connection by text.
  static const std::string kShortSql = std::string("SELECT ") + kEventColumns +
                                       " FROM events WHERE calendar_id = ?1 AND long_span = 0 AND "
                                       "span_start >= ?2 AND span_start < ?3 AND span_end >= ?4";
  static const std::string kLongSql = std::string("SELECT ") + kEventColumns +
                                      " FROM events WHERE calendar_id = ?1 AND long_span = 1 AND "
                                      "span_start < ?2 AND span_end >= ?3";
  // The uids lead: each probes the guest table's index once.
  static const std::string kGuestsSql[2] = {
      "SELECT a.ical_uid, a.occurrence, a.email, a.name, a.status, a.organizer, a.position, "
      "a.rowid FROM json_each(?1) AS j CROSS JOIN attendees AS a ON a.ical_uid = j.value",
      "SELECT a.ical_uid, a.occurrence, a.email, a.name, a.status, a.organizer, a.position, "
      "a.rowid FROM json_array_elements_text(?1::json) AS j(value) "
      "JOIN attendees AS a ON a.ical_uid = j.value"};
  // Declared first: its transaction ends after the statements are put back.
  const store::ReadSnapshot snapshot(db_);
  Statement calendars_q(db_, kCalendarsSql);
  Statement short_q(db_, kShortSql);
  Statement long_q(db_, kLongSql);
  Statement exceptions_q(db_, kExceptionsSql);
  Statement guests_q(db_, kGuestsSql[db_.is_postgres() ? 1 : 0]);
  Listing out;
  out.cals = user_calendars(calendars_q, user_id);
  out.items.reserve(64);
  std::vector<EventRow> series;
  for (std::size_t cal = 0; cal < out.cals.size(); ++cal) {
    const std::string& calendar_id = out.cals[cal].id;
    series.clear();
    // Plain rows are written out as they are read; series are set aside to be
    // expanded.
    const auto take_rows = [&](Statement& st) {
      while (st.step()) {
        const EventView v = view_event(st);
        if (v.repeats) {
          series.push_back(read_event(st));
        } else if (overlaps(v, w)) {
          out.add(v, cal, kAllOccurrences);
        }
      }
    };
    short_q.reset();
    short_q.bind(1, calendar_id).bind(2, lo - kShortSpan).bind(3, hi).bind(4, lo);
    take_rows(short_q);
    long_q.reset();
    long_q.bind(1, calendar_id).bind(2, hi).bind(3, lo);
    take_rows(long_q);
    for (EventRow& row : series) {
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
            EventView v = view_event(occ);
            v.series_id = row.id;
            v.series_rule = *row.rrule;
            if (overlaps(v, w)) out.add(v, cal, key);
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
        if (!overlaps(view_event(moved), w)) continue;
        std::optional<Occurrence> o;
        if (all_day) {
          o = find_occurrence(expander_, row, compact_date(*parse_date(key)));
        } else {
          o = find_occurrence(expander_, row, compact_instant(*parse_instant(key)));
        }
        if (!o) continue;
        EventRow occ = occurrence_row(row, *o);
        apply_exception(occ, ex);
        EventView v = view_event(occ);
        v.series_id = row.id;
        v.series_rule = *row.rrule;
        if (overlaps(v, w)) out.add(v, cal, key);
      }
    }
  }
  std::sort(out.items.begin(), out.items.end(),
            [&](const Listing::Item& x, const Listing::Item& y) {
              if (x.all_day != y.all_day) return x.all_day;
              const std::string_view kx = out.key(x.start), ky = out.key(y.start);
              if (kx != ky) return kx < ky;
              return out.key(x.id) < out.key(y.id);
            });
  // Guests of every listed meeting in one query: an occurrence's own list, if it
  // has one, replaces the series' list.
  out.uids.reserve(out.items.size());
  for (const Listing::Item& item : out.items) out.uids.push_back(item.uid);
  const auto uid_less = [&](Listing::Slice x, Listing::Slice y) { return out.key(x) < out.key(y); };
  std::sort(out.uids.begin(), out.uids.end(), uid_less);
  out.uids.erase(
      std::unique(out.uids.begin(), out.uids.end(),
                  [&](Listing::Slice x, Listing::Slice y) { return out.key(x) == out.key(y); }),
      out.uids.end());
  if (out.uids.empty()) return out;
  JsonText uids(out.uids.size() * 48 + 2);
  uids.begin_array();
  for (const Listing::Slice uid : out.uids) uids.string(out.key(uid));
  uids.end_array();
  guests_q.bind(1, uids.take());
  while (guests_q.step()) {
    out.guests.push_back(
        {guests_q.text(0), guests_q.text(1), guests_q.int64(6), guests_q.int64(7),
         Guest{guests_q.opt_text(2), guests_q.text(3), guests_q.text(4), guests_q.int64(5) != 0}});
  }
  std::sort(out.guests.begin(), out.guests.end(),
            [](const Listing::GuestRow& x, const Listing::GuestRow& y) {
              return std::tie(x.uid, x.occurrence, x.position, x.rowid) <
                     std::tie(y.uid, y.occurrence, y.position, y.rowid);
            });
  return out;
}

Result<EventService::Query> EventService::parse_query(std::string_view start, std::string_view days,
                                                      std::string_view tz) {
  auto first = parse_date(start);
  if (!first) return bad_request("The start must be a date like 2026-03-02.");
  if (days.empty() || days.size() > 3 ||
      !std::all_of(days.begin(), days.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return bad_request("The number of days must be a whole number from 1 to 62.");
  }
  const int count = std::stoi(std::string(days));
  if (count < 1 || count > kMaxDays) {
    return bad_request("The number of days must be a whole number from 1 to 62.");
  }
  const date::time_zone* zone = find_zone(tz);
  if (zone == nullptr) return bad_request("The time zone is not a known time zone.");
  return Query{*first, count, zone};
}

Result<std::string> EventService::compute_list(std::string_view user_id, const Window& w,
                                               std::vector<std::string>& reads) {
  const Listing listing = collect(user_id, w);
  for (const CalendarInfo& cal : listing.cals) reads.push_back(calendar_key(cal.id));
  for (const Listing::Slice uid : listing.uids) reads.push_back(guests_key(listing.key(uid)));
  const std::string_view text = listing.text.view();
  std::string out;
  out.reserve(text.size() + listing.items.size() + listing.guests.size() * 128 + 64);
  out += "{\"completions\":";
  if (completions_) {
    out += completions_(std::string(user_id), epoch(w.begin) * 1000, epoch(w.end) * 1000)
               .dump(-1, ' ', false, json::error_handler_t::replace);
  } else {
    out += "[]";
  }
  out += ",\"events\":[";
  bool first = true;
  for (const Listing::Item& item : listing.items) {
    if (!first) out += ',';
    first = false;
    const auto guests = listing.guests_of(item);
    if (guests.empty()) {
      out += text.substr(item.begin, item.end - item.begin);
      continue;
    }
    const CalendarInfo& cal = listing.cals[item.cal];
    JsonText attendees;
    attendees.begin_array();
    const std::string* response = nullptr;
    for (const Listing::GuestRow& row : guests) {
      const Guest& g = row.guest;
      const bool self = g.email && same_ignoring_case(*g.email, cal.account_email);
      if (self) response = &g.status;
      write_guest(attendees, g, self);
    }
    attendees.end_array();
    // Each goes in at its place in the record, after the member before it.
    out += text.substr(item.begin, item.places.attendees - item.begin);
    out += ",\"attendees\":";
    out += attendees.view();
    out += text.substr(item.places.attendees, item.places.response - item.places.attendees);
    if (response != nullptr) {
      out += ",\"responseStatus\":";
      out += JsonText().string(*response).view();
    }
    out += text.substr(item.places.response, item.end - item.places.response);
  }
  out += "]}";
  return out;
}

Result<std::vector<EventSpan>> EventService::spans(std::string_view user_id, std::string_view start,
                                                   std::string_view days, std::string_view tz) {
  FW_TRY(text, list_text(user_id, start, days, tz));
  const json listing = json::parse(*text);
  std::vector<EventSpan> out;
  out.reserve(listing.at("events").size());
  for (const json& e : listing.at("events")) {
    const bool all_day = e.at("allDay").get<bool>();
    out.push_back({e.at("calendarId").get<std::string>(), e.at("title").get<std::string>(), all_day,
                   e.value(all_day ? "startWall" : "startUtc", std::string()),
                   e.value(all_day ? "endWall" : "endUtc", std::string()),
                   e.at("status").get<std::string>(),
                   // The same answer the listing shows as responseStatus.
                   e.value("responseStatus", std::string())});
  }
  return out;
}

}  // namespace ferrowin::cloud::events
