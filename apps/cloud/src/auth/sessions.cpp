/*
 * Issues, looks up, renews, revokes and purges sessions, all stored under the SHA-256 of their
 * token. A session's age counts from its last recorded use, and lookup and sweep use the same
 * expiry boundary. Time and lifetime come from the caller, so the two agree only when given the
 * same lifetime.
 */
#include "auth/sessions.hpp"

#include "core/crypto.hpp"

namespace ferrowin::cloud::auth {

std::string create_session(store::Database& db, std::string_view user_id, std::int64_t now_ms) {
  std::string token = crypto::random_token();
  store::Statement(db,
                   "INSERT INTO sessions (token_hash, user_id, created_at, revoked_at, "
                   "last_used_at) VALUES (?, ?, ?, NULL, ?)")
      .bind(1, crypto::sha256_hex(token))
      .bind(2, user_id)
      .bind(3, now_ms)
      .bind(4, now_ms)
      .run();
  return token;
}

std::optional<Session> find_session(store::Database& db, std::string_view token,
                                    std::int64_t now_ms, std::int64_t lifetime_ms) {
  // Tokens we issue are 43 characters; anything else cannot match and is not hashed.
  if (token.empty() || token.size() > 128) return std::nullopt;
  std::string hash = crypto::sha256_hex(token);
  store::Statement q(db,
                     "SELECT user_id, COALESCE(last_used_at, created_at) FROM sessions "
                     "WHERE token_hash = ? AND revoked_at IS NULL");
  q.bind(1, hash);
  if (!q.step()) return std::nullopt;
  const std::int64_t last_used = q.int64(1);
  // A session idle for exactly the lifetime is already expired, matching the <= in sweep_sessions.
  if (now_ms - last_used >= lifetime_ms) return std::nullopt;
  Session session{q.text(0), hash};
  // Renewal is written at most hourly, so reads stay reads.
  constexpr std::int64_t kRenewEveryMs = 60LL * 60 * 1000;
  // A use 59 minutes after the recorded one writes nothing; at 60 minutes the row moves to now.
  // The recorded time can therefore trail the real last use by just under an hour.
  if (now_ms - last_used >= kRenewEveryMs) {
    store::Statement(db, "UPDATE sessions SET last_used_at = ? WHERE token_hash = ?")
        .bind(1, now_ms)
        .bind(2, hash)
        .run();
  }
  return session;
}

void sweep_sessions(store::Database& db, std::int64_t now_ms, std::int64_t lifetime_ms) {
  // One cutoff, ?1, serves both conditions. A NULL revoked_at makes its comparison NULL, so
  // unrevoked sessions go by age alone.
  store::Statement(db,
                   "DELETE FROM sessions WHERE COALESCE(last_used_at, created_at) <= ?1 "
                   "OR revoked_at <= ?1")
      .bind(1, now_ms - lifetime_ms)
      .run();
}

bool revoke_session(store::Database& db, std::string_view token_hash, std::int64_t now_ms) {
  // The NULL check keeps the first revocation time; a repeat changes no row and so returns false.
  store::Statement(db,
                   "UPDATE sessions SET revoked_at = ? WHERE token_hash = ? AND revoked_at IS NULL")
      .bind(1, now_ms)
      .bind(2, token_hash)
      .run();
  return db.changes() > 0;
}

}  // namespace ferrowin::cloud::auth
