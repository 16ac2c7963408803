/*
 * Runs the store's statements over libpq and adapts SQLite texts to PostgreSQL. Both exec and run
 * obtain their connection from get, which opens it on first use and replaces one known to be
 * broken. Failed results go to fail, which separates a lost connection from a rejected statement:
 * the first drops the connection and throws DatabaseUnavailable, the second keeps it and throws
 * SqliteError. A statement that fails is not retried here.
 */
#include "store/postgres.hpp"

#include <cctype>
#include <cstdlib>
#include <regex>
#include <set>

namespace ferrowin::cloud::store::pg {
namespace {

// Discards server notices, which libpq would otherwise print to stderr.
void quiet(void*, const char*) {}

// Connection faults, and the server shutting down or still starting.
bool unavailable_state(const char* state) {
  if (state == nullptr) return false;
  const std::string_view s(state);
  return s.starts_with("08") || s == "57P01" || s == "57P02" || s == "57P03";
}

}  // namespace

bool is_url(std::string_view where) {
  return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

// Copies the text in one pass, renumbering as it goes: "a = ? AND b = ?3 AND c = ?" becomes "a =
// $1 AND b = $3 AND c = $4".
std::string translate_placeholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 8);
  int highest = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // A doubled quote needs no special case: 'it''s' is copied as two adjacent literals. An
      // unclosed one runs to the end of the text.
      const std::size_t close = sql.find(c, i + 1);
      const std::size_t end = close == std::string_view::npos ? sql.size() : close + 1;
      out.append(sql.substr(i, end - i));
      // One short of the end, because the loop adds one.
      i = end - 1;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const std::size_t nl = sql.find('\n', i);
      const std::size_t end = nl == std::string_view::npos ? sql.size() : nl;
      out.append(sql.substr(i, end - i));
      i = end - 1;
    } else if (c == '?') {
      std::size_t j = i + 1;
      while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
      int n = 0;
      if (j > i + 1) {
        n = std::atoi(std::string(sql.substr(i + 1, j - i - 1)).c_str());
      } else {
        n = highest + 1;
      }
      highest = std::max(highest, n);
      out += '$';
      out += std::to_string(n);
      i = j - 1;
    } else {
      out += c;
    }
  }
  return out;
}

std::string schema_for_postgres(std::string_view sqlite_schema) {
  std::string text(sqlite_schema);
  // Plain text replacement on whole words, so the type names are matched in upper case only and
  // would also change inside a literal or comment.
  text = std::regex_replace(text, std::regex(R"(\bINTEGER\b)"), "BIGINT");
  text = std::regex_replace(text, std::regex(R"(\bREAL\b)"), "DOUBLE PRECISION");
  const std::regex create(R"(CREATE TABLE (?:IF NOT EXISTS )?(\w+))");
  std::string rowids;
  for (std::sregex_iterator it(text.begin(), text.end(), create), end; it != end; ++it) {
    // Gathered apart and appended last, since the iterator still reads `text` and each table must
    // exist before it is altered.
    rowids += "ALTER TABLE " + (*it)[1].str() + " ADD COLUMN rowid BIGSERIAL;\n";
  }
  return text + "\n" + rowids;
}

// Indexes start at 1. Binding 3 first makes room for 1 and 2 as well, which go out as NULL unless
// set later.
void Params::set(int index, std::optional<std::string> value, unsigned type) {
  if (index < 1 || index > 65535) throw SqliteError("bind: parameter index out of range");
  const auto i = static_cast<std::size_t>(index - 1);
  if (values.size() <= i) {
    values.resize(i + 1);
    types.resize(i + 1, kUnknown);
  }
  // Values are passed as C strings, so a NUL would cut the text short.
  if (value && value->find('\0') != std::string::npos) {
    throw SqliteError("bind: text with a NUL character cannot be stored");
  }
  values[i] = std::move(value);
  types[i] = type;
}

void Params::clear() {
  values.clear();
  types.clear();
}

