// Sign-in through the local consent page: every outcome of the callback, the
// one-time code, link tokens, move offers and the browser cookie session.
#include <regex>

#include "service_fixture.hpp"

namespace ferrowin::cloud {
namespace {

using nlohmann::json;
using testutil::Reply;
using testutil::ServiceTest;

// Drives the sign-in in its real order: start opens the consent page and picks out the state,
// submit posts the form with that state, and redirect_params reads the outcome from the redirect.
// desktop_signin chains the three and then exchanges the code for a session token. The query and
// form strings are sent as given, so callers must URL-encode the values in them.
class SignInTest : public ServiceTest {
 protected:
  // Opens the consent page and returns its state.
  std::string start(const std::string& query, std::map<std::string, std::string> headers = {}) {
    auto page = call("GET", "/auth/google/start?" + query, "", "", headers);
    EXPECT_EQ(page.status, 200) << page.raw.body;
    // The match holds iterators into page.raw.body, so page must outlive it; the return copies the
    // group into a string of its own. Without a match the result is an empty string and the test
    // carries on, as ASSERT cannot be used in a function that returns a value.
    std::smatch m;
    std::regex re("name=\"state\" value=\"([A-Za-z0-9_-]+)\"");
    EXPECT_TRUE(std::regex_search(page.raw.body, m, re));
    return m[1];
  }
  Reply submit(const std::string& state, const std::string& fields,
               const std::string& client = "desktop",
               std::map<std::string, std::string> headers = {}) {
    // The session token stays empty here; a browser session is passed as a cookie through headers
    // instead.
    return call("POST", "/auth/google/callback",
                "state=" + state + "&client=" + client + "&" + fields, "", headers);
  }
  static text::Params redirect_params(const Reply& r, const std::string& prefix) {
    std::string loc;
    for (const auto& [k, v] : r.raw.headers) {
      if (k == "Location") loc = v;
    }
    EXPECT_EQ(r.status, 302);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(loc.rfind(prefix, 0), 0U) << loc;
    auto q = loc.find('?');
    // Without this check a missing '?' would give npos + 1, which wraps to 0, and the whole
    // address would be parsed as a query.
    return q == std::string::npos ? text::Params{} : text::parse_query(loc.substr(q + 1));
  }
  // Desktop sign-in of `email` with every grant; returns the session token.
  std::string desktop_signin(const std::string& email, const std::string& extra = "") {
    // extra goes straight onto the query, so it must begin with '&'.
    std::string state = start("client=desktop&scheme=ferrowin" + extra);
    auto p = redirect_params(submit(state, "email=" + text::url_encode(email) +
                                               "&calendar=1&contacts=1&offline=1&tasks_write=1"
                                               "&action=allow"),
                             "ferrowin://auth?");
    auto ex = call("POST", "/auth/desktop/exchange", json{{"code", p["code"]}}.dump());
    EXPECT_EQ(ex.status, 200);
    // A reply without a token gives an empty string here; the status check above has then already
    // marked the test as failed.
    return ex.body.value("token", "");
  }
};

TEST_F(SignInTest, ConsentOutcomesBecomeDeepLinks) {
  call("POST", "/_local/seed");
  struct Case {
    const char* fields;
    // Each case spoils one thing: the first grants everything but cancels, the second leaves out
    // offline, the third leaves out calendar.
    const char* error;
  } cases[] = {
      {"email=a%40example.com&calendar=1&contacts=1&offline=1&action=cancel", "access_denied"},
      {"email=a%40example.com&calendar=1&contacts=1&action=allow", "no_refresh_token"},
      {"email=a%40example.com&contacts=1&offline=1&action=allow", "calendar_scope_missing"},
  };
  for (const auto& c : cases) {
    auto p = redirect_params(submit(start("client=desktop&scheme=ferrowin"), c.fields),
                             "ferrowin://auth?");
    EXPECT_EQ(p["error"], c.error) << c.fields;
    EXPECT_FALSE(p.contains("code"));
  }
  // Unknown state, and a state used twice.
  EXPECT_EQ(redirect_params(submit("bogus", "email=a%40example.com&calendar=1&offline=1"),
                            "ferrowin://auth?")["error"],
            "invalid_state");
  std::string state = start("client=desktop");
  // The first submission uses up the state, so the second fails although the time has not moved.
  submit(state, "email=a%40example.com&calendar=1&offline=1&contacts=1");
  EXPECT_EQ(redirect_params(submit(state, "email=a%40example.com&calendar=1&offline=1"),
                            "ferrowin://auth?")["error"],
            "invalid_state");
  // An expired state.
  state = start("client=desktop");
  // This state was never submitted, so only its age can make it invalid. The fixture's clock is
  // moved by hand and nothing really waits.
  clock.advance(std::chrono::minutes(11));
  EXPECT_EQ(redirect_params(submit(state, "email=b%40example.com&calendar=1&offline=1"),
                            "ferrowin://auth?")["error"],
            "invalid_state");
}

TEST_F(SignInTest, NewIdentityCreatesAUserAndTheCodeIsOneUse) {
  std::string state = start("client=desktop&scheme=ferrowin");
  // The address is sent in mixed case and is expected in lower case in the profile below.
  auto p = redirect_params(
      submit(state, "email=New.Person%40Example.com&calendar=1&offline=1&action=allow"),
      "ferrowin://auth?");
  EXPECT_TRUE(p.contains("created"));
  EXPECT_TRUE(p.contains("people"));  // contacts left unchecked
  auto ex = call("POST", "/auth/desktop/exchange", json{{"code", p["code"]}}.dump());
  ASSERT_EQ(ex.status, 200);
  EXPECT_EQ(ex.body["created"], true);
  EXPECT_EQ(ex.body["people"], true);
  auto profile = me(ex.body["token"]);
  ASSERT_EQ(profile["accounts"].size(), 1U);
  EXPECT_EQ(profile["accounts"][0]["email"], "new.person@example.com");
  EXPECT_EQ(profile["accounts"][0]["isPrimary"], true);
  EXPECT_EQ(profile["accounts"][0]["calendars"][0]["accessRole"], "owner");

  // The clock has not moved since the first exchange, so the refusal comes from the code being
  // spent, not from its age.
  auto again = call("POST", "/auth/desktop/exchange", json{{"code", p["code"]}}.dump());
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.body["error"], "invalid_code");
  // No contacts grant: contact search answers nothing.
  EXPECT_EQ(call("GET", "/api/contacts?q=pr", "", ex.body["token"]).body["contacts"].size(), 0U);

