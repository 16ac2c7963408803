#include "store/sqlite.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "store/postgres.hpp"

namespace ferrowin::cloud::store {
namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

std::atomic<std::uint64_t> next_serial{1};

// Enough for every text the service runs; texts beyond it are prepared each time.
constexpr std::size_t kMaxCachedTexts = 512;
// Statements kept per text: one per nesting level that is really used.
constexpr std::size_t kMaxIdlePerText = 4;
// Commits remembered with their keys: a kept answer older than these is
// recomputed, which a second or two of heavy writing reaches.
constexpr std::size_t kMaxLoggedCommits = 4096;

// The connection the calling thread used last, so the common case takes no lock.
struct LastUsed {
  std::uint64_t serial = 0;
  sqlite3* db = nullptr;
  StatementCache* statements = nullptr;
  void* connection = nullptr;  // the Database's Connection holding db
};
thread_local LastUsed last_used;

struct LastPg {
  std::uint64_t serial = 0;
  pg::Connection* conn = nullptr;
};
thread_local LastPg last_pg;

// Every process writing to one PostgreSQL database takes this lock for the
// length of its write transaction: writers take turns as they do on SQLite.
constexpr const char* kPgBeginWrite =
    "BEGIN ISOLATION LEVEL READ COMMITTED; SELECT pg_advisory_xact_lock(7063013466)";

void pragma(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw SqliteError("sql failed: " + msg);
  }
}

}  // namespace

StatementCache::~StatementCache() {
  for (auto& [sql, slot] : idle_) {
    for (sqlite3_stmt* stmt : slot) sqlite3_finalize(stmt);
  }
}

StatementCache::Slot* StatementCache::slot(std::string_view sql) {
  if (auto it = idle_.find(sql); it != idle_.end()) return &it->second;
  if (idle_.size() >= kMaxCachedTexts) return nullptr;
  return &idle_.emplace(std::string(sql), Slot{}).first->second;
}

void StatementCache::give_back(Slot& slot, sqlite3_stmt* stmt) {
  // A statement left mid-way would hold its read snapshot open.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (slot.size() < kMaxIdlePerText) {
    slot.push_back(stmt);
  } else {
    sqlite3_finalize(stmt);
  }
}

Database::Database(const std::string& where)
    : path_(where.starts_with("sqlite:") ? where.substr(7) : where),
      conninfo_(pg::is_url(where) ? where : std::string()),
      memory_(path_ == ":memory:" || path_.empty()),
      serial_(next_serial++) {
  if (is_postgres()) {
    // Fails early, with the server's own words, when it cannot be reached.
    pg().exec("SELECT 1");
    return;
  }
  first_ = std::make_unique<Connection>();
  open_connection(*first_);
  if (!memory_) {
    pragma(first_->db.get(), "PRAGMA journal_mode = WAL");
  }
  last_used = {serial_, first_->db.get(), memory_ ? nullptr : &first_->statements, first_.get()};
}

void Database::open_connection(Connection& c) const {
  // The shared in-memory connection is serialised by SQLite; file connections
  // each stay on one thread.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                    (memory_ ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw SqliteError("cannot open database " + path_ + ": " + msg);
  }
  c.db.reset(db);
  sqlite3_busy_timeout(db, 5000);
  pragma(db, "PRAGMA foreign_keys = ON");
  // FULL keeps every acknowledged commit across a power cut, not just a crash.
  if (!memory_) pragma(db, "PRAGMA synchronous = FULL");
  c.owner = this;
  c.changes.accounted = sqlite3_total_changes64(db);
  sqlite3_commit_hook(db, &Database::on_commit, &c);
  sqlite3_rollback_hook(db, &Database::on_rollback, &c);
  sqlite3_wal_hook(db, &Database::on_wal_commit, &c);
}

