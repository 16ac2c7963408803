#pragma once
// Users, their Google accounts with calendars, and task-service connections: the
// data behind the profile and the account, calendar and connection changes.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/knobs.hpp"
#include "core/result.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::accounts {

struct CalendarSpec {
  std::string summary;
  std::string access_role = "owner";
  bool is_primary = false;
  bool hidden = false;
  bool informational = false;
  std::string color;  // empty: picked from the palette
};

struct AccountRow {
  std::string id;
  std::string user_id;
  std::string email;
  bool is_primary = false;
};

// All of these expect the caller's transaction.
std::string create_user(store::Database& db, std::int64_t now_ms);
// Adds an account with its primary calendar (named after the e-mail) to `user_id`.
std::string add_account(store::Database& db, std::string_view user_id, std::string_view email,
                        std::string_view display_name, bool primary, std::string_view grants,
                        std::int64_t now_ms);
std::string add_calendar(store::Database& db, std::string_view account_id,
                         const CalendarSpec& spec);
std::optional<AccountRow> account_by_email(store::Database& db, std::string_view email);
std::optional<AccountRow> account_by_id(store::Database& db, std::string_view id);
int account_count(store::Database& db, std::string_view user_id);
void remember_identity(store::Database& db, std::string_view email, std::string_view name);
std::vector<std::pair<std::string, std::string>> identities(store::Database& db);
// Marks the account re-authorised and records its grants; with `tasks`, creates or
// upgrades its Google Tasks connection: writable, or read-only with `tasks_read_only`.
void reconnect_account(store::Database& db, std::string_view account_id, std::string_view grants,
                       bool tasks, bool tasks_read_only = false);
// Moves an account (and everything hanging off it) to another user; promotes a
// remaining account of the giver when it took the primary flag along.
void move_account(store::Database& db, std::string_view account_id, std::string_view to_user);

nlohmann::json profile(store::Database& db, std::string_view user_id, const Knobs& knobs);

// Route handlers: each runs its own transaction.
Status patch_account(store::Database& db, std::string_view user_id, std::string_view id,
                     const nlohmann::json& body);
Status disconnect_account(store::Database& db, std::string_view user_id, std::string_view id);
Status patch_calendar(store::Database& db, std::string_view user_id, std::string_view id,
                      const nlohmann::json& body);
Status disconnect_connection(store::Database& db, std::string_view user_id, std::string_view id);
nlohmann::json search_contacts(store::Database& db, std::string_view user_id, std::string_view q);
// Stamps every healthy account as synced now (strictly later than before).
void mark_synced(store::Database& db, std::string_view user_id, std::int64_t now_ms);

bool table_exists(store::Database& db, std::string_view name);

}  // namespace ferrowin::cloud::accounts
