// Account, calendar and connection changes on the demo fixture, with ownership.
#include "service_fixture.hpp"

namespace ferrowin::cloud {
namespace {

using nlohmann::json;
using testutil::ServiceTest;

// Seeds the demo data anew for each test and opens sessions for two different users, so a test can
// act as the owner or as a stranger. The seed reply is kept because it maps emails and calendar
// roles to the generated ids the requests need.
class AccountsTest : public ServiceTest {
 protected:
  void SetUp() override {
    seeded = call("POST", "/_local/seed").body;
    alex = session_for("alex.morgan@example.com");
    sam = session_for("sam.rivera@example.net");
    // Cleared last, so that tests inspecting the sink see only changes caused by their own
    // requests.
    sink.changes.clear();
  }
  // An email that is absent from the seed reply yields a JSON null, and converting that to a
  // string throws, so a typo fails the test instead of producing an empty id.
  std::string account(const char* email) { return seeded["accounts"][email]; }
  std::string calendar(const char* role) { return seeded["calendars"][role]; }
  json seeded;
  std::string alex, sam;
};

TEST_F(AccountsTest, ProfileListsPrimaryFirstWithEveryField) {
  auto p = me(alex);
  EXPECT_EQ(p["push"], true);
  EXPECT_EQ(p["degraded"], false);
  EXPECT_EQ(p["maps"], true);
  EXPECT_EQ(p["jpTransit"], true);
  ASSERT_EQ(p["accounts"].size(), 2U);
  EXPECT_EQ(p["accounts"][0]["email"], "alex.morgan@example.com");
  EXPECT_EQ(p["accounts"][0]["isPrimary"], true);
  EXPECT_EQ(p["accounts"][0]["calendars"][0]["isPrimary"], true);
  EXPECT_TRUE(p["accounts"][0]["lastSyncedAt"].is_number());
  // Only the presence of each key is checked here, so a null value would pass too.
  for (const char* key :
       {"id", "email", "displayName", "isPrimary", "needsReauth", "lastSyncedAt", "calendars"}) {
    EXPECT_TRUE(p["accounts"][1].contains(key)) << key;
  }
  EXPECT_TRUE(p["connections"].is_array());
  // Knobs are changed after the first profile was read; each later call to me fetches a new
  // profile that must already reflect them.
  call("POST", "/_local/knobs", json{{"push", false}, {"degraded", true}}.dump());
  EXPECT_EQ(me(alex)["push"], false);
  EXPECT_EQ(me(alex)["degraded"], true);
}

// The work account starts second in the list, which is why the rename is looked up at index 1 and
// the promotion at index 0. The padded name also shows that surrounding spaces are trimmed before
// storing.
TEST_F(AccountsTest, RenameAndMakePrimary) {
  std::string work = account("alex@workmail.example");
  EXPECT_EQ(
      call("PATCH", "/api/accounts/" + work, json{{"displayName", "  Job  "}}.dump(), alex).status,
      200);
  EXPECT_EQ(me(alex)["accounts"][1]["displayName"], "Job");
  EXPECT_EQ(call("PATCH", "/api/accounts/" + work, json{{"primary", true}}.dump(), alex).status,
            200);
  auto p = me(alex);
  EXPECT_EQ(p["accounts"][0]["id"], work);
  EXPECT_EQ(p["accounts"][0]["isPrimary"], true);
  EXPECT_EQ(p["accounts"][1]["isPrimary"], false);
  // One entry per successful PATCH, each holding the user's id: the rename and the promotion make
  // two. This has to be compared before the later requests, as another accepted rename follows.
  EXPECT_EQ(sink.changes, std::vector<std::string>(2, p["userId"].get<std::string>()));

  // The refused bodies cover a name one character over the limit of 40, a wrong type, an attempt
  // to unset the primary flag, an object with no known field, and valid JSON that is not an
  // object.
  const std::string bad[] = {json{{"displayName", std::string(41, 'x')}}.dump(),
                             json{{"displayName", 5}}.dump(),
                             json{{"primary", false}}.dump(),
                             "{}",
                             "[]",
                             "\"x\""};
  for (const auto& body : bad) {
    auto r = call("PATCH", "/api/accounts/" + work, body, alex);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_TRUE(r.body["error"].is_string()) << body;
  }
  // 40 characters of Japanese is fine.
  std::string forty;
  // Each of these characters takes three bytes in UTF-8, so the name is 120 bytes long and is
  // accepted only if the limit counts characters.
  for (int i = 0; i < 40; ++i) forty += "仕";
  EXPECT_EQ(
      call("PATCH", "/api/accounts/" + work, json{{"displayName", forty}}.dump(), alex).status,
      200);
}

// The ids exist but belong to someone else. The reply is 404 in both directions, the same as for
// an id that does not exist, and a refused request must not report a change.
TEST_F(AccountsTest, AnotherUsersIdsAreUnknown) {
  std::string sams = account("sam.rivera@example.net");
  EXPECT_EQ(call("PATCH", "/api/accounts/" + sams, json{{"displayName", "x"}}.dump(), alex).status,
            404);
  EXPECT_EQ(call("POST", "/api/accounts/" + sams + "/disconnect", "", alex).status, 404);
  EXPECT_EQ(
      call("PATCH", "/api/calendars/" + calendar("primary"), json{{"hidden", true}}.dump(), sam)
          .status,
      404);
  EXPECT_TRUE(sink.changes.empty());
}

// The flags are set by two separate requests and then read together, which proves that patching
// one leaves the other alone.
TEST_F(AccountsTest, CalendarFlags) {
  std::string cal = calendar("team");
  EXPECT_EQ(call("PATCH", "/api/calendars/" + cal, json{{"hidden", true}}.dump(), alex).status,
            200);
  EXPECT_EQ(
      call("PATCH", "/api/calendars/" + cal, json{{"informational", true}}.dump(), alex).status,
      200);
  bool found = false;
  // Held in a local so that the JSON outlives the loops that walk through it.
  const auto profile = me(alex);
  for (const auto& a : profile["accounts"]) {
    for (const auto& c : a["calendars"]) {
      if (c["id"] == cal) {
        found = true;
        EXPECT_EQ(c["hidden"], true);
        EXPECT_EQ(c["informational"], true);
      }
    }
  }
  // Without this the test would pass silently if the calendar were missing from the profile.
  EXPECT_TRUE(found);
  EXPECT_EQ(call("PATCH", "/api/calendars/cal_nope", json{{"hidden", true}}.dump(), alex).status,
            404);
  EXPECT_EQ(call("PATCH", "/api/calendars/" + cal, json{{"hidden", "yes"}}.dump(), alex).status,
            400);
  EXPECT_EQ(call("PATCH", "/api/calendars/" + cal, "{}", alex).status, 400);
}

// Disconnecting the primary account must remove its rows, not just hide them, and hand the primary
// flag to the account that remains. The tables are queried directly because the profile cannot
// show leftover calendars or guests.
TEST_F(AccountsTest, DisconnectPromotesTheNextAccountAndKeepsTheLast) {
  std::string personal = account("alex.morgan@example.com");
  std::string work = account("alex@workmail.example");
  ASSERT_EQ(call("POST", "/api/accounts/" + personal + "/disconnect", "", alex).status, 200);
  auto p = me(alex);
  ASSERT_EQ(p["accounts"].size(), 1U);
  EXPECT_EQ(p["accounts"][0]["id"], work);
  EXPECT_EQ(p["accounts"][0]["isPrimary"], true);
  store::Statement q(db, "SELECT COUNT(*) FROM calendars WHERE account_id = ?");
  q.bind(1, personal);
  q.step();
  EXPECT_EQ(q.int64(0), 0);
  // Guests of meetings that only the disconnected account held go too; a
  // meeting with a copy in the remaining account keeps its guest list.
  store::Statement orphans(db,
                           "SELECT COUNT(*) FROM attendees a WHERE NOT EXISTS "
                           "(SELECT 1 FROM events e WHERE e.ical_uid = a.ical_uid)");
  orphans.step();
  EXPECT_EQ(orphans.int64(0), 0);
  store::Statement kept(db,
                        "SELECT COUNT(*) FROM attendees a JOIN events e ON e.ical_uid = a.ical_uid "
                        "JOIN calendars c ON c.id = e.calendar_id WHERE c.account_id = ?");
  kept.bind(1, work);
  kept.step();
  // Guards against the opposite mistake: deleting every guest would also satisfy the orphan count
  // of zero above.
  EXPECT_GT(kept.int64(0), 0);
  auto last = call("POST", "/api/accounts/" + work + "/disconnect", "", alex);
  EXPECT_EQ(last.status, 409);
  EXPECT_EQ(last.body["error"], "last_account");
}

TEST_F(AccountsTest, ConnectionDisconnect) {
  std::string personal = account("alex.morgan@example.com");
  // The row is inserted directly, taking its user id from the personal account, so it belongs to
  // the first user.
  store::Statement(db,
                   "INSERT INTO task_connections (id, user_id, provider, account_id, display_name) "
                   "SELECT 'con_x', user_id, 'google-tasks', id, email FROM accounts WHERE id = ?")
      .bind(1, personal)
      .run();
  const std::size_t with = me(alex)["connections"].size();
  // The stranger tries while the connection still exists, so this 404 comes from ownership. The
  // last 404 in the test comes from the row being gone.
  EXPECT_EQ(call("POST", "/api/connections/con_x/disconnect", "", sam).status, 404);
  EXPECT_EQ(call("POST", "/api/connections/con_x/disconnect", "", alex).status, 200);
  EXPECT_EQ(me(alex)["connections"].size(), with - 1);
  EXPECT_EQ(call("POST", "/api/connections/con_x/disconnect", "", alex).status, 404);
}

TEST_F(AccountsTest, ContactSearch) {
  auto names = [&](const std::string& q) {
    std::vector<std::string> out;
    const auto reply = call("GET", "/api/contacts?q=" + q, "", alex);
    for (const auto& c : reply.body["contacts"]) out.push_back(c["email"]);
    return out;
  };
  EXPECT_EQ(names("pri"), std::vector<std::string>{"priya.natarajan@example.com"});
  EXPECT_EQ(names("SMITH"),
            std::vector<std::string>{"oliver.smith@example.co.uk"});  // a later word of the name
  EXPECT_EQ(names("noname"), std::vector<std::string>{"noname@example.org"});
  EXPECT_TRUE(names("alex").empty());  // own accounts are left out
  // The query decodes to a single percent sign, which would match every contact if it reached LIKE
  // unescaped.
  EXPECT_TRUE(names("%25").empty());   // LIKE wildcards are plain text
  auto r = call("GET", "/api/contacts?q=noname", "", alex);
  EXPECT_EQ(r.body["contacts"][0]["name"], "noname@example.org");
  // Only an upper bound of eight results; fewer also pass.
  EXPECT_LE(call("GET", "/api/contacts?q=e", "", alex).body["contacts"].size(), 8U);
}

TEST_F(AccountsTest, SyncStampsStrictlyIncrease) {
  auto stamp = [&] { return me(alex)["accounts"][0]["lastSyncedAt"].get<std::int64_t>(); };
  ASSERT_EQ(call("POST", "/api/sync", "", alex).status, 200);
  std::int64_t first = stamp();
  // The first sync takes the clock's own time, which requires the seeded stamp to be older than
  // that.
  EXPECT_EQ(first, clock.now_ms());
  ASSERT_EQ(call("POST", "/api/sync", "", alex).status, 200);
  EXPECT_EQ(stamp(), first + 1);  // the clock is frozen, the stamp still moves
}

// The bytes FF and FE can never occur in UTF-8, and the JSON library throws by default when asked
// to serialize them. Writing through SQL gets them into the table without passing the API's input
// checks.
TEST_F(AccountsTest, BadBytesAlreadyStoredNeverFailAReply) {
  // Text from before input was checked: replies still go out, with the bad bytes replaced.
  store::Statement(db, "UPDATE accounts SET display_name = ? WHERE email = ?")
      .bind(1, std::string("Work \xFF\xFE"))
      .bind(2, "alex@workmail.example")
      .run();
  auto r = call("GET", "/api/me", "", alex);
  ASSERT_EQ(r.status, 200) << r.raw.body;
  EXPECT_FALSE(r.body.is_null());
}

}  // namespace
}  // namespace ferrowin::cloud
