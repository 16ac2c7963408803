#pragma once
#include <string>

namespace ferrowin::cloud::search {

// The full-text index of events: SQLite keeps an FTS5 trigram table in step
// with the events and guests through triggers; PostgreSQL indexes the same
// columns with pg_trgm.
std::string schema_sqlite();
std::string schema_postgres();

}  // namespace ferrowin::cloud::search