  // Returning sign-in: same user, no created flag.
  std::string second = desktop_signin("new.person@example.com");
  // An equal userId shows that the address was matched to the existing user and no second one was
  // made.
  EXPECT_EQ(me(second)["userId"], profile["userId"]);
}

TEST_F(SignInTest, CodesExpireAfterFiveMinutes) {
  std::string state = start("client=desktop");
  auto p = redirect_params(submit(state, "email=x%40example.com&calendar=1&offline=1&contacts=1"),
                           "ferrowin://auth?");
  // Exactly five minutes, so the limit itself already counts as expired.
  clock.advance(std::chrono::minutes(5));
  EXPECT_EQ(call("POST", "/auth/desktop/exchange", json{{"code", p["code"]}}.dump()).status, 400);
  // The next sign-in sweeps spent and expired secrets away.
  start("client=desktop");
  // One number covers both tables: 0 codes plus 1 state. A code or an older state left behind
  // would make it 2 or more.
  store::Statement left(
      db, "SELECT (SELECT COUNT(*) FROM auth_codes) + (SELECT COUNT(*) FROM auth_states)");
  left.step();
  EXPECT_EQ(left.int64(0), 1);  // only the state just issued
  // In turn: no body, cut-off JSON, JSON that is not an object, a code of the wrong type and a
  // code nobody issued. All must end in a 400 with an error field.
  for (const char* body : {"", "{", "[]", "{\"code\":5}", "{\"code\":\"nope\"}"}) {
    auto r = call("POST", "/auth/desktop/exchange", body);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_TRUE(r.body.contains("error")) << body;
  }
}

TEST_F(SignInTest, LinkTokenAttachesASecondIdentityAndExpires) {
  std::string token = desktop_signin("first@example.com");
  auto link = call("POST", "/api/desktop/link-token", "", token);
  ASSERT_EQ(link.status, 200);
  std::string link_token = link.body["token"];
  // The link token ties this sign-in to the first user, so the new address becomes a second
  // account there and the session it returns belongs to that same user.
  std::string second = desktop_signin("second@example.com", "&link=" + link_token);
  auto profile = me(token);
  ASSERT_EQ(profile["accounts"].size(), 2U);
  EXPECT_EQ(profile["accounts"][0]["email"], "first@example.com");
  EXPECT_EQ(profile["accounts"][1]["isPrimary"], false);
  EXPECT_EQ(me(second)["userId"], profile["userId"]);
  EXPECT_FALSE(sink.changes.empty());

  clock.advance(std::chrono::minutes(10));
  // Uses call instead of start because no consent page is expected: the refusal is already a
  // redirect from the first request.
  auto expired = call("GET", "/auth/google/start?client=desktop&link=" + link_token);
  EXPECT_EQ(redirect_params(expired, "ferrowin://auth?")["error"], "invalid_state");
}

TEST_F(SignInTest, ReconnectWithTasksClearsReauthAndAddsAWritableConnection) {
  std::string token = desktop_signin("first@example.com");
  call("POST", "/_local/knobs", json{{"needsReauth", {{"first@example.com", true}}}}.dump());
  // Checked before the reconnect, so that the false seen afterwards is a real change.
  EXPECT_EQ(me(token)["accounts"][0]["needsReauth"], true);
  std::string link = call("POST", "/api/desktop/link-token", "", token).body["token"];
  // desktop_signin also sends tasks_write, and tasks=1 asks for the tasks connection, which is why
  // the connection comes out writable.
  desktop_signin("first@example.com", "&tasks=1&link=" + link);
  auto profile = me(token);
  EXPECT_EQ(profile["accounts"][0]["needsReauth"], false);
  ASSERT_EQ(profile["connections"].size(), 1U);
  EXPECT_EQ(profile["connections"][0]["provider"], "google-tasks");
  EXPECT_EQ(profile["connections"][0]["accountId"], profile["accounts"][0]["id"]);
  EXPECT_EQ(profile["connections"][0]["needsWriteScope"], false);

  // Leaving the write grant unchecked makes the same connection read-only.
  std::string state =
      start("client=desktop&scheme=ferrowin&tasks=1&link=" +
            call("POST", "/api/desktop/link-token", "", token).body["token"].get<std::string>());
  // The same grants as desktop_signin, minus tasks_write.
  submit(state, "email=first%40example.com&calendar=1&contacts=1&offline=1&action=allow");
  profile = me(token);
  // Still one connection: the reconnect updated the existing one instead of adding a second.
  ASSERT_EQ(profile["connections"].size(), 1U);
  EXPECT_EQ(profile["connections"][0]["needsWriteScope"], true);
}

TEST_F(SignInTest, IdentityOfAnotherUser) {
  auto seeded = call("POST", "/_local/seed").body;
  std::string mine = desktop_signin("me@example.com");
  // Signs in an address on behalf of mine, with a fresh link token on each call, and returns the
  // redirect's parameters so the caller can tell an error, a move offer and a code apart.
  auto linked_signin = [&](const std::string& email) {
    std::string link = call("POST", "/api/desktop/link-token", "", mine).body["token"];
    std::string state = start("client=desktop&link=" + link);
    return redirect_params(
        submit(state, "email=" + text::url_encode(email) + "&calendar=1&offline=1&contacts=1"),
        "ferrowin://auth?");
  };
  // The other user's anchor: refused.
  EXPECT_EQ(linked_signin("sam.rivera@example.net")["error"], "account_belongs_to_other_user");
  // A side account: a move offer, which only the receiving user can take, once.
  auto offer = linked_signin("sam.side@example.net");
  // ASSERT, because every step below needs the offer's token.
  ASSERT_TRUE(offer.contains("move"));
  EXPECT_EQ(offer["email"], "sam.side@example.net");
  std::string sam = session_for("sam.rivera@example.net");
  // The account's present owner cannot take the offer. This attempt does not use it up either, as
  // the next one succeeds with the same token.
  EXPECT_EQ(call("POST", "/api/accounts/move", json{{"token", offer["move"]}}.dump(), sam).status,
            410);
  // Cleared so that the two changes counted below come from the accepted move alone, not from
  // earlier sign-ins.
  sink.changes.clear();
  EXPECT_EQ(call("POST", "/api/accounts/move", json{{"token", offer["move"]}}.dump(), mine).status,
            200);
  EXPECT_EQ(me(mine)["accounts"].size(), 2U);
  EXPECT_EQ(me(sam)["accounts"].size(), 1U);
  EXPECT_EQ(sink.changes.size(), 2U);
  auto twice = call("POST", "/api/accounts/move", json{{"token", offer["move"]}}.dump(), mine);
  EXPECT_EQ(twice.status, 410);
  EXPECT_EQ(twice.body["error"], "move_offer_expired");

  // The "409" outcome: a code whose exchange is refused, session unchanged.
  call("POST", "/_local/knobs", json{{"otherUserOutcome", "409"}}.dump());
  // The same address gave an error redirect above. With the knob set, the redirect carries a code
  // and the refusal only comes at the exchange.
  auto conflict = linked_signin("sam.rivera@example.net");
  auto ex = call("POST", "/auth/desktop/exchange", json{{"code", conflict["code"]}}.dump());
  EXPECT_EQ(ex.status, 409);
  EXPECT_EQ(ex.body["error"], "account_belongs_to_other_user");
  EXPECT_EQ(call("GET", "/api/me", "", mine).status, 200);
}

TEST_F(SignInTest, BrowserSignInSetsAnHttpOnlyCookieAndLinksWithIt) {
  std::string state = start("");
  // The client has to be named here, since submit defaults to desktop.
  auto r = submit(state, "email=web%40example.com&calendar=1&offline=1&contacts=1", "web");
  auto p = redirect_params(r, "/");
  EXPECT_TRUE(p.contains("created"));
  std::string cookie = r.header("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Lax"), std::string::npos);
  // Cuts out the text between the first '=' and the first ';'. For "fw_session=abc; HttpOnly"
  // these are at 10 and 14, so it takes 14 - 10 - 1 = 3 characters from 11: "abc".
  std::string value = cookie.substr(cookie.find('=') + 1, cookie.find(';') - cookie.find('=') - 1);
  std::map<std::string, std::string> headers{{"cookie", "fw_session=" + value},
                                             {"host", "127.0.0.1:1"}};
  auto profile = call("GET", "/api/me", "", "", headers);
  ASSERT_EQ(profile.status, 200);

