#pragma once
// Thin RAII layer over the database: one owner per connection and statement,
// transactions that roll back unless committed, and only bound parameters.
// SQLite by default; a PostgreSQL server (through libpq) when opened with a
// postgresql:// address. Statements are written once, with `?` placeholders.
//
// A Database is shared by every thread of the service; each thread that uses it
// gets its own connection to the file, so readers run side by side under WAL and
// a statement never crosses threads. Code written against one connection keeps
// working unchanged: handle() always answers the calling thread's connection.
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "store/errors.hpp"

namespace ferrowin::cloud::store {

namespace pg {
class Connection;
}

// Prepared statements of one connection kept for reuse, by their SQL text.
// Preparing costs more than running most of our queries, and the same few
// dozen texts run on every request.
class StatementCache {
 public:
  using Slot = std::vector<sqlite3_stmt*>;
  StatementCache() = default;
  ~StatementCache();
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The idle statements for a text (their addresses stay put), or nullptr once
  // so many texts are kept that this one is not worth keeping.
  Slot* slot(std::string_view sql);
  // Keeps a reset statement for reuse, or finalises it when its slot is full.
  static void give_back(Slot& slot, sqlite3_stmt* stmt);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Slot, Hash, std::equal_to<>> idle_;
};

// A closed range of seconds since the epoch that a change touches or a read
// looks at under one key; the default is all time.
struct Span {
  std::int64_t first = std::numeric_limits<std::int64_t>::min();
  std::int64_t last = std::numeric_limits<std::int64_t>::max();
  bool meets(const Span& other) const { return first <= other.last && other.first <= last; }
  friend auto operator<=>(const Span&, const Span&) = default;
};

class Database {
 public:
  // Opens (creating if needed) a database: a file path or "sqlite:PATH",
  // ":memory:" for tests, or a postgresql:// address. WAL and foreign keys are
  // switched on for SQLite files.
  // An in-memory database has a single connection, which all threads share
  // (serialised by SQLite): it serves single-threaded tests.
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The calling thread's SQLite connection, opened on first use (SQLite only).
  sqlite3* handle() const;
  // The calling thread's statement cache; none for the shared in-memory
  // connection, whose statements several threads may use.
  StatementCache* statements() const;
  bool is_postgres() const { return !conninfo_.empty(); }
  // The calling thread's PostgreSQL connection, opened on first use.
  pg::Connection& pg() const;
  // Tells the calling thread's connection from the others.
  const void* connection_key() const;
  bool has_table(std::string_view name) const;
  // Opens a transaction that changes data. Writers take turns, across every
  // process sharing the database: see ARCHITECTURE.md.
  void begin_write();
  // The calling thread's connection holds an open, usable transaction.
  bool in_transaction() const;
  // PostgreSQL: a statement failed in the open transaction, which refuses
  // everything but a rollback (to a savepoint) since. SQLite: never.
  bool transaction_failed() const;
  // Runs SQL without parameters (schema, pragmas). Throws SqliteError.
  void exec(std::string_view sql);
  std::int64_t last_insert_rowid() const;
  int changes() const;
  // Grows on every commit by any connection, once as the commit starts and once
  // after it is in place: an answer computed from data read while this stayed
  // the same is still current.
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
  // A mark to take before reading data for an answer kept across commits: the
  // answer stays current while changed_since(mark, keys, span) is false.
  std::uint64_t change_mark() const;
  // Whether a commit that was not in place when `mark` was taken may have
  // changed data read under any of `keys` (sorted) within `read`. Commits made inside
  // KeyedChanges scopes are logged with the keys their code named; every other
  // commit, and every commit on PostgreSQL (where other instances write too) or
  // in memory, counts as changing everything.
  bool changed_since(std::uint64_t mark, const std::vector<std::string>& keys,
                     Span read = {}) const;
  // Names what the calling thread's open KeyedChanges scope changes: data under
  // `key`, as far as it lies within `span`.
  void note_changed(std::string key, Span span = {});

