/*
 * Supplies the SQL that creates the places table, as one string built on first use and returned by
 * reference afterwards.
 */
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
)sql";
  return sql;
}

}  // namespace ferrowin::cloud::places
