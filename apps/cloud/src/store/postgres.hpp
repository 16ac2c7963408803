#pragma once
// libpq behind the store: one connection per thread that reconnects after the
// server went away, statements written for SQLite (`?` and `?N` placeholders)
// sent with bound parameters, and the schema texts carried over to PostgreSQL.
#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/errors.hpp"

namespace ferrowin::cloud::store::pg {

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// True for a `--db` value naming a PostgreSQL server.
bool is_url(std::string_view where);

// `?` and `?N` become `$N` (a bare `?` takes one more than the highest number so
// far, as in SQLite); quoted text and comments are left alone.
std::string translate_placeholders(std::string_view sql);

// A schema text written for SQLite as it must read for PostgreSQL: 64-bit
// integers and doubles (SQLite's INTEGER and REAL are both), and a `rowid`
// column on every new table so that "in the order written" reads the same.
std::string schema_for_postgres(std::string_view sqlite_schema);

// Parameters as libpq takes them: text values, with a type for numbers so that
// comparisons and arithmetic resolve as they do in SQLite.
struct Params {
  std::vector<std::optional<std::string>> values;
  std::vector<unsigned> types;
  void set(int index, std::optional<std::string> value, unsigned type);
  void clear();
};

inline constexpr unsigned kInt8 = 20;
inline constexpr unsigned kFloat8 = 701;
inline constexpr unsigned kUnknown = 0;

class Connection {
 public:
  explicit Connection(std::string conninfo);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs SQL without parameters; several statements may be given.
  void exec(std::string_view sql);
  // Runs one statement.
  Result run(const std::string& sql, const Params& params);
  // A transaction is open and still usable.
  bool in_transaction() const;
  // A statement failed inside the open transaction: until a rollback (to a
  // savepoint) every further statement is refused.
  bool failed() const;
  int changes() const { return changes_; }

 private:
  PGconn* get();
  Result exec_raw(const char* sql);
  [[noreturn]] void fail(const PGresult* r, std::string_view what);

  std::string conninfo_;
  PGconn* conn_ = nullptr;
  int changes_ = 0;
};

}  // namespace ferrowin::cloud::store::pg
