/*
 * Turns typed text or a screenshot into an event draft, within a daily allowance for each user.
 * `quick_add` validates the request and gathers the user's local time, settings and contacts into
 * a `Capture`. Text is parsed at once; an image goes to the OCR pool, and the reply carries a
 * `Later` through which the result follows. Both paths end in `draft_from`, which parses and then
 * counts the use. The allowance is checked before the work and counted after it, under the same
 * local day. The knob functions change and report the limits and the vision mode.
 */
#include "capture/routes.hpp"

#include <date/tz.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>

#include "capture/image_draft.hpp"
#include "capture/image_reader.hpp"
#include "capture/ocr_pool.hpp"
#include "capture/parser.hpp"
#include "core/text.hpp"
#include "core/zone_rules.hpp"
#include "http/later.hpp"
#include "http/replies.hpp"
#include "settings/settings.hpp"

namespace ferrowin::cloud::capture {
namespace {

using nlohmann::json;

// Counted in characters for typed text. Text read from an image is held to four times this in
// bytes, the most UTF-8 needs for that many characters.
constexpr std::size_t kMaxTextChars = 1000;

// The user's calendar day and the minutes since midnight in their own zone.
struct Local {
  LocalDate today;
  int minutes = 0;
};

Local local_now(const ServiceClock& clock, const std::string& tz) {
  const auto now = date::floor<std::chrono::seconds>(clock.now());
  // Adds the zone's offset to the UTC instant and relabels the sum as local time. With an offset
  // of nine hours, 15:30 UTC on 1 January becomes 2 January with `minutes` 30. `locate_zone`
  // throws on an unknown name, so `tz` must have been validated first.
  const auto local = date::floor<std::chrono::minutes>(date::local_seconds{
      (now + zones::offset_at(*date::locate_zone(tz), now)).time_since_epoch()});
  auto day = date::floor<date::days>(local);
  date::year_month_day ymd{day};
  Local out;
  out.today = {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
               static_cast<int>(static_cast<unsigned>(ymd.day()))};
  out.minutes =
      static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(local - day).count());
  return out;
}

std::vector<Contact> contacts_of(store::Database& db, const std::string& user) {
  std::vector<Contact> out;
  // The fixed order also makes the first contact, which `canned_draft` uses as its guest,
  // predictable.
  store::Statement q(db, "SELECT email, name FROM contacts WHERE user_id = ? ORDER BY email");
  q.bind(1, user);
  while (q.step()) out.push_back({q.text(0), q.text(1)});
  return out;
}

int default_minutes(store::Database& db, const std::string& user) {
  json s = settings::load(db, user);
  // A missing setting, or one that is not a whole number, falls back to 30 minutes.
  if (s.contains("defaultEventMinutes") && s["defaultEventMinutes"].is_number_integer()) {
    return s["defaultEventMinutes"].get<int>();
  }
  return 30;
}

// The day is the local one in the request's zone, so the allowance starts afresh at midnight
// there. The check and the count must both use this form to reach the same row.
std::string day_key(const LocalDate& day) {
  char key[16];
  std::snprintf(key, sizeof key, "%04d-%02d-%02d", day.year, day.month, day.day);
  return key;
}

// Whether today's allowance has a use left; nothing is counted.
bool quota_left(store::Database& db, const std::string& user, const LocalDate& day, int limit) {
  store::Statement q(db, "SELECT count FROM quickadd_usage WHERE user_id = ? AND day = ?");
  q.bind(1, user).bind(2, day_key(day));
  // No row means nothing used yet. A limit of 0 therefore refuses every request.
  return (q.step() ? q.int64(0) : 0) < limit;
}

// Counts one use of today's allowance; false once it is spent. Only a request
// that produced a draft is counted, so this comes after the work, and a refused
// request costs nothing.
bool spend_quota(store::Database& db, const std::string& user, const LocalDate& day, int limit) {
  const std::string key = day_key(day);
  // Keeps the read and the write together, so the count cannot pass the limit between them.
  store::Transaction tx(db);
  // Read again although `quota_left` has looked already: other requests may have used up the
  // allowance while a screenshot was being read.
  store::Statement q(db, "SELECT count FROM quickadd_usage WHERE user_id = ? AND day = ?");
  q.bind(1, user).bind(2, key);
  std::int64_t used = q.step() ? q.int64(0) : 0;
  if (used >= limit) return false;
  // The first use of a day inserts a row with 1; later ones add 1 to it.
  store::Statement w(db,
                     "INSERT INTO quickadd_usage (user_id, day, count) VALUES (?, ?, 1) "
                     "ON CONFLICT (user_id, day) DO UPDATE SET count = quickadd_usage.count + 1");
  w.bind(1, user).bind(2, key);
  w.run();
  tx.commit();
  return true;
}

http::Response quota_spent() { return http::Response::error(429, "quickadd_quota_exceeded"); }

// A screenshot's draft: the title is its most prominent line that says more
// than a date or time (less that date or time), and the guests are only
// addresses the engine read with confidence.
void apply_image_rules(Draft& d, const ImageText& seen, const ParseContext& ctx) {
  // Each heading is parsed on its own, and the first acceptable one gives the title. If none is,
  // the title parsed from the whole text stays.
  for (const auto& line : seen.headings) {
    Draft heading = parse(line, ctx);
    if (heading.title_is_text && heading.recognised) continue;
    d.title = heading.title;
    break;
  }
  // Lowered so that an address shown in capitals is still found by the search below, which relies
  // on the draft's addresses being lower case.
  std::string lowered = seen.text;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::vector<std::string> kept;
  for (const auto& e : d.attendee_emails) {
    // An address is dropped only when it appears in the text but is not among those the engine was
    // sure of.
    const bool confident =
        std::find(seen.addresses.begin(), seen.addresses.end(), e) != seen.addresses.end();
    // An address not in the text came from a contact found by name.
    if (confident || lowered.find(e) == std::string::npos) kept.push_back(e);
  }
  d.attendee_emails = std::move(kept);
}

// The fixed draft of the "canned" vision mode: the whole success path without OCR.
json canned_draft(const ParseContext& ctx) {
  // Goes through the real parser, so the draft's date follows the request's own day and zone.
  Draft d = parse("Event from image tomorrow 10:00", ctx);
  d.title = "Event from image";
  d.location = "Marunouchi, Tokyo";
  // Uses a real contact where the user has one; otherwise the guests stay as the parser left them.
  if (!ctx.contacts.empty()) d.attendee_emails = {ctx.contacts.front().email};
  d.unresolved_attendees = {"Kenji"};
  return {{"draft", to_json(d)}, {"source", "fallback"}};
}

// What a quick add needs once its text is known; copied into an image's job.
struct Capture {
  std::string user;
  ParseContext ctx;
  // The limit as it stood when the request came in; a knob changed while the image waits does not
  // affect it.
  int quota = 0;
  // Only labels the draft's source as "fallback"; the rules still run.
  bool fallback = false;
  bool canned = false;
};

// The draft from typed or read text (with what the image's lines say, for a
// screenshot), counted against the day's allowance.
http::Response draft_from(store::Database& db, const Capture& cap, const std::string& text,
                          const ImageText* seen = nullptr) {
  json out;
  if (cap.canned) {
    out = canned_draft(cap.ctx);
  } else {
    Draft d = parse(text, cap.ctx);
    if (seen) apply_image_rules(d, *seen, cap.ctx);
    // A text in which the rules recognised nothing still yields a draft, but is reported as
    // "fallback".
    const bool fallback = cap.fallback || !d.recognised;
    out = {{"draft", to_json(d)}, {"source", fallback ? "fallback" : "rules"}};
  }
  // Comes last, so a failure while parsing costs nothing. If the allowance ran out in the
  // meantime, the finished draft is discarded.
  if (!spend_quota(db, cap.user, cap.ctx.today, cap.quota)) return quota_spent();
  return http::Response::json(200, out);
}

http::Response from_image(store::Database& db, const Capture& cap,
                          Result<std::vector<OcrLine>> read) {
  // A failed read returns before `draft_from` and so is not counted, and neither is an image
  // without text.
  if (!read.ok()) return http::Response::error(read.error().status, read.error().error);
  // Tested before the lines are looked at, because the canned draft needs no text.
  if (cap.canned) return draft_from(db, cap, {});
  const ImageText seen = read_image_text(*read);
  std::string text = text::trim(seen.text);
  if (text.empty()) return http::Response::error(422, "no_text_in_image");
  // Long text from an image is cut, not refused as typed text is. The cut moves back to the start
  // of a character: if one fills bytes 3998 to 4000, `text[4000]` is a continuation byte and the
  // text ends before 3998.
  if (text.size() > kMaxTextChars * 4) {
    std::size_t cut = kMaxTextChars * 4;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return draft_from(db, cap, text, &seen);
}

// Turns a refused submission into a reply. The two load cases carry Retry-After; any other refusal
// is reported as the service stopping.
http::Response refused(OcrPool::Admission why) {
  if (why == OcrPool::Admission::kUserBusy) {
    http::Response r = http::Response::error(
        429, "Two of your screenshots are being read already; send this one once they are done.");
    r.set_header("Retry-After", "5");
    return r;
  }
  if (why == OcrPool::Admission::kFull) {
    http::Response r = http::Response::error(
        503, "Too many screenshots are waiting to be read; try again shortly.");
    r.set_header("Retry-After", "5");
    return r;
  }
  return http::Response::error(503, "The service is stopping; try again shortly.");
}

http::Response quick_add(http::Call& c, const Deps& deps) {
  store::Database& db = deps.db;
  const Knobs& knobs = deps.knobs;
  const json& b = c.body;
  auto bad = [](std::string_view why) { return http::Response::error(400, why); };
  if (!b.is_object()) return bad("The body must be a JSON object with text or image.");
  // A null counts as absent, so a client may send both keys with one of them null.
  const bool has_text = b.contains("text") && !b["text"].is_null();
  const bool has_image = b.contains("image") && !b["image"].is_null();
  if (has_text && has_image) return bad("Send either text or an image, not both.");
  if (!has_text && !has_image) return bad("Send the text or the image to capture.");

  // Needed before `local_now`, which looks the zone up without a check of its own.
  if (!b.contains("tz") || !b["tz"].is_string() ||
      !settings::is_valid_zone(b["tz"].get<std::string>())) {
    return bad("tz must be an IANA time zone such as Europe/London.");
  }
  std::string lang = "en";
  if (b.contains("lang")) {
    if (!b["lang"].is_string() || (b["lang"] != "en" && b["lang"] != "ja")) {
      return bad("lang must be \"en\" or \"ja\".");
    }
    lang = b["lang"].get<std::string>();
  }

  std::string text;
  std::string image;
  std::optional<ImageText> seen;  // what an image's lines say
  if (has_text) {
    if (!b["text"].is_string()) return bad("text must be a string.");
    // Trimmed before the length test, so surrounding blanks do not count against the limit.
    text = text::trim(b["text"].get<std::string>());
    if (text.empty()) return bad("Type something to capture.");
    if (!text::valid_text(text)) return bad("text must be plain text.");
    // Counts characters, not bytes: 1000 Japanese characters pass although they take about 3000
    // bytes.
    if (text::utf8_length(text) > kMaxTextChars) {
      return bad("text must be at most 1000 characters.");
    }
  } else {
    const json& img = b["image"];
    if (!img.is_object() || !img.contains("data") || !img["data"].is_string()) {
      return bad("image must be an object with mediaType and Base64 data.");
    }
    if (img.contains("mediaType") &&
        (!img["mediaType"].is_string() ||
         img["mediaType"].get<std::string>().rfind("image/", 0) != 0)) {
      return bad("image.mediaType must be an image type such as image/jpeg.");
    }
    const auto& data = img["data"].get_ref<const std::string&>();
    // Checked on the encoded size first, so a huge body is never decoded.
    if (data.size() / 4 * 3 > knobs.max_image_bytes + 2) {
      return http::Response::error(413, "image_too_large");
    }
    auto decoded = base64_decode(data);
    if (!decoded || decoded->empty()) return bad("image.data must be Base64 without a prefix.");
    if (decoded->size() > knobs.max_image_bytes) {
      return http::Response::error(413, "image_too_large");
    }
    // Comes after the shape and size checks, so a malformed or oversized image gets 400 or 413
    // even when vision is off.
    if (effective_vision(knobs) == "off") return http::Response::error(501, "vision_unavailable");
    // Also applies in canned mode, so an image the reader refuses fails there too.
    if (auto s = ImageReader::check(*decoded); !s.ok()) {
      return http::Response::error(s.error().status, s.error().error);
    }
    image = std::move(*decoded);
  }

  Capture cap;
  cap.user = c.user;
  cap.ctx.tz = b["tz"].get<std::string>();
  cap.ctx.lang = lang;
  // Taken once, so the allowance and relative words such as "tomorrow" rest on the same day, even
  // if an image is read after midnight.
  Local now = local_now(deps.clock, cap.ctx.tz);
  cap.ctx.today = now.today;
  cap.ctx.now_minutes = now.minutes;
  cap.quota = knobs.quickadd_quota_per_day;
  cap.fallback = knobs.quickadd_fallback;
  // Refused before any work when the allowance is gone; counted only once a
  // draft comes of it.
  if (!quota_left(db, c.user, now.today, cap.quota)) return quota_spent();
  cap.ctx.default_minutes = default_minutes(db, c.user);
  cap.ctx.contacts = contacts_of(db, c.user);

  if (has_text) {
    // Text is handled on this thread, so the hold runs here; for an image it travels with the job.
    // It may be unset.
    if (c.hold) c.hold();
    return draft_from(db, cap, text);
  }

  cap.canned = effective_vision(knobs) == "canned";
  if (cap.canned) image.clear();  // nothing to read
  // Shared by the job and the placeholder reply, which is how the result reaches a request whose
  // handler has already returned.
  auto later = std::make_shared<http::Later>();
  OcrPool::Job job;
  job.user = c.user;
  job.image = std::move(image);
  job.hold = c.hold;
  job.later = later;
  // Runs after this call has returned, so it owns copies of the guard and the capture. `db` is
  // held by reference and must outlive the pool's jobs. `cap` is moved from here on and must not
  // be read below.
  job.finish = [&db, guard = deps.guard, cap = std::move(cap)](Result<std::vector<OcrLine>> read) {
    return guard([&] { return from_image(db, cap, std::move(read)); });
  };
  // A job that is not queued is answered at once, and no use is counted.
  if (auto admitted = deps.pool.submit(std::move(job)); admitted != OcrPool::Admission::kQueued) {
    return refused(admitted);
  }
  // Not the final answer: the draft or the error comes through `later`.
  http::Response placeholder = http::Response::json(202, json::object());
  placeholder.later = std::move(later);
  return placeholder;
}

}  // namespace

std::string effective_vision(const Knobs& knobs) {
  if (!knobs.vision.empty()) return knobs.vision;
  return ImageReader::available() ? "ocr" : "off";
}

// Each value is written as soon as it passes, so an error can leave `next` partly changed. Callers
// should pass a copy and keep it only when nothing is returned. Absent keys leave their knob
// alone.
std::optional<std::string> apply_knobs(const json& body, Knobs& next) {
  if (body.contains("vision")) {
    const auto& v = body["vision"];
    if (!v.is_string() || (v != "off" && v != "canned" && v != "ocr")) {
      return "vision must be \"off\", \"canned\" or \"ocr\".";
    }
    // Refused here so that OCR cannot be switched on where no engine exists.
    if (v == "ocr" && !ImageReader::available()) return "This build has no OCR engine.";
    next.vision = v.get<std::string>();
  }
  if (body.contains("quickaddQuotaPerDay")) {
    const auto& v = body["quickaddQuotaPerDay"];
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 100000) {
      return "quickaddQuotaPerDay must be a whole number from 0 to 100000.";
    }
    next.quickadd_quota_per_day = v.get<int>();
  }
  if (body.contains("maxImageBytes")) {
    const auto& v = body["maxImageBytes"];
    // Base64 grows three bytes to four, so a 12 MiB body holds at most 9437184 image bytes. Taking
    // off 4096 leaves room for the JSON around them: 9433088.
    constexpr std::int64_t kMost = static_cast<std::int64_t>(kBodyLimit) / 4 * 3 - 4096;
    if (!v.is_number_integer() || v.get<std::int64_t>() < 1 || v.get<std::int64_t>() > kMost) {
      return "maxImageBytes must be a whole number from 1 to " + std::to_string(kMost) + ".";
    }
    next.max_image_bytes = v.get<std::size_t>();
  }
  if (body.contains("quickaddFallback")) {
    if (!body["quickaddFallback"].is_boolean()) return "quickaddFallback must be true or false.";
    next.quickadd_fallback = body["quickaddFallback"].get<bool>();
  }
  return std::nullopt;
}

void describe_knobs(const Knobs& knobs, json& out) {
  // Reports the mode in effect, so an unset knob shows as "ocr" or "off" rather than empty.
  out["vision"] = effective_vision(knobs);
  out["quickaddQuotaPerDay"] = knobs.quickadd_quota_per_day;
  out["maxImageBytes"] = knobs.max_image_bytes;
  out["quickaddFallback"] = knobs.quickadd_fallback;
}

const char* schema_v1() {
  // The primary key is what the `ON CONFLICT` clause in `spend_quota` relies on; without it the
  // upsert fails.
  return R"sql(
CREATE TABLE quickadd_usage (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  day TEXT NOT NULL,
  count INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, day)
);
)sql";
}

void add_routes(http::Router& router, Deps deps) {
  http::Route route{"POST",
                    "/api/quickadd",
                    [deps](http::Call& c) { return quick_add(c, deps); },
                    http::Body::kJson,
                    http::Notice::kNone,
                    http::Runs::kBesideReads};
  // Goes with `quick_add` running `c.hold` itself for text and handing it to the pool for an
  // image.
  route.holds_own_work = true;
  router.add(std::move(route));
}

}  // namespace ferrowin::cloud::capture
