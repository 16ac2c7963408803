#include "places/schema.hpp"

namespace ferrowin::cloud::places {

const std::string& schema_v1() {
  static const std::string sql = R"sql(
CREATE TABLE places (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  address TEXT NOT NULL,
  lat REAL NOT NULL,
  lng REAL NOT NULL,
  rank INTEGER NOT NULL,
  city INTEGER NOT NULL DEFAULT 0,
  aliases TEXT NOT NULL DEFAULT ''
);
CREATE TABLE place_lookups (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  session TEXT,
  bias TEXT,
  query TEXT NOT NULL,
  at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX place_lookups_user ON place_lookups(user_id, id);
)sql";
  return sql;
}

}  // namespace ferrowin::cloud::places
