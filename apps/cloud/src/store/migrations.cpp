/*
 * Brings a database up to the newest version in the given list. migrate holds a lock for the whole
 * run, reads the recorded version, then applies each newer entry in a transaction that also writes
 * its schema_version row.
 */
#include "store/migrations.hpp"

#include <stdexcept>

#include "store/postgres.hpp"

namespace ferrowin::cloud::store {

// Creates its table when absent, so even a mere query may write to the database.
int schema_version(Database& db) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS schema_version ("
      " version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at TEXT NOT NULL)");
  // An empty table gives 0, below any version migrate accepts.
  Statement q(db, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
  q.step();
  return static_cast<int>(q.int64(0));
}

namespace {

// Instances starting together against one PostgreSQL database migrate it one at
// a time; the later ones find it done.
class MigrationLock {
 public:
  // The lock belongs to the server session, so it outlasts the separate transactions of the run.
  explicit MigrationLock(Database& db) : db_(db) {
    if (db_.is_postgres()) db_.exec("SELECT pg_advisory_lock(7063013467)");
  }
  // An exception leaving a destructor during unwinding would end the process.
  ~MigrationLock() {
    try {
      if (db_.is_postgres()) db_.exec("SELECT pg_advisory_unlock(7063013467)");
    } catch (const SqliteError&) {
      // The lock ends with the connection anyway.
    }
  }
  MigrationLock(const MigrationLock&) = delete;
  MigrationLock& operator=(const MigrationLock&) = delete;

 private:
  Database& db_;
};

}  // namespace

int migrate(Database& db, const std::vector<Migration>& migrations) {
  MigrationLock lock(db);
  // Read only once the lock is held; a version read earlier could be stale by then.
  int current = schema_version(db);
  int latest = 0;
  for (const auto& m : migrations) latest = std::max(latest, m.version);
  if (current > latest) {
    throw std::runtime_error("database schema version " + std::to_string(current) +
                             " is newer than this build supports (" + std::to_string(latest) + ")");
  }
  int last = 0;
  for (const auto& m : migrations) {
    // Checked before the skip, so entries already applied are held to the order too: 1, 3, 5
    // passes, 3, 3 throws.
    if (m.version <= last) throw std::logic_error("migrations out of order");
    last = m.version;
    if (m.version <= current) continue;
    // If anything below throws, the destructor rolls back this entry alone.
    Transaction tx(db);
    try {
      if (!db.is_postgres()) {
        db.exec(m.sql);
      } else {
        db.exec(m.postgres_sql.empty() ? pg::schema_for_postgres(m.sql) : m.postgres_sql);
      }
    } catch (const SqliteError& e) {
      throw SqliteError("migration " + std::to_string(m.version) + " (" + m.name +
                        ") failed: " + e.what());
    }
    Statement rec(
        db, db.is_postgres()
                ? "INSERT INTO schema_version (version, name, applied_at) VALUES "
                  "(?, ?, to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'))"
                : "INSERT INTO schema_version (version, name, applied_at) "
                  "VALUES (?, ?, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))");
    rec.bind(1, m.version).bind(2, m.name).run();
    tx.commit();
    current = m.version;
  }
  return current;
}

}  // namespace ferrowin::cloud::store