  // Connecting another account from the same browser attaches it to this user.
  state = start("", headers);
  // The cookie goes with the callback as well as with the start, as a browser would send it.
  submit(state, "email=web2%40example.com&calendar=1&offline=1&contacts=1", "web", headers);
  EXPECT_EQ(call("GET", "/api/me", "", "", headers).body["accounts"].size(), 2U);

  // The connect link opened in another browser profile answers linked=<email>.
  std::string link = call("POST", "/api/desktop/link-token", "", value).body["token"];
  // No cookie is sent this time, so the link token alone says which user the new account belongs
  // to.
  state = start("link=" + link);
  p = redirect_params(
      submit(state, "email=web3%40example.com&calendar=1&offline=1&contacts=1", "web"), "/");
  EXPECT_EQ(p["linked"], "web3@example.com");
}

TEST_F(SignInTest, OnlyTheAppSchemeIsAccepted) {
  // A refused scheme is answered with a plain 400, not with a redirect.
  EXPECT_EQ(call("GET", "/auth/google/start?client=desktop&scheme=https").status, 400);
  EXPECT_EQ(call("GET", "/auth/google/start?client=desktop&scheme=javascript").status, 400);
}

TEST_F(SignInTest, ConsentPageEscapesIdentities) {
  // Creates an identity with markup in its address, which the consent page then lists.
  call("POST", "/_local/session", json{{"email", "<script>x@example.com"}}.dump());
  auto page = call("GET", "/auth/google/start?client=desktop");
  EXPECT_EQ(page.raw.body.find("<script>x"), std::string::npos);
  // Also proves that the address is on the page at all; without it, the check above would pass if
  // the page left the identity out.
  EXPECT_NE(page.raw.body.find("&lt;script&gt;x@example.com"), std::string::npos);
}

