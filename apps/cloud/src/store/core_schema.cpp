/*
 * Assembles the ordered list of schema changes that brings a database, SQLite or PostgreSQL, up to
 * what this build needs. The base tables and the session lifetime step are written out here as
 * SQL; other steps take their text from the feature modules, and the compile-time flags decide
 * which of those are included. Nothing is executed here: the list is handed to `migrate`, which
 * applies the entries newer than the recorded version. An entry's number therefore has to stay
 * fixed and the list ascending, while gaps are harmless.
 */
#include "store/core_schema.hpp"

#include "app_passwords/app_passwords.hpp"
#include "capture/routes.hpp"
#include "journal/schema.hpp"

#if FERROWIN_WITH_EVENTS
#include "dav/schema.hpp"
#include "events/event_trash.hpp"
#include "events/schema.hpp"
#include "search/schema.hpp"
#endif
#if FERROWIN_WITH_EXCHANGE
#include "exchange/schema.hpp"
#endif
#if FERROWIN_WITH_PLACES
#include "places/schema.hpp"
#endif
#include "tasks/schema.hpp"

namespace ferrowin::cloud::store {

// Secrets (session tokens, sign-in states and codes, link tokens, move offers) are
// keyed by their SHA-256 hash; the clear value only ever exists on the client.
// Times are epoch milliseconds.
std::string core_schema_v1() {
  return R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  created_at INTEGER NOT NULL
);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  revoked_at INTEGER
);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE auth_states (
  state_hash TEXT PRIMARY KEY,
  provider TEXT NOT NULL,
  client TEXT NOT NULL,
  scheme TEXT NOT NULL,
  link_user_id TEXT REFERENCES users(id) ON DELETE CASCADE,
  link_via TEXT NOT NULL DEFAULT '',
  tasks INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE auth_codes (
  code_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  link_user_id TEXT,
  created INTEGER NOT NULL DEFAULT 0,
  people INTEGER NOT NULL DEFAULT 0,
  conflict INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  used_at INTEGER
);
CREATE TABLE link_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE TABLE move_offers (
  token_hash TEXT PRIMARY KEY,
  account_id TEXT NOT NULL,
  from_user_id TEXT NOT NULL,
  to_user_id TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE TABLE identities (
  email TEXT PRIMARY KEY,
  display_name TEXT NOT NULL DEFAULT ''
);
CREATE TABLE accounts (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  email TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL DEFAULT '',
  is_primary INTEGER NOT NULL DEFAULT 0,
  needs_reauth INTEGER NOT NULL DEFAULT 0,
  last_synced_at INTEGER,
  grants TEXT NOT NULL DEFAULT '',
  added_at INTEGER NOT NULL
);
CREATE INDEX accounts_user ON accounts(user_id);
CREATE TABLE calendars (
  id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  summary TEXT NOT NULL,
  color TEXT NOT NULL,
  access_role TEXT NOT NULL,
  is_primary INTEGER NOT NULL DEFAULT 0,
  hidden INTEGER NOT NULL DEFAULT 0,
  informational INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX calendars_account ON calendars(account_id);
CREATE TABLE contacts (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  email TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  source TEXT NOT NULL DEFAULT 'seed',
  last_used INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, email)
);
CREATE TABLE settings (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  json TEXT NOT NULL
);
CREATE TABLE task_connections (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  provider TEXT NOT NULL,
  account_id TEXT,
  display_name TEXT NOT NULL DEFAULT '',
  needs_reauth INTEGER NOT NULL DEFAULT 0,
  needs_write_scope INTEGER NOT NULL DEFAULT 0,
  last_synced_at INTEGER,
  first_sync_due_at INTEGER
);
CREATE INDEX task_connections_user ON task_connections(user_id);
)sql";
}

