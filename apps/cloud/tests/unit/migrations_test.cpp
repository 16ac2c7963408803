// The migration runner: versions recorded, reruns idempotent, a failing step
// rolled back whole, a database from a newer build refused.
#include "store/migrations.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/core_schema.hpp"

namespace ferrowin::cloud::store {
namespace {

// Steps once and reads the first column, so the query must yield a row; COUNT(*) gives one even
// for an empty table.
int count(Database& db, const std::string& sql) {
  Statement q(db, sql);
  q.step();
  return static_cast<int>(q.int64(0));
}

TEST(Migrations, AppliesEveryVersionOnceAndKeepsData) {
  // The process id keeps test runs going on at the same time apart; the remove() below clears a
  // file left by an earlier run with the same id.
  auto path =
      std::filesystem::temp_directory_path() / ("fw-migrate-" + std::to_string(::getpid()) + ".db");
  std::filesystem::remove(path);
  const auto all = all_migrations();
  {
    // Each block closes its database before the next one opens it, so the second migrate() starts
    // from what reached the file.
    Database db(path.string());
    EXPECT_EQ(migrate(db, all), all.back().version);
    db.exec("INSERT INTO users (id, created_at) VALUES ('usr_1', 1)");
  }
  {
    Database db(path.string());
    EXPECT_EQ(migrate(db, all), all.back().version);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM schema_version"), static_cast<int>(all.size()));
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM users"), 1);
  }
  // SQLite keeps -wal and -shm files beside a database in write-ahead mode; removing one that does
  // not exist is no error.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}

TEST(Migrations, AFailingStepLeavesTheEarlierVersion) {
  Database db(":memory:");
  // Step 2 creates b and then fails, because step 1 already made a. Finding b afterwards would
  // mean that half a step was kept.
  std::vector<Migration> list{
      {1, "one", "CREATE TABLE a (x INTEGER);"},
      {2, "two", "CREATE TABLE b (y INTEGER); CREATE TABLE a (z INTEGER);"}};
  EXPECT_THROW(migrate(db, list), SqliteError);
  EXPECT_EQ(schema_version(db), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'b'"), 0);
  // With the clash gone the same database goes from 1 to 2; a b left over from the failed try
  // would make this CREATE fail.
  list[1].sql = "CREATE TABLE b (y INTEGER);";
  EXPECT_EQ(migrate(db, list), 2);
}

TEST(Migrations, RefusesADatabaseFromANewerBuild) {
  Database db(":memory:");
  migrate(db,
          {{1, "one", "CREATE TABLE a (x INTEGER);"}, {2, "two", "CREATE TABLE b (x INTEGER);"}});
  // The database stands at version 2 while this list ends at 1, as an older build's would.
  EXPECT_THROW(migrate(db, {{1, "one", "CREATE TABLE a (x INTEGER);"}}), std::runtime_error);
}

TEST(Migrations, RefusesAFileThatIsNotADatabase) {
  auto path =
      std::filesystem::temp_directory_path() / ("fw-notdb-" + std::to_string(::getpid()) + ".db");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("this is not an SQLite database, just some text that is long enough", f);
    std::fclose(f);
  }
  // Both lines are inside the check because SQLite may open such a file without complaint and fail
  // only when a statement first reads it.
  EXPECT_ANY_THROW({
    Database db(path.string());
    migrate(db, all_migrations());
  });
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace ferrowin::cloud::store
