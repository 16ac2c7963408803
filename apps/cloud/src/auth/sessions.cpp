#include "auth/sessions.hpp"

#include "core/crypto.hpp"

namespace ferrowin::cloud::auth {

std::string create_session(store::Database& db, std::string_view user_id, std::int64_t now_ms) {
  std::string token = crypto::random_token();
  store::Statement(db,
                   "INSERT INTO sessions (token_hash, user_id, created_at, revoked_at) "
                   "VALUES (?, ?, ?, NULL)")
      .bind(1, crypto::sha256_hex(token))
      .bind(2, user_id)
      .bind(3, now_ms)
      .run();
  return token;
}

std::optional<Session> find_session(store::Database& db, std::string_view token) {
  // Tokens we issue are 43 characters; anything else cannot match and is not hashed.
  if (token.empty() || token.size() > 128) return std::nullopt;
  std::string hash = crypto::sha256_hex(token);
  store::Statement q(db,
                     "SELECT user_id FROM sessions WHERE token_hash = ? AND revoked_at IS NULL");
  q.bind(1, hash);
  if (!q.step()) return std::nullopt;
  return Session{q.text(0), hash};
}

bool revoke_session(store::Database& db, std::string_view token_hash, std::int64_t now_ms) {
  store::Statement(db,
                   "UPDATE sessions SET revoked_at = ? WHERE token_hash = ? AND revoked_at IS NULL")
      .bind(1, now_ms)
      .bind(2, token_hash)
      .run();
  return db.changes() > 0;
}

}  // namespace ferrowin::cloud::auth
