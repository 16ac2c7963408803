/*
 * Builds a whole Service on a fresh in-memory database, a clock set to one start time and a sink
 * that only records, and lets tests send it requests as plain function calls. The schema is
 * migrated and the clock set before the service is made. A test takes a token from session_for(),
 * hands it to call() and reads the Reply, then looks into the sink or the database for side
 * effects.
 */
#pragma once
// A whole service over an in-memory database, driven without sockets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/service.hpp"
#include "core/text.hpp"
#include "store/core_schema.hpp"
#include "store/migrations.hpp"

namespace ferrowin::cloud::testutil {

// Keeps reports in order of arrival and never clears them itself; a test that counts per request
// must do so.
struct RecordingSink : ChangeSink {
  std::vector<std::string> changes;
  std::vector<std::string> revoked;
  int drops = 0;
  void changed(const std::string& user_id) override { changes.push_back(user_id); }
  void session_revoked(const std::string& token_hash) override { revoked.push_back(token_hash); }
  void drop_all() override { ++drops; }
};

struct Reply {
  int status;
  nlohmann::json body;
  http::Response raw;
  // Ignores case and takes the first match. A missing header gives an empty string, just like an
  // empty one.
  std::string header(std::string_view name) const {
    for (const auto& [k, v] : raw.headers) {
      if (text::ascii_lower(k) == text::ascii_lower(name)) return v;
    }
    return {};
  }
};

class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() : db(":memory:") {
    store::migrate(db, store::all_migrations());
    // This is 2026-03-02T09:00:00Z, the day that the tests' event queries start from.
    clock.set(std::chrono::system_clock::time_point(std::chrono::milliseconds(1772442000000)),
              true);
    ServiceOptions options;
    options.test_hooks = true;
    service = std::make_unique<Service>(db, clock, sink, options);
  }

  Reply call(const std::string& method, const std::string& target, const std::string& body = "",
             const std::string& token = "", std::map<std::string, std::string> headers = {}) {
    http::Request r;
    r.method = method;
    auto q = target.find('?');
    r.path = target.substr(0, q);
    if (q != std::string::npos) r.query = target.substr(q + 1);
    r.body = body;
    if (!token.empty()) r.headers["authorization"] = "Bearer " + token;
    // Written last, so an authorization entry from the caller replaces the one made from `token`.
    for (auto& [k, v] : headers) r.headers[k] = v;
    http::Response res = service->handle(r);
    // With exceptions off, text that is not JSON comes back as discarded and the Reply's body
    // becomes null; raw still holds the text.
    auto parsed = nlohmann::json::parse(res.text(), nullptr, false);
    return {res.status, parsed.is_discarded() ? nlohmann::json() : parsed, res};
  }

  // A session for `email`, creating the user when the e-mail is new.
  std::string session_for(const std::string& email) {
    auto r = call("POST", "/_local/session", nlohmann::json{{"email", email}}.dump());
    EXPECT_EQ(r.status, 200);
    return r.body["token"].get<std::string>();
  }

  nlohmann::json me(const std::string& token) { return call("GET", "/api/me", "", token).body; }

  store::Database db;
  ServiceClock clock;
  RecordingSink sink;
  // Declared last and so destroyed first, while the database, clock and sink it was given still
  // exist.
  std::unique_ptr<Service> service;
};

}  // namespace ferrowin::cloud::testutil
