// Reused prepared statements must behave exactly like freshly prepared ones:
// no bindings carried over, no read snapshot kept open by a statement left
// mid-way, nested use of one text, and a changed schema. Read snapshots over
// several statements.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "store/sqlite.hpp"

namespace ferrowin::cloud::store {
namespace {

class StatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("fw-stmt-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db");
    remove_files();
    db_.emplace(path_.string());
    db_->exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)");
    db_->exec("INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')");
  }
  void TearDown() override {
    db_.reset();
    remove_files();
  }
  void remove_files() {
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(path_.string() + suffix);
  }

  std::optional<std::string> value(std::int64_t k) {
    Statement q(*db_, "SELECT v FROM t WHERE k = ?");
    q.bind(1, k);
    if (!q.step()) return std::nullopt;
    return q.text(0);
  }

  std::filesystem::path path_;
  std::optional<Database> db_;
};

TEST_F(StatementCacheTest, AReusedStatementStartsWithoutTheLastBindings) {
  EXPECT_EQ(value(2), "two");
  // Unbound parameters are NULL: nothing matches, as with a fresh statement.
  Statement q(*db_, "SELECT v FROM t WHERE k = ?");
  EXPECT_FALSE(q.step());
}

TEST_F(StatementCacheTest, OneTextCanRunNestedInsideItself) {
  std::vector<std::string> pairs;
  Statement outer(*db_, "SELECT k FROM t WHERE k >= ? ORDER BY k");
  outer.bind(1, 1);
  while (outer.step()) {
    Statement inner(*db_, "SELECT k FROM t WHERE k >= ? ORDER BY k");
    inner.bind(1, outer.int64(0));
    while (inner.step())
      pairs.push_back(std::to_string(outer.int64(0)) + std::to_string(inner.int64(0)));
  }
  EXPECT_EQ(pairs, (std::vector<std::string>{"11", "12", "13", "22", "23", "33"}));
}

TEST_F(StatementCacheTest, AStatementLeftMidwayKeepsNoOldSnapshot) {
  {
    Statement q(*db_, "SELECT v FROM t ORDER BY k");
    ASSERT_TRUE(q.step());  // and abandoned with rows left
  }
  // Another thread's connection changes the row meanwhile.
  std::thread([&] { Statement(*db_, "UPDATE t SET v = 'uno' WHERE k = 1").run(); }).join();
  Statement q(*db_, "SELECT v FROM t ORDER BY k");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.text(0), "uno");
}

TEST_F(StatementCacheTest, AKeptStatementFollowsASchemaChange) {
  EXPECT_EQ(value(1), "one");
  db_->exec("ALTER TABLE t RENAME TO old_t");
  db_->exec("CREATE TABLE t (k INTEGER PRIMARY KEY, extra INTEGER, v TEXT)");
  db_->exec("INSERT INTO t (k, extra, v) VALUES (1, 0, 'fresh')");
  EXPECT_EQ(value(1), "fresh");
}

TEST_F(StatementCacheTest, AFailedStepLeavesTheStatementUsable) {
  Statement(*db_, "CREATE UNIQUE INDEX t_v ON t (v)").run();
  for (int round = 0; round < 2; ++round) {
    Statement insert(*db_, "INSERT INTO t (k, v) VALUES (?, ?)");
    insert.bind(1, 10 + round).bind(2, "one");
    EXPECT_THROW(insert.run(), SqliteError);
  }
  Statement insert(*db_, "INSERT INTO t (k, v) VALUES (?, ?)");
  insert.bind(1, 20).bind(2, "twenty");
  insert.run();
  EXPECT_EQ(value(20), "twenty");
}

TEST_F(StatementCacheTest, ReadsInASnapshotAgreeAndTheNextReadSeesNewCommits) {
  {
    const ReadSnapshot snapshot(*db_);
    EXPECT_EQ(value(1), "one");
    // A commit by another connection between two reads of the snapshot.
    std::thread([&] { Statement(*db_, "UPDATE t SET v = 'uno' WHERE k = 1").run(); }).join();
    EXPECT_EQ(value(1), "one");
  }
  EXPECT_FALSE(db_->in_transaction());
  EXPECT_EQ(value(1), "uno");
}

TEST_F(StatementCacheTest, ASnapshotInsideATransactionLeavesItOpen) {
  Transaction tx(*db_);
  Statement(*db_, "UPDATE t SET v = 'uno' WHERE k = 1").run();
  {
    const ReadSnapshot snapshot(*db_);
    EXPECT_EQ(value(1), "uno");
  }
  ASSERT_TRUE(db_->in_transaction());
  tx.commit();
  EXPECT_EQ(value(1), "uno");
}

}  // namespace
}  // namespace ferrowin::cloud::store