// Sessions expire a lifetime after their last use; those that exist already
// start their lifetime at the upgrade.
std::string core_schema_v3() {
  // The column stays nullable because SQLite cannot add a NOT NULL column without a default; the
  // UPDATE then fills the existing rows. `strftime('%s')` yields seconds as text, hence the cast
  // before scaling: '1700000000' becomes 1700000000000.
  return R"sql(
ALTER TABLE sessions ADD COLUMN last_used_at INTEGER;
UPDATE sessions SET last_used_at = CAST(strftime('%s', 'now') AS INTEGER) * 1000;
)sql";
}

std::vector<Migration> all_migrations() {
  // With `postgres_sql` left empty, as here, the PostgreSQL text is derived from the SQLite one.
  std::vector<Migration> list{{1, "core", core_schema_v1()}};
#if FERROWIN_WITH_EVENTS
  list.push_back({2, "events", events::schema_v1()});
#endif
  // PostgreSQL has no `strftime`, so this step brings its own text. BIGINT is needed there because
  // epoch milliseconds exceed a 32-bit INTEGER, which ends at 2147483647.
  list.push_back({3, "session-lifetime", core_schema_v3(),
                  "ALTER TABLE sessions ADD COLUMN last_used_at BIGINT;\n"
                  "UPDATE sessions SET last_used_at = "
                  "CAST(EXTRACT(EPOCH FROM now()) AS BIGINT) * 1000;\n"});
#if FERROWIN_WITH_PLACES
  list.push_back({5, "places", places::schema_v1()});
#endif
  list.push_back({6, "tasks", tasks::schema_v1()});
  list.push_back({7, "journal", journal::schema_v1()});
  list.push_back({8, "quickadd-usage", capture::schema_v1()});
#if FERROWIN_WITH_EVENTS
  // PostgreSQL caps an index entry at a third of a page, which a long
  // description would exceed; it reads rows in place well enough.
  list.push_back({9, "events-window-index", events::schema_v9(), "SELECT 1;"});
#endif
  // PostgreSQL changes the key in place (SQLite has to copy the table).
  list.push_back({10, "reviews-per-language", journal::schema_v10(),
                  "ALTER TABLE reviews DROP CONSTRAINT reviews_pkey;\n"
                  "ALTER TABLE reviews ADD PRIMARY KEY (user_id, week, lang);\n"});
#if FERROWIN_WITH_EXCHANGE
  // Three separate entries, each with its own transaction: if 22 fails, 20 and 21 stay applied and
  // the next start resumes at 22.
  list.push_back({20, "ical-exchange", exchange::schema_v20()});
  list.push_back({21, "calendar-subscriptions", exchange::schema_v21()});
  list.push_back({22, "subscription-zone", exchange::schema_v22()});
#endif
  list.push_back({30, "app-passwords", app_passwords::schema_v30()});
#if FERROWIN_WITH_EVENTS
  list.push_back({31, "dav-changes", dav::schema_v31(), dav::schema_v31_postgres()});
#endif
  // A calendar's default reminders for timed and for all-day events (JSON text;
  // none means no reminders).
  list.push_back({40, "calendar-reminders",
                  "ALTER TABLE calendars ADD COLUMN default_reminders TEXT;\n"
                  "ALTER TABLE calendars ADD COLUMN default_all_day_reminders TEXT;\n"});
#if FERROWIN_WITH_EVENTS
  list.push_back({41, "event-reminders", events::schema_v41()});
#endif
  // Both columns are nullable without a default, so existing calendars read NULL here, and
  // `summary` and `color` keep their values beside them.
  list.push_back({60, "calendar-own-name-and-colour",
                  "ALTER TABLE calendars ADD COLUMN user_summary TEXT;\n"
                  "ALTER TABLE calendars ADD COLUMN user_color TEXT;\n"});
#if FERROWIN_WITH_EVENTS
  list.push_back({61, "event-search", search::schema_sqlite(), search::schema_postgres()});
  list.push_back({62, "event-trash", events::trash_schema()});
#endif
  // Without the events flag the list ends at 60, otherwise at 62. A new entry needs a number above
  // 62, since a database that already recorded a higher version would skip it.
  return list;
}

}  // namespace ferrowin::cloud::store
