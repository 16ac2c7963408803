// The task snapshot is written as text without a JSON tree in between; the
// client and every stored expectation read the library's own dump form, so the
// text must be exactly that form, whatever the stored strings hold.
#include <limits>

#include "core/json_text.hpp"
#include "service_fixture.hpp"

namespace ferrowin::cloud {
namespace {

using nlohmann::json;
using testutil::ServiceTest;

// The reference form: compact, non-ASCII text left as it is, and invalid UTF-8 replaced by U+FFFD.
// Without the replace handler, dump throws on such bytes.
std::string dump(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

TEST(JsonText, StringsPrintAsTheLibraryPrintsThem) {
  // The string with a NUL needs its length, 12, because the constructor would otherwise stop at
  // the zero byte. The last four are invalid UTF-8 of different kinds: a stray byte, a cut
  // sequence, an overlong form and an encoded surrogate.
  const std::vector<std::string> cases = {
      "",
      "plain",
      "quote \" and backslash \\",
      "line\nfeed\ttab\rreturn\bback\fform",
      std::string("nul \0 inside", 12),
      "\x01\x1f\x7f",
      "ümlaut 東京 🎉",
      "broken \xff byte",
      "cut \xe2\x82",
      "overlong \xc0\xaf",
      "surrogate \xed\xa0\x80",
  };
  for (const auto& s : cases) {
    JsonText out;
    out.string(s);
    EXPECT_EQ(out.take(), dump(json(s))) << s;
  }
}

TEST(JsonText, ABytePrintedSpeciallyIsFoundAtAnyPlaceInALongString) {
  const std::vector<std::string> specials = {
      "\"", "\\", "\n", std::string(1, '\0'), "\x1f", "\x7f", "\xc3\xa9", "\xff", "\xe2\x82"};
  for (const std::string& special : specials) {
    // Moves the special bytes from the very start to the very end of 19 plain letters, so a scan
    // that takes several bytes at a time meets them at every offset, including in its tail.
    for (std::size_t at = 0; at <= 19; ++at) {
      const std::string s = std::string(at, 'a') + special + std::string(19 - at, 'z');
      JsonText out;
      out.string(s);
      EXPECT_EQ(out.take(), dump(json(s))) << at << " " << s;
    }
  }
}

TEST(JsonText, NumbersPrintAsTheLibraryPrintsThem) {
  // 999999999999999.0 and 1e15 lie on either side of the point where the library switches to an
  // exponent. NaN and infinity have no JSON form and print as null.
  for (double d :
       {0.0, -0.0, 1.0, -3.0, 2.5, 0.1, 1e14, 999999999999999.0, 1e15, 1e16, 1e20, -1e300, 1.0 / 3,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    JsonText out;
    out.real(d);
    EXPECT_EQ(out.take(), dump(json(d))) << d;
  }
  // The minimum is the awkward one: its magnitude, 9223372036854775808, does not fit in a signed
  // 64-bit integer, so simply negating it would overflow.
  for (std::int64_t n :
       {std::int64_t{0}, std::int64_t{-7}, std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max()}) {
    JsonText out;
    out.integer(n);
    EXPECT_EQ(out.take(), dump(json(n)));
  }
}

TEST(JsonText, NestingAndSeparators) {
  JsonText out;
  out.begin_object();
  // Empty containers in the middle of an array test the commas: one must follow a closed
  // container, and none may follow an opening bracket.
  out.key("a").begin_array().integer(1).begin_object().end_object().begin_array().end_array();
  out.null().end_array();
  out.key("b").begin_object().key("c").boolean(false).key("d").string("x").end_object();
  // raw puts finished JSON text in as a value, unchanged, so the caller must pass valid JSON.
  out.key("e").raw("[1,2]");
  out.end_object();
  EXPECT_EQ(out.take(), R"({"a":[1,{},[],null],"b":{"c":false,"d":"x"},"e":[1,2]})");
}

class TaskSnapshotTest : public ServiceTest {};

TEST_F(TaskSnapshotTest, ReplyIsTheCanonicalDumpOfItsOwnValue) {
  call("POST", "/_local/seed");
  const std::string token = session_for("alex.morgan@example.com");
  // A lambda called on the spot. It returns a value, so a failed lookup can only be reported with
  // EXPECT.
  auto list = [&] {
    store::Statement q(db, "SELECT id FROM task_lists ORDER BY id LIMIT 1");
    EXPECT_TRUE(q.step());
    return q.text(0);
  }();
  // Stored text as a provider might hand it over: escapes, other scripts, bad bytes.
  db.exec(
      "INSERT INTO tasks (id, list_id, provider_task_id, title, notes, tags_json, due, "
      "sort_order, subtask_done, subtask_total, created_at) VALUES "
      "('tk_q', '" +
      list +
      "', 'pq', 'Say \"hi\" \\ now' || char(10) || char(1), 'ü 東京 🎉', '[\"a\",\"b\"]', "
      "'2026-03-03', '10', 1, 3, 1), "
      "('tk_b', '" +
      list +
      "', 'pb', CAST(X'41FF42' AS TEXT), CAST(X'E282' AS TEXT), NULL, NULL, NULL, NULL, "
      "NULL, 2)");
  // The stored list has loose spacing and mixes a string with a number. Copied as it stands into
  // the reply, the spacing would break the comparison with the dump below.
  db.exec(
      "UPDATE habits SET goal = 2.5, ex_dates_json = '[ \"2026-03-01\", 20260302 ]', "
      "target_start_date = '\"2026-01-05\"' WHERE rowid = (SELECT MIN(rowid) FROM habits)");
  ASSERT_EQ(call(
                "POST",
                "/api/habits/" +
                    [&] {
                      // Picks the lowest rowid, the same habit that the UPDATE above changed.
                      store::Statement q(db, "SELECT id FROM habits ORDER BY rowid LIMIT 1");
                      EXPECT_TRUE(q.step());
                      return q.text(0);
                    }() +
                    "/checkin",
                R"({"stamp":20260302,"done":true})", token)
                .status,
            200);

  auto r = call("GET", "/api/tasks?refresh=1", "", token);
  ASSERT_EQ(r.status, 200);
  const json parsed = json::parse(r.raw.body);
  // json keeps object keys sorted, so this also requires the reply to write its keys in sorted
  // order, not just to be valid and compact.
  EXPECT_EQ(r.raw.body, dump(parsed));
  // The fixture reached the reply, in every section.
  for (const char* key :
       {"lists", "tasks", "recentCompletions", "habits", "recentCheckins", "lastSyncedAt"}) {
    EXPECT_TRUE(parsed.contains(key)) << key;
  }
  EXPECT_FALSE(parsed["recentCheckins"].empty());
  EXPECT_FALSE(parsed["recentCompletions"].empty());
  // Counts the inserted rows that were met; without it the loop would pass when neither is in the
  // reply.
  int found = 0;
  for (const auto& t : parsed["tasks"]) {
    if (t["id"] == "tk_q") {
      ++found;
      EXPECT_EQ(t["title"], "Say \"hi\" \\ now\n\x01");
      EXPECT_EQ(t["subtaskProgress"], (json{{"done", 1}, {"total", 3}}));
      // The tags arrive as one string holding JSON text, not as an array.
      EXPECT_EQ(t["tags"], "[\"a\",\"b\"]");
    }
    if (t["id"] == "tk_b") {
      ++found;
      // The stored bytes are 41 FF 42, so the bad one becomes EF BF BD between A and B. The
      // literal is split because B is a hex digit and would be read as part of the escape.
      EXPECT_EQ(t["title"],
                "A\xEF\xBF\xBD"
                "B");
    }
  }
  EXPECT_EQ(found, 2);
}

}  // namespace
}  // namespace ferrowin::cloud