int Database::on_commit(void* connection) {
  auto& c = *static_cast<Connection*>(connection);
  const Database& self = *c.owner;
  self.generation_.fetch_add(1, std::memory_order_acq_rel);
  if (self.memory_) return 0;
  Changes& ch = c.changes;
  // Rows changed after the last scope closed were named by no one.
  if (ch.depth == 0 && sqlite3_total_changes64(c.db.get()) != ch.accounted) ch.unkeyed = true;
  Commit commit{0, ch.unkeyed || ch.keys.empty(), {}};
  if (!commit.everything) {
    // Kept until the commit is in place: a commit that fails here may be
    // retried, and must then name these keys again.
    commit.keys = ch.keys;
    std::sort(commit.keys.begin(), commit.keys.end());
    commit.keys.erase(std::unique(commit.keys.begin(), commit.keys.end()), commit.keys.end());
  }
  std::lock_guard lock(self.log_mutex_);
  if (ch.logged != 0) self.under_way_.erase(ch.logged);  // a retry supersedes it
  commit.serial = self.next_commit_++;
  ch.logged = commit.serial;
  self.under_way_.insert(commit.serial);
  self.log_.push_back(std::move(commit));
  if (self.log_.size() > kMaxLoggedCommits) {
    self.log_floor_ = self.log_.front().serial;
    if (self.under_way_.erase(self.log_floor_) != 0) self.lost_track_ = true;
    self.log_.pop_front();
  }
  return 0;  // go ahead with the commit
}

void Database::settle(Changes& changes) const {
  if (changes.logged != 0) {
    std::lock_guard lock(log_mutex_);
    under_way_.erase(changes.logged);
  }
  changes.logged = 0;
  changes.unkeyed = false;
  changes.keys.clear();
}

int Database::on_wal_commit(void* connection, sqlite3* db, const char* schema, int pages) {
  auto& c = *static_cast<Connection*>(connection);
  c.changes.accounted = sqlite3_total_changes64(db);
  c.owner->settle(c.changes);
  c.owner->generation_.fetch_add(1, std::memory_order_acq_rel);
  // A WAL hook replaces the automatic checkpoint; keep its usual threshold.
  if (pages >= 1000) sqlite3_wal_checkpoint(db, schema);
  return SQLITE_OK;
}

void Database::on_rollback(void* connection) {
  auto& c = *static_cast<Connection*>(connection);
  c.changes.accounted = sqlite3_total_changes64(c.db.get());
  c.owner->settle(c.changes);
}

Database::Connection& Database::connection() const {
  if (memory_) return *first_;
  std::lock_guard lock(mutex_);
  auto& slot = others_[std::this_thread::get_id()];
  if (!slot) {
    slot = std::make_unique<Connection>();
    open_connection(*slot);
  }
  return *slot;
}

pg::Connection& Database::pg() const {
  if (last_pg.serial == serial_) return *last_pg.conn;
  std::lock_guard lock(mutex_);
  auto& slot = pg_connections_[std::this_thread::get_id()];
  if (!slot) slot = std::make_unique<pg::Connection>(conninfo_);
  last_pg = {serial_, slot.get()};
  return *slot;
}

const void* Database::connection_key() const {
  if (is_postgres()) return &pg();
  return handle();
}

std::uint64_t Database::change_mark() const {
  if (is_postgres() || memory_) return generation();
  std::lock_guard lock(log_mutex_);
  // Everything before the oldest commit still under way is in place.
  return under_way_.empty() ? next_commit_ : *under_way_.begin();
}

bool Database::changed_since(std::uint64_t mark, const std::vector<std::string>& keys,
                             Span read) const {
  if (is_postgres() || memory_) return generation() != mark;
  std::lock_guard lock(log_mutex_);
  if (lost_track_ || mark <= log_floor_) return true;
  for (auto it = log_.rbegin(); it != log_.rend() && it->serial >= mark; ++it) {
    if (it->everything) return true;
    for (const Change& change : it->keys) {
      if (change.span.meets(read) && std::binary_search(keys.begin(), keys.end(), change.key)) {
        return true;
      }
    }
  }
  return false;
}