TEST_F(SignInTest, AutomaticDecisionForHeadlessTests) {
  // With local_auto the start answers with the final redirect at once, so the start helper, which
  // expects a page, cannot be used.
  auto r = call(
      "GET",
      "/auth/google/start?client=desktop&local_auto=auto%40example.com&grant=calendar,offline");
  auto p = redirect_params(r, "ferrowin://auth?");
  EXPECT_TRUE(p.contains("code"));
  // The grant list has no contacts, which sets the same flag as an unchecked box on the page.
  EXPECT_TRUE(p.contains("people"));
}

TEST_F(SignInTest, RefusedStartsWriteNothing) {
  auto states = [this] {
    store::Statement q(db, "SELECT COUNT(*) FROM auth_states");
    q.step();
    return q.int64(0);
  };
  // The second query decodes to a raw 0xFF byte, which is not valid UTF-8.
  for (const char* query :
       {"client=desktop&local_auto=not-an-email", "client=desktop&local_auto=%FFx%40example.com",
        "client=desktop&scheme=https", "client=desktop&link=unknown"}) {
    auto r = call("GET", std::string("/auth/google/start?") + query);
    // Some starts are refused with an error status and others may be redirected, so anything from
    // 300 up counts; the row count is the real check.
    EXPECT_GE(r.status, 300) << query;
    EXPECT_EQ(states(), 0) << query;
  }
  start("client=desktop");
  // The counter-check: a good start does add a row, so the zeros above mean something.
  EXPECT_EQ(states(), 1);
}

