#pragma once
// Versioned schema changes, applied in order at start-up. Each runs in its own
// transaction and is recorded in `schema_version`, so a crash mid-way leaves the
// database at the last complete version.
#include <string>
#include <vector>

#include "store/sqlite.hpp"

namespace ferrowin::cloud::store {

struct Migration {
  int version;
  std::string name;
  std::string sql;
  // The same change for PostgreSQL where it cannot be carried over from `sql`
  // (see pg::schema_for_postgres); empty otherwise.
  std::string postgres_sql = {};
};

// Applies every migration newer than the recorded version. Returns the version
// reached. Throws SqliteError on a failing migration (leaving earlier ones applied)
// or std::runtime_error when the database is newer than this build.
int migrate(Database& db, const std::vector<Migration>& migrations);
int schema_version(Database& db);

}  // namespace ferrowin::cloud::store
