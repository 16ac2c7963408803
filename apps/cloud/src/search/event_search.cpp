#include "search/event_search.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "core/json_text.hpp"
#include "events/event_lookup.hpp"
#include "events/event_store.hpp"
#include "events/time_forms.hpp"

namespace ferrowin::cloud::search {
namespace {

using events::EventRow;
using nlohmann::json;
using store::Statement;

// Characters, not bytes: the trigram index needs three of them.
std::size_t characters(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::vector<std::string> words_of(std::string_view q) {
  std::vector<std::string> words;
  std::string word;
  for (char c : q) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  if (words.size() > 8) words.resize(8);
  return words;
}

std::string like_pattern(std::string_view word) {
  std::string p = "%";
  for (char c : word) {
    if (c == '%' || c == '_' || c == '\\') p += '\\';
    p += c;
  }
  return p + "%";
}

std::string folded(std::string_view s) { return events::lower(std::string(s)); }

// Where the query stands in an event: lower is better.
int match_rank(const EventRow& r, const std::string& query, const std::vector<std::string>& words) {
  const std::string title = folded(r.title);
  if (title == query) return 0;
  if (title.starts_with(query)) return 1;
  const auto at = title.find(query);
  if (at != std::string::npos) {
    const unsigned char before = at == 0 ? ' ' : static_cast<unsigned char>(title[at - 1]);
    return std::isalnum(before) ? 3 : 2;
  }
  if (std::all_of(words.begin(), words.end(), [&](const std::string& w) {
        return title.find(folded(w)) != std::string::npos;
      })) {
    return 4;
  }
  if (r.location && folded(*r.location).find(query) != std::string::npos) return 5;
  if (r.description && folded(*r.description).find(query) != std::string::npos) return 7;
  return 6;  // the guests, or words spread over several fields
}

struct Hit {
  int rank = 0;
  std::int64_t distance = 0;
  std::string id;
  std::string record;
};

}  // namespace

Result<json> EventSearch::find(std::string_view user_id, std::string_view q, std::string_view tz,
                               std::string_view limit_text, std::string_view cursor,
                               bool include_hidden) {
  int limit = kDefaultLimit;
  if (!limit_text.empty()) {
    char* end = nullptr;
    const std::string t(limit_text);
    const long n = std::strtol(t.c_str(), &end, 10);
    if (*end != '\0' || n < 1 || n > kMaxLimit) {
      return bad_request("limit must be a whole number from 1 to 50.");
    }
    limit = static_cast<int>(n);
  }
  std::size_t offset = 0;
  if (!cursor.empty()) {
    char* end = nullptr;
    const std::string t(cursor);
    const long long n = std::strtoll(t.c_str(), &end, 10);
    if (*end != '\0' || n < 0 || n >= kMaxCandidates)
      return bad_request("The cursor is not valid.");
    offset = static_cast<std::size_t>(n);
  }
  const date::time_zone* zone = tz.empty() ? events::find_zone("UTC") : events::find_zone(tz);
  if (zone == nullptr) return bad_request("The time zone is not a known time zone.");
  const auto words = words_of(q);
  if (words.empty()) return json{{"events", json::array()}, {"nextCursor", nullptr}};
  std::string query;
  for (const auto& w : words) query += (query.empty() ? "" : " ") + folded(w);

  const store::ReadSnapshot snapshot(db_);
  const auto all_cals = events::user_calendars(db_, user_id);
  std::vector<events::CalendarInfo> cals;
  {
    Statement hidden(db_,
                     "SELECT c.id FROM calendars c JOIN accounts a ON a.id = c.account_id "
                     "WHERE a.user_id = ?1 AND c.hidden = 1");
    hidden.bind(1, user_id);
    std::vector<std::string> hidden_ids;
    while (hidden.step()) hidden_ids.push_back(hidden.text(0));
    for (const auto& c : all_cals) {
      if (include_hidden ||
          std::find(hidden_ids.begin(), hidden_ids.end(), c.id) == hidden_ids.end()) {
        cals.push_back(c);
      }
    }
  }
  if (cals.empty()) return json{{"events", json::array()}, {"nextCursor", nullptr}};
  JsonText ids;
  ids.begin_array();
  for (const auto& c : cals) ids.string(c.id);
  ids.end_array();

  // Words of three characters or more go to the index; shorter ones are
  // looked for in the same columns directly.
  const bool pg = db_.is_postgres();
  std::string sql = std::string("SELECT ") + events::kEventColumns + " FROM events e WHERE " +
                    (pg ? "e.calendar_id IN (SELECT value FROM json_array_elements_text(?1::json))"
                        : "e.calendar_id IN (SELECT value FROM json_each(?1))");
  std::vector<std::string> binds;
  std::string phrase;
  for (const auto& w : words) {
    if (!pg && characters(w) >= 3) {
      std::string quoted = "\"";
      for (char c : w) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      phrase += (phrase.empty() ? "" : " ") + quoted + "\"";
      continue;
    }
    binds.push_back(like_pattern(w));
    const std::string n = "?" + std::to_string(binds.size() + 1);
    const std::string op = pg ? " ILIKE " : " LIKE ";
    const std::string esc = " ESCAPE '\\'";
    const auto cond = [&](const std::string& col) { return col + op + n + esc; };
    if (pg) {
      sql += " AND e.id IN (SELECT id FROM events WHERE " + cond("title") +
             " UNION SELECT id FROM events WHERE " + cond("location") +
             " UNION SELECT id FROM events WHERE " + cond("description") +
             " UNION SELECT x.id FROM attendees a JOIN events x ON x.ical_uid = a.ical_uid WHERE " +
             cond("a.name") + " OR " + cond("a.email") + ")";
    } else {
      sql += " AND (" + cond("e.title") + " OR " + cond("e.location") + " OR " +
             cond("e.description") +
             " OR EXISTS (SELECT 1 FROM attendees a WHERE a.ical_uid = e.ical_uid AND (" +
             cond("a.name") + " OR " + cond("a.email") + ")))";
    }
  }
  if (!phrase.empty()) {
    binds.push_back(phrase);
    sql += " AND e.rowid IN (SELECT rowid FROM event_search WHERE event_search MATCH ?" +
           std::to_string(binds.size() + 1) + ")";
  }
  sql += " LIMIT " + std::to_string(kMaxCandidates);
  Statement st(db_, sql);
  st.bind(1, ids.take());
  for (std::size_t i = 0; i < binds.size(); ++i) st.bind(static_cast<int>(i + 2), binds[i]);

  const auto now = std::chrono::floor<std::chrono::seconds>(now_());
  const std::int64_t now_s = events::epoch(now);
  std::vector<Hit> hits;
  Statement exceptions_q(db_, events::kExceptionsSql);
  Statement guests_q(db_, events::kGuestsSql);
  while (st.step()) {
    EventRow row = events::read_event(st);
    const auto cal = events::find_calendar(cals, row.calendar_id);
    if (!cal) continue;
    Hit hit;
    hit.rank = match_rank(row, query, words);
    EventRow shown = row;
    std::string occurrence = events::kAllOccurrences;
    std::optional<std::string_view> series_id, series_rule;
    if (row.rrule) {
      std::map<std::string, events::ExceptionRow> exceptions;
      for (auto& ex : events::load_exceptions(exceptions_q, row.id)) {
        exceptions.emplace(ex.original_start, std::move(ex));
      }
      // The next occurrence from now, else the last one there was.
      std::optional<EventRow> next, last;
      std::string next_key, last_key;
      int walked = 0;
      expander_.each(
          *row.rrule, events::series_first_wall(row), row.timing.all_day, events::series_zone(row),
          [&](const events::Occurrence& o) {
            const std::string key = events::occurrence_key(row, o);
            const auto ex = exceptions.find(key);
            if (ex != exceptions.end() && ex->second.cancelled) return ++walked < 5000;
            EventRow occ = events::occurrence_row(row, o);
            if (ex != exceptions.end()) events::apply_exception(occ, ex->second);
            const bool ahead = events::epoch(o.instant) >= now_s;
            if (ahead) {
              next = std::move(occ);
              next_key = key;
              return false;
            }
            last = std::move(occ);
            last_key = key;
            return ++walked < 5000;
          },
          events::LocalSeconds{now.time_since_epoch()} - date::days{2});
      if (!next && !last) {
        const auto end = events::last_occurrence(*row.rrule, events::series_first_wall(row),
                                                 row.timing.all_day, events::series_zone(row));
        if (!end) continue;
        last = events::occurrence_row(row, *end);
        last_key = events::occurrence_key(row, *end);
        if (const auto ex = exceptions.find(last_key); ex != exceptions.end()) {
          if (ex->second.cancelled) continue;
          events::apply_exception(*last, ex->second);
        }
      }
      shown = next ? *next : *last;
      occurrence = next ? next_key : last_key;
      series_id = row.id;
      series_rule = *row.rrule;
    }
    const std::int64_t start = shown.timing.all_day
                                   ? events::epoch(events::start_of_day(
                                         *events::parse_date(shown.timing.start_wall), *zone))
                                   : events::epoch(*events::parse_instant(*shown.timing.start_utc));
    hit.distance = std::llabs(start - now_s);
    hit.id = shown.id;
    events::EventView v = events::view_event(shown);
    v.series_id = series_id;
    v.series_rule = series_rule;
    hit.record =
        events::record_text(v, *cal, events::load_guests(guests_q, row.ical_uid, occurrence));
    hits.push_back(std::move(hit));
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return std::tie(a.rank, a.distance, a.id) < std::tie(b.rank, b.distance, b.id);
  });
  json found = json::array();
  for (std::size_t i = offset; i < hits.size() && i < offset + static_cast<std::size_t>(limit);
       ++i) {
    found.push_back(json::parse(hits[i].record));
  }
  const std::size_t next = offset + static_cast<std::size_t>(limit);
  return json{{"events", std::move(found)},
              {"nextCursor", next < hits.size() ? json(std::to_string(next)) : json(nullptr)}};
}

}  // namespace ferrowin::cloud::search