void Database::note_changed(std::string key, Span span) {
  if (is_postgres() || memory_) return;
  handle();
  Changes& ch = static_cast<Connection*>(last_used.connection)->changes;
  if (ch.depth > 0) ch.keys.push_back({std::move(key), span});
}

bool Database::has_table(std::string_view name) const {
  Statement q(*this, is_postgres()
                         ? "SELECT 1 FROM information_schema.tables WHERE "
                           "table_schema = current_schema() AND table_name = ?"
                         : "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  q.bind(1, name);
  return q.step();
}

void Database::begin_write() { exec(is_postgres() ? kPgBeginWrite : "BEGIN IMMEDIATE"); }

bool Database::transaction_failed() const { return is_postgres() && pg().failed(); }

bool Database::in_transaction() const {
  if (is_postgres()) return pg().in_transaction();
  return sqlite3_get_autocommit(handle()) == 0;
}

sqlite3* Database::handle() const {
  if (is_postgres()) throw std::logic_error("no SQLite connection behind a PostgreSQL store");
  if (last_used.serial == serial_) return last_used.db;
  Connection& c = connection();
  last_used = {serial_, c.db.get(), memory_ ? nullptr : &c.statements, &c};
  return last_used.db;
}

StatementCache* Database::statements() const {
  handle();
  return last_used.statements;
}

Database::~Database() {
  if (last_used.serial == serial_) last_used = {};
  if (last_pg.serial == serial_) last_pg = {};
}

void Database::exec(std::string_view sql) {
  if (is_postgres()) {
    pg().exec(sql);
    if (sql == "COMMIT") generation_.fetch_add(2, std::memory_order_acq_rel);
    return;
  }
  char* err = nullptr;
  std::string owned(sql);
  if (sqlite3_exec(handle(), owned.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw SqliteError("sql failed: " + msg);
  }
}

std::int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(handle()); }
int Database::changes() const {
  if (is_postgres()) return pg().changes();
  return sqlite3_changes(handle());
}

// A statement for PostgreSQL runs when first stepped; its rows are then read
// from the whole answer.
struct Statement::Pg {
  pg::Connection* conn;
  std::string sql;
  pg::Params params;
  pg::Result result;
  int row = -1;
  int rows = 0;

  const char* value(int col) const { return PQgetvalue(result.get(), row, col); }
};

Statement::Statement(const Database& db, std::string_view sql) {
  if (db.is_postgres()) {
    pg_ = std::make_unique<Pg>(Pg{&db.pg(), pg::translate_placeholders(sql), {}, {}});
    return;
  }
  db_ = db.handle();
  if (StatementCache* cache = db.statements()) slot_ = cache->slot(sql);
  if (slot_ != nullptr && !slot_->empty()) {
    stmt_ = slot_->back();
    slot_->pop_back();
    return;
  }
  const unsigned flags = slot_ != nullptr ? SQLITE_PREPARE_PERSISTENT : 0;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), flags, &stmt_, nullptr) !=
      SQLITE_OK) {
    fail(db_, "prepare");
  }
}

