#pragma once
// Session tokens: 256 random bits handed to the client once; the database keeps
// only their SHA-256, so a copy of it grants nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/sqlite.hpp"

namespace ferrowin::cloud::auth {

struct Session {
  std::string user_id;
  std::string token_hash;
};

// How long a session lives after its last use (sliding renewal).
inline constexpr std::int64_t kDefaultSessionLifetimeMs = 90LL * 24 * 60 * 60 * 1000;

// Creates a session for `user_id` (inside the caller's transaction, if any) and
// returns the clear token.
std::string create_session(store::Database& db, std::string_view user_id, std::int64_t now_ms);
// The live session a token belongs to; nothing for unknown, revoked or expired
// tokens. Use renews the session's lifetime.
std::optional<Session> find_session(store::Database& db, std::string_view token,
                                    std::int64_t now_ms, std::int64_t lifetime_ms);
// Deletes sessions that expired or were revoked more than a lifetime ago.
void sweep_sessions(store::Database& db, std::int64_t now_ms, std::int64_t lifetime_ms);
// Revokes by hash; true when a live session was revoked.
bool revoke_session(store::Database& db, std::string_view token_hash, std::int64_t now_ms);

}  // namespace ferrowin::cloud::auth
