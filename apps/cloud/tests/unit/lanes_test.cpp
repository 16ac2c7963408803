// Which thread a request runs on is read from its route: quick look-ups where
// they were read, long reads and quick add beside the other reads, changes on
// the writing thread, the test surface alone.
#include <gtest/gtest.h>

#include "service_fixture.hpp"

namespace ferrowin::cloud {
namespace {

using testutil::ServiceTest;

class Lanes : public ServiceTest {
 protected:
  Lane lane(const std::string& method, const std::string& target) {
    http::Request r;
    r.method = method;
    auto q = target.find('?');
    r.path = target.substr(0, q);
    if (q != std::string::npos) r.query = target.substr(q + 1);
    return service->lane(r);
  }
};

TEST_F(Lanes, EachRequestRunsWhereItsRouteSays) {
  const struct {
    const char* method;
    const char* target;
    Lane lane;
  } cases[] = {
      {"GET", "/api/places/autocomplete?q=tok", Lane::kHere},
      {"GET", "/api/places/details?placeId=x", Lane::kHere},
      {"GET", "/api/annotations?start=2026-03-02&days=42", Lane::kHere},
      // Same path, another method: the change is not a quick read.
      {"PUT", "/api/annotations", Lane::kWrite},
      {"GET", "/api/events?start=2026-03-02&days=7&tz=UTC", Lane::kRead},
      {"GET", "/api/places/reverse?lat=1&lng=2", Lane::kRead},
      {"POST", "/api/quickadd", Lane::kRead},
      {"POST", "/api/events", Lane::kWrite},
      {"GET", "/auth/google/start", Lane::kWrite},
      {"GET", "/api/no-such-route", Lane::kRead},
      {"POST", "/api/no-such-route", Lane::kWrite},
      {"POST", "/_local/reset", Lane::kAlone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lane(c.method, c.target), c.lane) << c.method << ' ' << c.target;
  }
}

}  // namespace
}  // namespace ferrowin::cloud