Connection::Connection(std::string conninfo) : conninfo_(std::move(conninfo)) {}

Connection::~Connection() {
  if (conn_ != nullptr) PQfinish(conn_);
}

// A replacement is a new server session: an open transaction, savepoints and advisory locks of the
// old one do not carry over.
PGconn* Connection::get() {
  if (conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) return conn_;
  if (conn_ != nullptr) {
    PQfinish(conn_);
    conn_ = nullptr;
  }
  PGconn* c = PQconnectdb(conninfo_.c_str());
  if (c == nullptr || PQstatus(c) != CONNECTION_OK) {
    // libpq hands back an object even for a failed attempt; its message must be copied before
    // PQfinish frees it.
    std::string msg = c != nullptr ? PQerrorMessage(c) : "out of memory";
    while (!msg.empty() && std::isspace(static_cast<unsigned char>(msg.back()))) msg.pop_back();
    if (c != nullptr) PQfinish(c);
    throw DatabaseUnavailable("the database is unavailable: " + msg);
  }
  PQsetNoticeProcessor(c, &quiet, nullptr);
  conn_ = c;
  return conn_;
}

void Connection::fail(const PGresult* r, std::string_view what) {
  // Copied first, as the connection that may own the message can be closed below.
  std::string msg = r != nullptr ? PQresultErrorMessage(r) : "";
  if (msg.empty() && conn_ != nullptr) msg = PQerrorMessage(conn_);
  while (!msg.empty() && std::isspace(static_cast<unsigned char>(msg.back()))) msg.pop_back();
  const char* state = r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  // An error without a SQLSTATE is libpq's own, not the server's: the connection
  // failed, though libpq may report it open until it next reads from it (a
  // query sent on a connection the server has closed).
  if (state == nullptr || conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK ||
      unavailable_state(state)) {
    // Dropped, so that the next statement connects afresh; any transaction it
    // held is gone with the server's side of it.
    if (conn_ != nullptr) PQfinish(conn_);
    // Cleared so that neither get nor the destructor finishes it a second time.
    conn_ = nullptr;
    throw DatabaseUnavailable("the database is unavailable: " + msg);
  }
  throw SqliteError(std::string(what) + ": " + msg);
}

Result Connection::exec_raw(const char* sql) {
  // PQexec accepts several statements in one text and returns the result of the last one run.
  Result r(PQexec(get(), sql));
  const auto status = PQresultStatus(r.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(r.get(), "sql failed");
  return r;
}

void Connection::exec(std::string_view sql) {
  const std::string owned(sql);
  Result r = exec_raw(owned.c_str());
  // COMMIT of a transaction that already failed answers "ROLLBACK", not an error.
  if (owned == "COMMIT" && std::string_view(PQcmdStatus(r.get())) == "ROLLBACK") {
    throw SqliteError("commit failed: the transaction had already failed and was rolled back");
  }
}

Result Connection::run(const std::string& sql, const Params& params) {
  PGconn* c = get();
  std::vector<const char*> values;
  values.reserve(params.values.size());
  // These pointers refer into `params`, which must stay unchanged until the call returns.
  for (const auto& v : params.values) values.push_back(v ? v->c_str() : nullptr);
  Result r(PQexecParams(c, sql.c_str(), static_cast<int>(values.size()), params.types.data(),
                        values.data(), nullptr, nullptr, 0));
  const auto status = PQresultStatus(r.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(r.get(), "step");
  // Commands without a row count answer an empty string, which gives 0. exec leaves the earlier
  // count standing.
  changes_ = std::atoi(PQcmdTuples(r.get()));
  return r;
}

bool Connection::failed() const {
  return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK &&
         PQtransactionStatus(conn_) == PQTRANS_INERROR;
}

// False once a statement has failed, when failed() turns true instead; Transaction asks both to
// decide whether it is nested.
bool Connection::in_transaction() const {
  return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK &&
         PQtransactionStatus(conn_) == PQTRANS_INTRANS;
}

}  // namespace ferrowin::cloud::store::pg
