/*
 * Checks which addresses may be passed to the desktop for opening, both as a yes or no answer and
 * as the error from a refused open.
 */
#include "lib/opener.hpp"

#include <gtest/gtest.h>

namespace ferrowin {
namespace {

// Web addresses need // and a host, and HTTPS in capitals still counts; mailto and tel need
// something after the colon. A line break spoils an otherwise good address.
TEST(OpenerTest, OnlyWebMailAndPhoneAddressesOpen) {
  struct Case {
    const char* address;
    bool openable;
  } cases[] = {
      {"https://www.google.com/maps/search/?api=1&query=Tokyo", true},
      {"http://localhost:8787/auth/google/start", true},
      {"HTTPS://example.com", true},
      {"mailto:someone@example.com", true},
      {"tel:+81312345678", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ferrowin://auth?code=x", false},
      {"smb://server/share", false},
      {"/usr/bin/xterm", false},
      {"https:", false},
      {"https:example.com", false},
      {"http://", false},
      {"mailto:", false},
      {"https://example.com/\nrm -rf", false},
      {"", false},
      {"ht tp://example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_address(c.address), c.openable) << c.address;
}

TEST(OpenerTest, RefusedAddressesNeverReachAHandler) {
  auto opened = open_address("file:///etc/passwd");
  ASSERT_FALSE(opened.ok());
  // The message repeats the address, so the whole text is compared.
  EXPECT_EQ(opened.error(),
            "refused to open file:///etc/passwd: only http, https, mailto and tel addresses may be "
            "opened");
}

}  // namespace
}  // namespace ferrowin
