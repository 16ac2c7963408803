#pragma once
// Passwords for other apps: what a phone or another calendar program signs in
// with over HTTP Basic on the DAV tree and the export address. Each is shown
// once as four groups of four letters; the database keeps only its SHA-256.
// Ferrowin's own session tokens never work where these do, and these work
// nowhere else.
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "http/message.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::app_passwords {

inline constexpr std::size_t kNameLimit = 60;
inline constexpr std::size_t kPerUserLimit = 50;

// Migration rows for the table.
const std::string& schema_v30();

// {id, name, password, createdAt}: the clear password only ever in this answer.
Result<nlohmann::json> create(store::Database& db, std::string_view user_id,
                              const nlohmann::json& body, std::int64_t now_ms);
// {appPasswords: [{id, name, createdAt, lastUsedAt}]}, newest first.
nlohmann::json list(store::Database& db, std::string_view user_id);
Status revoke(store::Database& db, std::string_view user_id, std::string_view id);

// What an "Authorization: Basic" header carries: the user name as typed and the
// password.
struct BasicLogin {
  std::string user;
  std::string password;
};

// The user a typed login belongs to: the password's owner, and only when the
// user name is the e-mail address of one of that user's connected accounts
// (trimmed, in any case), so a login never passes on the password alone.
// Letters of the password are taken in either case and with or without the
// dashes and blanks between groups.
std::optional<std::string> verify(store::Database& db, const BasicLogin& login,
                                  std::int64_t now_ms);

// The login of an "Authorization: Basic" header; nothing for any other scheme
// or a malformed value.
std::optional<BasicLogin> basic_login(std::string_view authorization);

// Wrong passwords per client address: after kFailures within kWindowMs the
// address is refused until the window that began with its first failure ends.
class FailureLimiter {
 public:
  static constexpr int kFailures = 10;
  static constexpr std::int64_t kWindowMs = 10LL * 60 * 1000;
  // Milliseconds until the address may try again; 0 when it may now.
  std::int64_t blocked_for(const std::string& address, std::int64_t now_ms);
  void failed(const std::string& address, std::int64_t now_ms);
  void succeeded(const std::string& address);

 private:
  struct Entry {
    std::int64_t since = 0;
    int count = 0;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace ferrowin::cloud::app_passwords
