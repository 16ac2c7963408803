// App passwords below the routes: the Basic header's two halves, what a typed password may
// look like, and the per-address limit on wrong ones.
#include "app_passwords/app_passwords.hpp"

#include <gtest/gtest.h>

namespace ferrowin::cloud::app_passwords {
namespace {

TEST(AppPasswordsBasic, ReadsTheUserNameAndPasswordOfABasicHeader) {
  struct Case {
    const char* header;
    const char* user;
    const char* password;
  };
  for (const Case& c : {
           // "someone@example.com:abcd-efgh:ijkl": a colon in the password stays.
           Case{"Basic c29tZW9uZUBleGFtcGxlLmNvbTphYmNkLWVmZ2g6aWprbA==", "someone@example.com",
                "abcd-efgh:ijkl"},
           Case{"  basic OnB3  ", "", "pw"},           // ":pw", any case of the scheme
           Case{"Basic IEFAYi5jIDo=", " A@b.c ", ""},  // " A@b.c :" kept as typed
       }) {
    auto login = basic_login(c.header);
    ASSERT_TRUE(login) << c.header;
    EXPECT_EQ(login->user, c.user) << c.header;
    EXPECT_EQ(login->password, c.password) << c.header;
  }
  for (const char* bad :
       {"", "Bearer abc", "Basic", "Basic !!!", "Basic bm9jb2xvbg==", "Digest dXNlcjpwdw=="}) {
    EXPECT_FALSE(basic_login(bad)) << bad;
  }
}

TEST(AppPasswordsLimiter, TenFailuresLockAnAddressUntilItsWindowEnds) {
  FailureLimiter limiter;
  const std::int64_t t0 = 1'000'000;
  for (int i = 0; i < FailureLimiter::kFailures - 1; ++i) limiter.failed("10.0.0.1", t0 + i);
  EXPECT_EQ(limiter.blocked_for("10.0.0.1", t0 + 100), 0);
  limiter.failed("10.0.0.1", t0 + 100);
  EXPECT_EQ(limiter.blocked_for("10.0.0.1", t0 + 100), FailureLimiter::kWindowMs - 100);
  EXPECT_EQ(limiter.blocked_for("10.0.0.2", t0 + 100), 0) << "another address is not locked";
  EXPECT_EQ(limiter.blocked_for("10.0.0.1", t0 + FailureLimiter::kWindowMs), 0);
  // The window ended, so the count starts again.
  limiter.failed("10.0.0.1", t0 + FailureLimiter::kWindowMs + 1);
  EXPECT_EQ(limiter.blocked_for("10.0.0.1", t0 + FailureLimiter::kWindowMs + 1), 0);
}

TEST(AppPasswordsLimiter, ASuccessClearsTheCount) {
  FailureLimiter limiter;
  for (int i = 0; i < FailureLimiter::kFailures - 1; ++i) limiter.failed("a", i);
  limiter.succeeded("a");
  limiter.failed("a", 50);
  EXPECT_EQ(limiter.blocked_for("a", 50), 0);
}

}  // namespace
}  // namespace ferrowin::cloud::app_passwords
