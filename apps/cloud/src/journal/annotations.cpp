/*
 * Reads and writes a user's dated moods and notes in the annotations table, which holds one row
 * per user, kind and date. A read goes from list, which checks the request's text, to load, which
 * runs the query, and out through to_json. A write goes from put, which checks the JSON body and
 * builds an Annotation, to store_annotation inside a transaction. Dates are stored as YYYY-MM-DD
 * text, so the text comparisons in the SQL follow calendar order.
 */
#include "journal/annotations.hpp"

#include <charconv>

#include "core/text.hpp"

namespace ferrowin::cloud::journal {
namespace {

using nlohmann::json;
using store::Statement;

const char* kind_name(Kind k) { return k == Kind::kWeek ? "week" : "day"; }

// Notes are free text over several lines: valid UTF-8 without control
// characters other than line breaks and tabs.
bool valid_note(std::string_view s) {
  if (!text::valid_utf8(s)) return false;
  // The bytes are taken as unsigned because, where char is signed, the bytes of non-ASCII letters
  // would be negative and pass for control characters.
  for (unsigned char c : s) {
    if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

// The whole text must be the number: "7" gives 7, while "", " 7", "+7" and "7d" give nothing, as
// does a value too large for int. A minus sign gets through, so the caller checks the range.
std::optional<int> parse_count(std::string_view s) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

json to_json(const Annotation& a, Kind kind) {
  json out{{"date", a.date},
           {"mood", a.mood ? json(*a.mood) : json(nullptr)},
           {"note", a.note ? json(*a.note) : json(nullptr)}};
  // Day annotations leave kind out, so its absence means a day.
  if (kind == Kind::kWeek) out["kind"] = "week";
  return out;
}

}  // namespace

std::vector<Annotation> load(store::Database& db, std::string_view user_id, Kind kind, Day from,
                             int days) {
  Statement q(db,
              "SELECT date, mood, note FROM annotations WHERE user_id = ? AND kind = ? "
              "AND date >= ? AND date < ? ORDER BY date");
  q.bind(1, user_id).bind(2, kind_name(kind)).bind(3, format_day(from));
  // The upper bound is exclusive: 7 days from 2026-03-02 bind 2026-03-09, and the last date
  // returned is 2026-03-08.
  q.bind(4, format_day(from + date::days{days}));
  std::vector<Annotation> out;
  while (q.step()) {
    Annotation a{q.text(0), std::nullopt, q.opt_text(2)};
    if (!q.is_null(1)) a.mood = static_cast<int>(q.int64(1));
    out.push_back(std::move(a));
  }
  return out;
}

Result<json> list(store::Database& db, std::string_view user_id, std::string_view start,
                  std::string_view days, std::string_view kind) {
  auto from = parse_day(start);
  if (!from) return bad_request("start must be a date such as 2026-03-02.");
  auto count = parse_count(days);
  if (!count || *count < 1 || *count > kMaxRangeDays) {
    return bad_request("days must be a whole number from 1 to " + std::to_string(kMaxRangeDays) +
                       ".");
  }
  // Empty kind text means days; an unknown kind is refused rather than read as a day.
  Kind k = Kind::kDay;
  if (kind == "week") {
    k = Kind::kWeek;
  } else if (!kind.empty() && kind != "day") {
    return bad_request("kind must be \"day\" or \"week\".");
  }
  json out = json::array();
  for (const auto& a : load(db, user_id, k, *from, *count)) out.push_back(to_json(a, k));
  return json{{"annotations", std::move(out)}};
}

void store_annotation(store::Database& db, std::string_view user_id, Kind kind, const Annotation& a,
                      std::int64_t now_ms) {
  // A day with nothing logged is a day without a row, so an empty annotation is deleted instead of
  // being stored with two nulls.
  if (!a.mood && !a.note) {
    Statement(db, "DELETE FROM annotations WHERE user_id = ? AND kind = ? AND date = ?")
        .bind(1, user_id)
        .bind(2, kind_name(kind))
        .bind(3, a.date)
        .run();
    return;
  }
  // On a repeated date the new mood and note replace both old values; they are not merged with
  // them.
  Statement(db,
            "INSERT INTO annotations (user_id, kind, date, mood, note, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (user_id, kind, date) DO UPDATE SET "
            "mood = excluded.mood, note = excluded.note, updated_at = excluded.updated_at")
      .bind(1, user_id)
      .bind(2, kind_name(kind))
      .bind(3, a.date)
      .bind(4, a.mood)
      .bind(5, a.note)
      .bind(6, now_ms)
      .run();
}

// All checks finish before the transaction opens, so a refused body leaves the stored row
// untouched. A missing field counts as null and the row is replaced whole: sending only a mood for
// a day clears its earlier note.
Status put(store::Database& db, std::string_view user_id, const json& body, std::int64_t now_ms) {
  if (!body.is_object()) return bad_request("The body must be an annotation object.");
  Kind kind = Kind::kDay;
  // The contains test must come first, because operator[] on a const json object requires the key
  // to exist.
  if (body.contains("kind") && !body["kind"].is_null()) {
    if (body["kind"] == "week") {
      kind = Kind::kWeek;
    } else if (body["kind"] != "day") {
      return bad_request("kind must be \"day\" or \"week\".");
    }
  }
  if (!body.contains("date") || !body["date"].is_string()) {
    return bad_request("date must be a date such as 2026-03-02.");
  }
  auto day = parse_day(body["date"].get<std::string>());
  if (!day) return bad_request("date must be a date such as 2026-03-02.");
  // A week is keyed by its Monday, so each week has a single row: 2026-03-02 passes, while
  // 2026-03-03 has index 1 and is refused.
  if (kind == Kind::kWeek && weekday_index(*day) != 0) {
    return bad_request("A week note must be dated on the Monday of its week.");
  }

  Annotation a{format_day(*day), std::nullopt, std::nullopt};
  if (body.contains("mood") && !body["mood"].is_null()) {
    const json& m = body["mood"];
    if (kind == Kind::kWeek) return bad_request("A week note has no mood.");
    // The type test runs first because get would throw on text. It also refuses 4.0, which JSON
    // parsing keeps as a floating-point number.
    if (!m.is_number_integer() || m.get<std::int64_t>() < 1 || m.get<std::int64_t>() > 5) {
      return bad_request("mood must be a whole number from 1 to 5, or null.");
    }
    a.mood = static_cast<int>(m.get<std::int64_t>());
  }
  if (body.contains("note") && !body["note"].is_null()) {
    if (!body["note"].is_string()) return bad_request("note must be text or null.");
    const auto& note = body["note"].get_ref<const std::string&>();
    if (!valid_note(note)) return bad_request("note must be plain text.");
    const std::size_t limit = kind == Kind::kWeek ? kWeekNoteLimit : kDayNoteLimit;
    if (text::utf8_length(note) > limit) {
      return bad_request(std::string(kind == Kind::kWeek ? "A week note" : "A day note") +
                         " holds at most " + std::to_string(limit) + " characters.");
    }
    // A note of blanks keeps nothing worth showing.
    if (!text::trim(note).empty()) a.note = note;
  }

  store::Transaction tx(db);
  store_annotation(db, user_id, kind, a, now_ms);
  tx.commit();
  return ok();
}

}  // namespace ferrowin::cloud::journal
