/*
 * Answers a text search over one user's calendars. The query is split into words, which become SQL
 * conditions: full-text matching where the index can serve a word, pattern matching otherwise.
 * Each event returned is ranked by where the query stands in it, and a repeating event is first
 * reduced to the one occurrence that represents it. The hits are then sorted as a whole, and only
 * the requested page is turned into full records with guests. The cursor is just an offset into
 * that sorted list, so each page runs the search again.
 */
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
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-character Japanese
  // word counts as 2 although it takes 6 bytes.
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::vector<std::string> words_of(std::string_view q) {
  std::vector<std::string> words;
  std::string word;
  for (char c : q) {
    // Control characters (NUL among them) separate words like blanks.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is cleared before the next word
      // starts.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  // Words past the eighth are dropped, not refused; this bounds the conditions in the SQL.
  if (words.size() > 8) words.resize(8);
  return words;
}

std::string like_pattern(std::string_view word) {
  std::string p = "%";
  for (char c : word) {
    // Escapes LIKE's wildcards and the escape character itself, so "50%" becomes "%50\%%" and
    // matches a literal percent sign. The conditions must name the backslash in their ESCAPE
    // clause.
    if (c == '%' || c == '_' || c == '\\') p += '\\';
    p += c;
  }
  return p + "%";
}

// A text as an FTS5 string: matched as it is, never read as query syntax.
std::string fts_string(std::string_view text) {
  std::string quoted = "\"";
  // A quote is doubled, or it would end the string early: a"b becomes "a""b".
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string folded(std::string_view s) { return events::lower(std::string(s)); }

// Where the query stands in an event: lower is better.
int match_rank(const EventRow& r, const std::string& query, const std::vector<std::string>& words) {
  // Expects `query` already folded and joined with single blanks; `words` are folded here. For
  // "team lunch", the title "Team lunch" gives 0, "Team lunch Friday" 1, "Big team lunch" 2,
  // "Steam lunch" 3 and "Lunch with the team" 4.
  const std::string title = folded(r.title);
  if (title == query) return 0;
  if (title.starts_with(query)) return 1;
  const auto at = title.find(query);
  if (at != std::string::npos) {
    // Unsigned, because isalnum is undefined for negative values, which bytes of UTF-8 text can be
    // where char is signed.
    const unsigned char before = at == 0 ? ' ' : static_cast<unsigned char>(title[at - 1]);
    return std::isalnum(before) ? 3 : 2;
  }
  if (std::all_of(words.begin(), words.end(), [&](const std::string& w) {
        return title.find(folded(w)) != std::string::npos;
      })) {
    return 4;
  }
  if (r.location && folded(*r.location).find(query) != std::string::npos) return 5;
  // Tested before the fallthrough although it ranks lower: a match in the description comes after
  // one in the guests.
  if (r.description && folded(*r.description).find(query) != std::string::npos) return 7;
  return 6;  // the guests, or words spread over several fields
}

// Whether every word stands in the event's title, location or description.
bool holds_all(const EventRow& r, const std::vector<std::string>& words) {
  // Words contain no blanks, so the blanks between the fields keep a word from matching across the
  // end of one and the start of the next.
  const std::string text =
      folded(r.title + " " + r.location.value_or("") + " " + r.description.value_or(""));
  return std::all_of(words.begin(), words.end(), [&](const std::string& w) {
    return text.find(folded(w)) != std::string::npos;
  });
}

// Its start in epoch seconds; an all-day event's at the start of its first day in `zone`.
std::int64_t start_of(const EventRow& r, const date::time_zone& zone) {
  // Expects timing that parses: a date in start_wall for an all-day event, a set start_utc
  // otherwise. Both are dereferenced unchecked.
  return r.timing.all_day
             ? events::epoch(events::start_of_day(*events::parse_date(r.timing.start_wall), zone))
             : events::epoch(*events::parse_instant(*r.timing.start_utc));
}

// One ranked match. `uid` and `occurrence` are kept to load its guests later, `cal` is an index
// into the calendars searched, and `series_id` stays empty for an event that does not repeat.
struct Hit {
  int rank = 0;
  std::int64_t distance = 0;
  EventRow shown;  // the event, or the occurrence of a series that stands for it
  std::string uid, occurrence, series_id, series_rule;
  std::size_t cal = 0;
};

}  // namespace

Result<json> EventSearch::find(std::string_view user_id, std::string_view q, std::string_view tz,
                               std::string_view limit_text, std::string_view cursor,
                               bool include_hidden) {
  int limit = kDefaultLimit;
  if (!limit_text.empty()) {
    char* end = nullptr;
    // strtol needs a terminated string, which a view does not promise. Trailing text such as "20x"
    // leaves `end` short of the terminator, and an overflowing number saturates above the maximum,
    // so both are refused.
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
    // At most kMaxCandidates hits exist, so every cursor handed out below is under this bound.
    if (*end != '\0' || n < 0 || n >= kMaxCandidates)
      return bad_request("The cursor is not valid.");
    offset = static_cast<std::size_t>(n);
  }
  const date::time_zone* zone = tz.empty() ? events::find_zone("UTC") : events::find_zone(tz);
  if (zone == nullptr) return bad_request("The time zone is not a known time zone.");
  const auto words = words_of(q);
  // A blank query is an empty result, not an error, but only after the other arguments have been
  // checked.
  if (words.empty()) return json{{"events", json::array()}, {"nextCursor", nullptr}};
  std::string query;
  // Folded once here for match_rank; runs of blanks collapse, so "Team   Lunch" becomes "team
  // lunch".
  for (const auto& w : words) query += (query.empty() ? "" : " ") + folded(w);

  // Stays in scope for all the reads below, from the calendars to the guests of the page.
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
  // The calendar ids travel as one JSON array in ?1, so the SQL needs no placeholder per calendar.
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
  std::string phrase, docs;
  for (const auto& w : words) {
    // Only SQLite has the FTS5 table; on PostgreSQL words of any length go through ILIKE on the
    // joined document.
    if (!pg && characters(w) >= 3) {
      phrase += (phrase.empty() ? "" : " ") + fts_string(w);
      continue;
    }
    binds.push_back(like_pattern(w));
    // ?1 is taken by the calendar ids, so the first pattern is ?2. The number is reused for every
    // column the word is tried on.
    const std::string n = "?" + std::to_string(binds.size() + 1);
    const std::string op = pg ? " ILIKE " : " LIKE ";
    const std::string esc = " ESCAPE '\\'";
    const auto cond = [&](const std::string& col) { return col + op + n + esc; };
    if (pg) {
      docs += " AND " + cond("d.doc");
    } else {
      // Each word adds its own AND group, so different words may match in different fields. A NULL
      // column makes its comparison NULL, which the ORs treat as no match.
      sql += " AND (" + cond("e.title") + " OR " + cond("e.location") + " OR " +
             cond("e.description") +
             " OR EXISTS (SELECT 1 FROM event_exceptions x WHERE x.series_id = e.id AND "
             "x.cancelled = 0 AND (" +
             cond("x.title") + " OR " + cond("x.location") + " OR " + cond("x.description") + "))" +
             " OR EXISTS (SELECT 1 FROM attendees a WHERE a.ical_uid = e.ical_uid AND (" +
             cond("a.name") + " OR " + cond("a.email") + ")))";
    }
  }
  if (pg) {
    sql +=
        " AND e.id IN (SELECT d.event_id FROM event_search_docs d WHERE d.calendar_id IN "
        "(SELECT value FROM json_array_elements_text(?1::json))" +
        docs + " LIMIT " + std::to_string(kMaxCandidates) + ")";
  }
  if (!phrase.empty()) {
    std::string within;
    for (const auto& c : cals) within += (within.empty() ? "" : " OR ") + fts_string(c.id);
    // Two words in two calendars give: calendar : ("c1" OR "c2") AND {title location description
    // guests} : ("team" "lunch"), where adjacent strings must all match. Trigrams match pieces of
    // an id too, so "cal1" also finds "cal12"; the calendar_id condition above keeps the result
    // exact.
    binds.push_back("calendar : (" + within + ") AND {title location description guests} : (" +
                    phrase + ")");
    sql += " AND e.rowid IN (SELECT rowid FROM event_search WHERE event_search MATCH ?" +
           std::to_string(binds.size() + 1) + " LIMIT " + std::to_string(kMaxCandidates) + ")";
  }
  sql += " LIMIT " + std::to_string(kMaxCandidates);
  Statement st(db_, sql);
  st.bind(1, ids.take());
  // Same order as the placeholders were numbered: binds[0] is ?2.
  for (std::size_t i = 0; i < binds.size(); ++i) st.bind(static_cast<int>(i + 2), binds[i]);

  const auto now = std::chrono::floor<std::chrono::seconds>(now_());
  const std::int64_t now_s = events::epoch(now);
  std::vector<Hit> hits;
  Statement exceptions_q(db_, events::kExceptionsSql);
  Statement guests_q(db_, events::kGuestsSql);
  while (st.step()) {
    EventRow row = events::read_event(st);
    const auto cal = std::find_if(cals.begin(), cals.end(), [&](const events::CalendarInfo& c) {
      return c.id == row.calendar_id;
    });
    // The position found is stored as an index further down, so a row without a calendar in the
    // list cannot go on.
    if (cal == cals.end()) continue;
    Hit hit;
    hit.rank = match_rank(row, query, words);
    // A copy, since `row` must stay intact: the views below point into it and the occurrences are
    // built from it.
    EventRow shown = row;
    std::string occurrence = events::kAllOccurrences;
    std::optional<std::string_view> series_id, series_rule;
    if (row.rrule) {
      std::map<std::string, events::ExceptionRow> exceptions;
      for (auto& ex : events::load_exceptions(exceptions_q, row.id)) {
        exceptions.emplace(ex.original_start, std::move(ex));
      }
      // An occurrence whose own texts hold the words the series' do not
      // stands for it: the one nearest to now.
      std::optional<EventRow> own;
      std::int64_t own_distance = 0;
      // For a series "Standup" with one occurrence renamed "Standup retro", the query "retro"
      // shows that occurrence. Guests are not part of this test, so a match on a guest alone finds
      // no such occurrence and falls through to the next or last one.
      if (!holds_all(row, words)) {
        for (const auto& [key, ex] : exceptions) {
          if (ex.cancelled) continue;
          const auto day = events::parse_date(key);
          const auto instant = events::parse_instant(key);
          // Keys are dates for all-day series and instants for timed ones; a key that does not
          // parse as its kind is skipped, which makes the dereference below valid.
          if (row.timing.all_day ? !day : !instant) continue;
          const auto o = events::find_occurrence(
              expander_, row,
              row.timing.all_day ? events::compact_date(*day) : events::compact_instant(*instant));
          if (!o) continue;
          EventRow occ = events::occurrence_row(row, *o);
          events::apply_exception(occ, ex);
          if (!holds_all(occ, words)) continue;
          const std::int64_t d = std::llabs(start_of(occ, *zone) - now_s);
          if (!own || d < own_distance) {
            own = std::move(occ);
            own_distance = d;
            occurrence = key;
          }
        }
      }
      // Else the next occurrence from now, else the last one there was.
      std::optional<EventRow> next, last;
      std::string next_key, last_key;
      int walked = 0;
      if (!own)
        expander_.each(
            *row.rrule, events::series_first_wall(row), row.timing.all_day,
            events::series_zone(row),
            [&](const events::Occurrence& o) {
              // Returning true continues the walk and false ends it. Cancelled occurrences count
              // towards the 5000 too, so a rule without an end cannot keep the walk going.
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
      // The walk starts two days back, a margin for `now` being UTC while the rule runs on wall
      // time. A series that ended earlier yields nothing there, so its final occurrence is taken
      // from the rule.
      if (!own && !next && !last) {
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
      if (own) {
        shown = std::move(*own);
        // Ranked again on the override's texts: "retro" scores 6 against the series "Standup" but
        // 2 against "Standup retro".
        hit.rank = match_rank(shown, query, words);
      } else {
        shown = next ? *next : *last;
        occurrence = next ? next_key : last_key;
      }
      series_id = row.id;
      series_rule = *row.rrule;
    }
    hit.distance = std::llabs(start_of(shown, *zone) - now_s);
    hit.cal = static_cast<std::size_t>(cal - cals.begin());
    hit.uid = row.ical_uid;
    hit.occurrence = occurrence;
    if (series_id) {
      // Copied out of the views, because `row` ends with this iteration.
      hit.series_id = std::string(*series_id);
      hit.series_rule = std::string(*series_rule);
    }
    hit.shown = std::move(shown);
    hits.push_back(std::move(hit));
  }
  // The id settles ties, so hits of equal rank and distance have a fixed order across pages.
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return std::tie(a.rank, a.distance, a.shown.id) < std::tie(b.rank, b.distance, b.shown.id);
  });
  // Records only for the page shown.
  json found = json::array();
  // An offset past the last hit gives an empty page.
  for (std::size_t i = offset; i < hits.size() && i < offset + static_cast<std::size_t>(limit);
       ++i) {
    const Hit& hit = hits[i];
    events::EventView v = events::view_event(hit.shown);
    if (!hit.series_id.empty()) {
      v.series_id = hit.series_id;
      v.series_rule = hit.series_rule;
    }
    found.push_back(json::parse(events::record_text(
        v, cals[hit.cal], events::load_guests(guests_q, hit.uid, hit.occurrence))));
  }
  // With 45 hits and a limit of 20, offset 20 gives the cursor "40"; offset 40 gives 60, past the
  // end, so null.
  const std::size_t next = offset + static_cast<std::size_t>(limit);
  return json{{"events", std::move(found)},
              {"nextCursor", next < hits.size() ? json(std::to_string(next)) : json(nullptr)}};
}

}  // namespace ferrowin::cloud::search
