#pragma once
#include <stdexcept>

namespace ferrowin::cloud::store {

// Any failure of the store, whichever database is behind it (the name predates
// the PostgreSQL store and is kept for the many callers that catch it).
struct SqliteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The database server cannot be reached or went away: the request is answered
// 503 and the next one tries to connect again.
struct DatabaseUnavailable : SqliteError {
  using SqliteError::SqliteError;
};

}  // namespace ferrowin::cloud::store
