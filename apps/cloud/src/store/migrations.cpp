#include "store/migrations.hpp"

#include <stdexcept>

namespace ferrowin::cloud::store {

int schema_version(Database& db) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS schema_version ("
      " version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at TEXT NOT NULL)");
  Statement q(db, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
  q.step();
  return static_cast<int>(q.int64(0));
}

int migrate(Database& db, const std::vector<Migration>& migrations) {
  int current = schema_version(db);
  int latest = 0;
  for (const auto& m : migrations) latest = std::max(latest, m.version);
  if (current > latest) {
    throw std::runtime_error("database schema version " + std::to_string(current) +
                             " is newer than this build supports (" + std::to_string(latest) + ")");
  }
  int last = 0;
  for (const auto& m : migrations) {
    if (m.version <= last) throw std::logic_error("migrations out of order");
    last = m.version;
    if (m.version <= current) continue;
    Transaction tx(db);
    try {
      db.exec(m.sql);
    } catch (const SqliteError& e) {
      throw SqliteError("migration " + std::to_string(m.version) + " (" + m.name +
                        ") failed: " + e.what());
    }
    Statement rec(db,
                  "INSERT INTO schema_version (version, name, applied_at) "
                  "VALUES (?, ?, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))");
    rec.bind(1, m.version).bind(2, m.name).run();
    tx.commit();
    current = m.version;
  }
  return current;
}

}  // namespace ferrowin::cloud::store