Statement::~Statement() {
  if (stmt_ == nullptr) return;
  if (slot_ != nullptr) {
    StatementCache::give_back(*slot_, stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
}

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      db_(other.db_),
      slot_(std::exchange(other.slot_, nullptr)),
      pg_(std::move(other.pg_)) {}

Statement& Statement::bind(int index, std::string_view text) {
  if (pg_) {
    pg_->params.set(index, std::string(text), pg::kUnknown);
    return *this;
  }
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    fail(db_, "bind");
  }
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  if (pg_) {
    pg_->params.set(index, std::to_string(value), pg::kInt8);
    return *this;
  }
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, double value) {
  if (pg_) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    pg_->params.set(index, std::string(text), pg::kFloat8);
    return *this;
  }
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind_null(int index) {
  if (pg_) {
    pg_->params.set(index, std::nullopt, pg::kUnknown);
    return *this;
  }
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

bool Statement::step() {
  if (pg_) {
    if (!pg_->result) {
      pg_->result = pg_->conn->run(pg_->sql, pg_->params);
      pg_->rows = PQntuples(pg_->result.get());
      pg_->row = -1;
    }
    return ++pg_->row < pg_->rows;
  }
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "step");
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  if (pg_) {
    pg_->result.reset();
    pg_->params.clear();
    pg_->row = -1;
    pg_->rows = 0;
    return;
  }
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool Statement::is_null(int col) const {
  if (pg_) return PQgetisnull(pg_->result.get(), pg_->row, col) != 0;
  return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

std::string Statement::text(int col) const { return std::string(view(col)); }

std::optional<std::string> Statement::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

std::string_view Statement::view(int col) const {
  if (pg_) {
    return {pg_->value(col), static_cast<size_t>(PQgetlength(pg_->result.get(), pg_->row, col))};
  }
  // Text first, then its length, so that no conversion moves the bytes after.
  const auto* p = sqlite3_column_text(stmt_, col);
  return p ? std::string_view(reinterpret_cast<const char*>(p),
                              static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
           : std::string_view();
}

std::optional<std::string_view> Statement::opt_view(int col) const {
  if (is_null(col)) return std::nullopt;
  return view(col);
}

std::int64_t Statement::int64(int col) const {
  if (pg_) {
    // Comparisons answer booleans; sums and averages may answer decimals.
    const char* v = pg_->value(col);
    if (v[0] == 't' && v[1] == '\0') return 1;
    if (v[0] == 'f' && v[1] == '\0') return 0;
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    if (*end == '.' || *end == 'e' || *end == 'E')
      return static_cast<std::int64_t>(std::strtod(v, nullptr));
    return n;
  }
  return sqlite3_column_int64(stmt_, col);
}

double Statement::real(int col) const {
  if (pg_) return std::strtod(pg_->value(col), nullptr);
  return sqlite3_column_double(stmt_, col);
}

KeyedChanges::KeyedChanges(Database& db) {
  if (db.is_postgres() || db.memory_) return;
  db.handle();
  connection_ = static_cast<Database::Connection*>(last_used.connection);
  Database::Changes& ch = connection_->changes;
  // Rows changed before this scope, outside any other, were named by no one.
  if (ch.depth == 0 && sqlite3_total_changes64(connection_->db.get()) != ch.accounted) {
    ch.unkeyed = true;
  }
  ++ch.depth;
}

KeyedChanges::~KeyedChanges() {
  if (connection_ == nullptr) return;
  Database::Changes& ch = connection_->changes;
  if (--ch.depth == 0) ch.accounted = sqlite3_total_changes64(connection_->db.get());
}

ReadSnapshot::ReadSnapshot(const Database& db) {
  if (db.is_postgres() || db.memory_ || db.in_transaction()) return;
  // Deferred: the snapshot is taken by the first read.
  Statement(db, "BEGIN").run();
  db_ = &db;
}

ReadSnapshot::~ReadSnapshot() {
  if (db_ == nullptr) return;
  // Ending a transaction that only read cannot fail short of a broken
  // connection; a rollback then still leaves it usable.
  try {
    Statement(*db_, "COMMIT").run();
  } catch (const std::exception&) {
    sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

Transaction::Transaction(Database& db)
    : db_(db), nested_(db.in_transaction() || db.transaction_failed()) {
  if (nested_) {
    db_.exec("SAVEPOINT fw_nested");
  } else {
    db_.begin_write();
  }
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    if (nested_) {
      // Undoes this part only; the enclosing transaction goes on.
      db_.exec("ROLLBACK TO fw_nested");
      db_.exec("RELEASE fw_nested");
    } else {
      db_.exec("ROLLBACK");
    }
  } catch (const SqliteError&) {
    // Nothing left to undo if the connection already ended the transaction.
  }
}

void Transaction::commit() {
  db_.exec(nested_ ? "RELEASE fw_nested" : "COMMIT");
  done_ = true;
}

}  // namespace ferrowin::cloud::store