TEST_F(SignInTest, AutomaticConsentIgnoresTheSessionCookie) {
  call("POST", "/_local/seed");
  std::string cookie;
  auto reply = submit(start("client=web"),
                      "email=victim%40example.com&calendar=1&contacts=1&offline=1", "web");
  for (const auto& [k, v] : reply.raw.headers) {
    // Keeps only the name=value part before the attributes, which is the form a Cookie request
    // header takes.
    if (k == "Set-Cookie") cookie = v.substr(0, v.find(';'));
  }
  // With an empty cookie the requests below would carry no session, and the test would prove
  // nothing.
  ASSERT_FALSE(cookie.empty());
  // A link on another site, followed with the browser's Lax cookie attached.
  call("GET", "/auth/google/start?local_auto=attacker%40example.com", "", "", {{"cookie", cookie}});
  call("GET", "/auth/google/start?client=web&local_auto=attacker%40example.com", "", "",
       {{"cookie", cookie}});
  auto me = call("GET", "/api/me", "", "", {{"cookie", cookie}});
  ASSERT_EQ(me.status, 200);
  // Still one account: neither automatic sign-in attached its address to the user the cookie
  // belongs to.
  ASSERT_EQ(me.body["accounts"].size(), 1U);
  EXPECT_EQ(me.body["accounts"][0]["email"], "victim@example.com");
}

}  // namespace
}  // namespace ferrowin::cloud
