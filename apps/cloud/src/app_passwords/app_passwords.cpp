/*
 * Issues, lists, revokes and checks the passwords other programs send with HTTP Basic. create()
 * draws sixteen random letters, stores the SHA-256 of the letters alone and returns the clear form
 * once. At sign-in basic_login() takes the header apart, and verify() reduces the typed password
 * to the same letters, finds the row by hash and then requires the user name to match one of the
 * owner's account addresses. FailureLimiter counts in memory behind its own mutex; verify() does
 * not consult it, so asking blocked_for() and reporting the outcome is up to the caller.
 */
#include "app_passwords/app_passwords.hpp"

#include <sodium.h>

#include <array>
#include <cctype>

#include "core/crypto.hpp"
#include "core/text.hpp"

namespace ferrowin::cloud::app_passwords {
namespace {

using nlohmann::json;
using store::Statement;

constexpr std::size_t kLetters = 16;
// Last use is shown to the minute; writing it more often would turn every read
// of a syncing phone into a write.
constexpr std::int64_t kStampEveryMs = 60 * 1000;

// Sixteen letters from a 26-letter alphabet: about 75 random bits, enough for a
// secret that is only ever compared by its hash and guessed against a limiter.
std::string new_password() {
  std::string out;
  for (std::size_t i = 0; i < kLetters; ++i) {
    // Dashes go in before letters 4, 8 and 12, giving nineteen characters in the form
    // abcd-efgh-ijkl-mnop. randombytes_uniform avoids the bias that a plain remainder of 26 would
    // bring.
    if (i > 0 && i % 4 == 0) out.push_back('-');
    out.push_back(static_cast<char>('a' + randombytes_uniform(26)));
  }
  return out;
}

// The letters alone, lower-cased; nothing when anything else was typed.
std::optional<std::string> normalise(std::string_view typed) {
  std::string out;
  for (char c : typed) {
    if (c == '-' || c == ' ') continue;
    // std::isalpha is undefined for negative char values, hence the cast; the 0x80 test keeps out
    // letters a locale may add beyond ASCII.
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalpha(u) || u >= 0x80) return std::nullopt;
    out.push_back(static_cast<char>(std::tolower(u)));
  }
  if (out.size() != kLetters) return std::nullopt;
  return out;
}

std::optional<std::string> base64_decode(std::string_view in) {
  std::string out(in.size(), '\0');
  std::size_t len = 0;
  // Decoded data is shorter than its base64 text, so in.size() bytes are enough: "YWI6Yw==" has 8
  // characters and gives the 4 bytes "ab:c". With no ignore list and no end pointer, blanks or
  // trailing text make the call fail.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), in.data(),
                        in.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

}  // namespace

const std::string& schema_v30() {
  static const std::string sql = R"sql(
CREATE TABLE app_passwords (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  secret_hash TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL,
  last_used_at INTEGER
);
CREATE INDEX app_passwords_user ON app_passwords(user_id);
)sql";
  return sql;
}

Result<json> create(store::Database& db, std::string_view user_id, const json& body,
                    std::int64_t now_ms) {
  if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) {
    return bad_request("A name is needed, so the password can be told apart later.");
  }
  const std::string name = text::trim(body["name"].get<std::string>());
  if (name.empty()) {
    return bad_request("A name is needed, so the password can be told apart later.");
  }
  if (name.size() > kNameLimit || !text::valid_utf8(name)) {
    return bad_request("The name must be at most 60 characters of text.");
  }
  Statement count(db, "SELECT COUNT(*) FROM app_passwords WHERE user_id = ?1");
  count.bind(1, user_id);
  if (count.step() && count.int64(0) >= static_cast<std::int64_t>(kPerUserLimit)) {
    return ApiError{409, "There are 50 app passwords already; revoke one first."};
  }
  const std::string password = new_password();
  const std::string id = crypto::new_id("apw_");
  // The hash covers the letters without dashes, just as verify() computes it, so both spellings
  // match. normalise() cannot come back empty for a password from new_password().
  Statement(db,
            "INSERT INTO app_passwords (id, user_id, name, secret_hash, created_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind(1, id)
      .bind(2, user_id)
      .bind(3, name)
      .bind(4, crypto::sha256_hex(*normalise(password)))
      .bind(5, now_ms)
      .run();
  return json{{"id", id}, {"name", name}, {"password", password}, {"createdAt", now_ms}};
}

