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

// Creates a session for `user_id` (inside the caller's transaction, if any) and
// returns the clear token.
std::string create_session(store::Database& db, std::string_view user_id, std::int64_t now_ms);
// The live session a token belongs to; nothing for unknown or revoked tokens.
std::optional<Session> find_session(store::Database& db, std::string_view token);
// Revokes by hash; true when a live session was revoked.
bool revoke_session(store::Database& db, std::string_view token_hash, std::int64_t now_ms);

}  // namespace ferrowin::cloud::auth
