#pragma once

// The accounts and calendars the event queries join, as the core module creates
// them; each test adds its own rows.
namespace ferrowin::cloud::events::test {

inline constexpr const char* kCoreTables = R"sql(
CREATE TABLE users (id TEXT PRIMARY KEY, created_at TEXT NOT NULL);
CREATE TABLE accounts (id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id),
  email TEXT NOT NULL, display_name TEXT NOT NULL DEFAULT '', is_primary INTEGER NOT NULL,
  needs_reauth INTEGER NOT NULL DEFAULT 0, last_synced_at INTEGER, grants TEXT NOT NULL DEFAULT '',
  added_at TEXT NOT NULL DEFAULT '');
CREATE TABLE calendars (id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id),
  summary TEXT NOT NULL, color TEXT NOT NULL, access_role TEXT NOT NULL,
  is_primary INTEGER NOT NULL DEFAULT 0, hidden INTEGER NOT NULL DEFAULT 0,
  informational INTEGER NOT NULL DEFAULT 0, user_summary TEXT, user_color TEXT);
CREATE TABLE contacts (user_id TEXT NOT NULL, email TEXT NOT NULL, name TEXT NOT NULL DEFAULT '',
  source TEXT NOT NULL DEFAULT 'seed', last_used INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, email));
)sql";

}  // namespace ferrowin::cloud::events::test
