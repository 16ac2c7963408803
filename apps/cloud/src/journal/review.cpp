/*
 * Reads and writes the narrative of a week. Both entry points validate the request with check and
 * gather the week's material with inputs, because a narrative counts as stale when the fingerprint
 * stored with it differs from one computed now. A change to what inputs collects can therefore
 * make stored reviews stale. Writing a narrative also uses up one unit of the user's daily quota,
 * in the same transaction.
 */
#include "journal/review.hpp"

#include <set>

#include "journal/annotations.hpp"
#include "journal/narrative.hpp"
#include "settings/settings.hpp"

namespace ferrowin::cloud::journal {
namespace {

using nlohmann::json;
using store::Statement;

struct Request {
  Day week;
  const date::time_zone* zone;
  std::string tz;
  std::string lang;
};

// The first failed check decides the message. An empty lang is refused here: get_review puts "en"
// in its place beforehand, while generate_review passes it on as it is.
Result<Request> check(std::string_view week, std::string_view tz, std::string_view lang) {
  auto day = parse_day(week);
  if (!day) return bad_request("week must be a date such as 2026-03-02.");
  if (weekday_index(*day) != 0) return bad_request("week must be the Monday of the week.");
  const auto* zone = find_zone(tz);
  if (zone == nullptr) return bad_request("tz must be a known time zone such as Europe/London.");
  if (lang != "en" && lang != "ja") return bad_request("lang must be \"en\" or \"ja\".");
  return Request{*day, zone, std::string(tz), std::string(lang)};
}

// Calendars whose events stay out of the review: hidden and informational ones.
std::set<std::string> left_out_calendars(store::Database& db, std::string_view user_id) {
  Statement q(db,
              "SELECT c.id FROM calendars c JOIN accounts a ON a.id = c.account_id "
              "WHERE a.user_id = ? AND (c.hidden = 1 OR c.informational = 1)");
  q.bind(1, user_id);
  std::set<std::string> out;
  while (q.step()) out.insert(q.text(0));
  return out;
}

Result<WeekInputs> inputs(ReviewDeps& deps, std::string_view user_id, const Request& r) {
  WeekInputs in;
  in.week = r.week;
  in.zone = r.zone;
  FW_TRY(events, deps.week_events(user_id, format_day(r.week), r.tz));
  const auto left_out = left_out_calendars(deps.db, user_id);
  in.events.reserve(events.size());
  for (auto& e : events) {
    if (left_out.count(e.calendar_id) == 0) in.events.push_back(std::move(e));
  }
  // The completions source is optional; without one the list stays an empty array.
  if (deps.completions) {
    // The end is the start of the next Monday rather than 168 hours later, since a week with a
    // one-hour clock change lasts 167 or 169 hours.
    in.completions = deps.completions(std::string(user_id), day_start_ms(r.week, *r.zone),
                                      day_start_ms(r.week + date::days{7}, *r.zone));
  }
  in.days = load(deps.db, user_id, Kind::kDay, r.week, 7);
  // One day is enough, because a week note is stored under its Monday, and the table's key allows
  // at most one.
  auto notes = load(deps.db, user_id, Kind::kWeek, r.week, 1);
  if (!notes.empty()) in.week_note = notes.front().note;
  return in;
}

}  // namespace

Result<json> get_review(ReviewDeps& deps, std::string_view user_id, std::string_view week,
                        std::string_view tz, std::string_view lang) {
  FW_TRY(req, check(week, tz, lang.empty() ? "en" : lang));
  // Only the narrative written in the language asked for: another language's
  // text would be shown as if it were this one.
  Statement q(deps.db,
              "SELECT narrative, fingerprint FROM reviews WHERE user_id = ? AND week = ? AND "
              "lang = ?");
  q.bind(1, user_id).bind(2, format_day(req.week)).bind(3, req.lang);
  // Having no narrative yet is a normal answer, not an error, and it is given before the week's
  // material is gathered.
  if (!q.step()) return json{{"narrative", nullptr}, {"stale", false}};
  std::string narrative = q.text(0);
  std::string stored = q.text(1);
  FW_TRY(in, inputs(deps, user_id, req));
  return json{{"narrative", narrative}, {"stale", fingerprint(in) != stored}};
}

// Checks run in a fixed order: the request, availability, consent, then quota. The narrative is
// written and counted only after all of them pass, so a refused request costs no quota.
Result<json> generate_review(ReviewDeps& deps, std::string_view user_id, const json& body) {
  if (!body.is_object()) return bad_request("The body must hold week, tz and lang.");
  // A missing field and one that is not a string both become empty text, which check refuses with
  // its usual message.
  auto field = [&body](const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  FW_TRY(req, check(field("week"), field("tz"), field("lang")));
  if (!deps.knobs.ai_available) return ApiError{503, "The narrative service is unavailable."};
  // A setting that was never stored counts as no consent.
  if (!settings::load(deps.db, user_id).value("aiReviewConsent", false)) {
    return forbidden("consent_required");
  }

  // The quota day is today in the requested zone, not a day of the reviewed week. The same string
  // is used for the count below, so the check and the update touch one row even if midnight passes
  // in between.
  const std::string today = format_day(local_day(deps.clock.now(), *req.zone));
  std::int64_t used = 0;
  {
    Statement q(deps.db, "SELECT used FROM review_quota WHERE user_id = ? AND day = ?");
    q.bind(1, user_id).bind(2, today);
    if (q.step()) used = q.int64(0);
  }
  // used is the count before this request: with a quota of 3, the values 0, 1 and 2 pass and 3 is
  // refused.
  if (used >= deps.knobs.review_quota_per_day) return ApiError{429, "review_quota_exceeded"};

  FW_TRY(in, inputs(deps, user_id, req));
  const std::string narrative = write_narrative(summarize(in), req.lang);
  // The narrative and its quota count are committed together, so a failure between the two
  // statements leaves neither behind.
  store::Transaction tx(deps.db);
  Statement(deps.db,
            "INSERT INTO reviews (user_id, week, lang, narrative, fingerprint, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (user_id, week, lang) DO UPDATE SET "
            "narrative = excluded.narrative, "
            "fingerprint = excluded.fingerprint, created_at = excluded.created_at")
      .bind(1, user_id)
      .bind(2, format_day(req.week))
      .bind(3, req.lang)
      .bind(4, narrative)
      .bind(5, fingerprint(in))
      .bind(6, deps.clock.now_ms())
      .run();
  Statement(deps.db,
            "INSERT INTO review_quota (user_id, day, used) VALUES (?, ?, 1) "
            "ON CONFLICT (user_id, day) DO UPDATE SET used = review_quota.used + 1")
      .bind(1, user_id)
      .bind(2, today)
      .run();
  tx.commit();
  return json{{"narrative", narrative}};
}

}  // namespace ferrowin::cloud::journal