 private:
  struct CloseConnection {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  friend class KeyedChanges;
  friend class ReadSnapshot;
  // What the open transaction of one connection changed, by key: rows changed
  // outside a KeyedChanges scope (found by the connection's change count) make
  // the whole commit count as changing everything.
  struct Change {
    std::string key;
    Span span;
    friend auto operator<=>(const Change&, const Change&) = default;
  };
  struct Changes {
    std::int64_t accounted = 0;  // the change count already judged
    int depth = 0;               // KeyedChanges scopes open
    bool unkeyed = false;
    std::vector<Change> keys;
    std::uint64_t logged = 0;  // the commit under way, once logged
  };
  // A connection with its statements. Members go in reverse order, so the
  // statements are finalised before the connection closes.
  struct Connection {
    const Database* owner = nullptr;
    std::unique_ptr<sqlite3, CloseConnection> db;
    StatementCache statements;
    Changes changes;
  };
  // A commit with what it changed; `everything` when that is not known.
  struct Commit {
    std::uint64_t serial;  // in the order commits started
    bool everything;
    std::vector<Change> keys;  // sorted
  };

  Connection& connection() const;
  void open_connection(Connection& c) const;
  static int on_commit(void* connection);
  static void on_rollback(void* connection);
  // The connection's logged commit is in place or undone.
  void settle(Changes& changes) const;
  static int on_wal_commit(void* self, sqlite3*, const char*, int);

  std::string path_;
  std::string conninfo_;  // set for PostgreSQL
  bool memory_ = false;
  std::uint64_t serial_;  // tells this instance from an earlier one at the same address
  std::unique_ptr<Connection> first_;  // the opening thread's connection
  mutable std::mutex mutex_;
  mutable std::map<std::thread::id, std::unique_ptr<Connection>> others_;
  mutable std::map<std::thread::id, std::unique_ptr<pg::Connection>> pg_connections_;
  mutable std::atomic<std::uint64_t> generation_{0};
  // Recent commits of this SQLite file by this process, oldest first. Commits
  // with serials up to log_floor_ have left the log; those in under_way_ have
  // started and are not in place yet. Once a commit leaves the log unsettled
  // (the file is not in WAL mode) no answer can be vouched for any more.
  mutable std::mutex log_mutex_;
  mutable std::deque<Commit> log_;
  mutable std::set<std::uint64_t> under_way_;
  mutable std::uint64_t next_commit_ = 1;
  mutable std::uint64_t log_floor_ = 0;
  mutable bool lost_track_ = false;
};

// Marks the changes made while it lives, on the calling thread's connection, as
// described by the keys given to Database::note_changed: code that opens one
// promises to name every key its changes touch. Scopes nest.
class KeyedChanges {
 public:
  explicit KeyedChanges(Database& db);
  ~KeyedChanges();
  KeyedChanges(const KeyedChanges&) = delete;
  KeyedChanges& operator=(const KeyedChanges&) = delete;

 private:
  Database::Connection* connection_ = nullptr;  // none on PostgreSQL and in memory
};

class Statement {
 public:
  Statement(const Database& db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;

  // Binding is 1-based as in SQLite. Returns *this to chain.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  Statement& bind_null(int index);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }

  // Advances; true while a row is available. Throws SqliteError on failure.
  bool step();
  // Runs to completion (for writes).
  void run();
  void reset();

  bool is_null(int col) const;
  std::string text(int col) const;
  std::optional<std::string> opt_text(int col) const;
  // The same without a copy: valid until the next step or reset.
  std::string_view view(int col) const;
  std::optional<std::string_view> opt_view(int col) const;
  std::int64_t int64(int col) const;
  double real(int col) const;

 private:
  struct Pg;
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
  StatementCache::Slot* slot_ = nullptr;  // where the statement goes back when done
  std::unique_ptr<Pg> pg_;                // set instead of the SQLite members for PostgreSQL
};

// Opens a write transaction on construction (Database::begin_write); rolls back in the destructor
// unless commit() was called, so an exception or early return never leaves half a change. Inside a
// transaction already open on this thread's connection (several requests committed together) it is
// a savepoint of that transaction instead.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool nested_ = false;
  bool done_ = false;
};

// Several reads from one state of the data, on the calling thread's SQLite
// connection. Besides agreeing with each other, the reads keep the connection's
// page cache between them: a read that starts after another connection's commit
// finds its cache emptied. Does nothing on PostgreSQL, in memory, or inside a
// transaction already open.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(const Database& db);
  ~ReadSnapshot();
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  const Database* db_ = nullptr;
};

}  // namespace ferrowin::cloud::store