json list(store::Database& db, std::string_view user_id) {
  Statement q(db,
              "SELECT id, name, created_at, last_used_at FROM app_passwords WHERE user_id = ?1 "
              "ORDER BY created_at DESC, id");
  q.bind(1, user_id);
  json out = json::array();
  while (q.step()) {
    out.push_back({{"id", q.text(0)},
                   {"name", q.text(1)},
                   {"createdAt", q.int64(2)},
                   {"lastUsedAt", q.is_null(3) ? json(nullptr) : json(q.int64(3))}});
  }
  return json{{"appPasswords", std::move(out)}};
}

Status revoke(store::Database& db, std::string_view user_id, std::string_view id) {
  // With the owner in the condition, another user's id deletes nothing and gets the same not_found
  // as an unknown one. changes() reports on the latest write, so no other may come between.
  Statement(db, "DELETE FROM app_passwords WHERE id = ?1 AND user_id = ?2")
      .bind(1, id)
      .bind(2, user_id)
      .run();
  if (db.changes() == 0) return not_found();
  return ok();
}

std::optional<std::string> verify(store::Database& db, const BasicLogin& login,
                                  std::int64_t now_ms) {
  auto letters = normalise(login.password);
  if (!letters) return std::nullopt;
  const std::string name = text::ascii_lower(text::trim(login.user));
  if (name.empty()) return std::nullopt;
  const std::string hash = crypto::sha256_hex(*letters);
  Statement q(db, "SELECT user_id, last_used_at FROM app_passwords WHERE secret_hash = ?1");
  q.bind(1, hash);
  if (!q.step()) return std::nullopt;
  std::string user = q.text(0);
  // True on first use or when the stamp is at least a minute old: 59,999 ms since the last one
  // writes nothing, 60,000 does.
  const bool stale = q.is_null(1) || now_ms - q.int64(1) >= kStampEveryMs;

  // Compared here rather than in SQL, so both stores fold case the same way.
  Statement emails(db, "SELECT email FROM accounts WHERE user_id = ?1");
  emails.bind(1, user);
  bool owner = false;
  while (emails.step()) {
    if (text::ascii_lower(text::trim(emails.text(0))) == name) owner = true;
  }
  // Decided before the stamp, so a right password with a wrong address leaves last_used_at alone.
  if (!owner) return std::nullopt;

  if (stale) {
    Statement(db, "UPDATE app_passwords SET last_used_at = ?1 WHERE secret_hash = ?2")
        .bind(1, now_ms)
        .bind(2, hash)
        .run();
  }
  return user;
}

std::optional<BasicLogin> basic_login(std::string_view authorization) {
  const std::string h = text::trim(authorization);
  // The trim has already cut a bare "Basic " to five characters, so the size test refuses it.
  if (h.size() < 6 || text::ascii_lower(h.substr(0, 6)) != "basic ") return std::nullopt;
  auto decoded = base64_decode(text::trim(h.substr(6)));
  if (!decoded) return std::nullopt;
  // The user name cannot hold a colon; the password can.
  auto colon = decoded->find(':');
  if (colon == std::string::npos) return std::nullopt;
  // Splits at the first colon: "ab:c:d" is user "ab" with password "c:d".
  return BasicLogin{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

std::int64_t FailureLimiter::blocked_for(const std::string& address, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(address);
  if (it == entries_.end()) return 0;
  const std::int64_t ends = it->second.since + kWindowMs;
  if (now_ms >= ends) {
    entries_.erase(it);
    return 0;
  }
  // The window is fixed by its first failure. With ten failures since 0, a call at 240,000 ms gets
  // 360,000, the rest of the ten minutes; with nine it gets 0.
  return it->second.count >= kFailures ? ends - now_ms : 0;
}

void FailureLimiter::failed(const std::string& address, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  // Stale windows of other addresses go as new failures come in, so a stream of
  // addresses cannot grow the table without bound.
  for (auto it = entries_.begin(); it != entries_.end();) {
    it = now_ms >= it->second.since + kWindowMs ? entries_.erase(it) : std::next(it);
  }
  auto& e = entries_[address];
  // The sweep above also removed this address's own expired entry, so a zero count means a new
  // window. Later failures leave `since` where it is.
  if (e.count == 0) e.since = now_ms;
  ++e.count;
}

void FailureLimiter::succeeded(const std::string& address) {
  std::lock_guard lock(mutex_);
  entries_.erase(address);
}

}  // namespace ferrowin::cloud::app_passwords
