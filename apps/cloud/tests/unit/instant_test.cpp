/*
 * Checks that milliseconds since 1970 print as UTC text in whole seconds, and that such text or
 * plain digits read back to milliseconds, with malformed text giving an empty result.
 */
#include "core/instant.hpp"

#include <gtest/gtest.h>

namespace ferrowin::cloud::instant {
namespace {

TEST(Instant, PrintsWholeSecondsWithZAndReadsItBack) {
  EXPECT_EQ(format_ms(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(format_ms(1772442000999), "2026-03-02T09:00:00Z");
  // Part seconds round down, not toward zero: 999 ms are dropped above, and -1 ms falls in the
  // last second of 1969.
  EXPECT_EQ(format_ms(-1), "1969-12-31T23:59:59Z");
  const std::pair<const char*, std::int64_t> good[] = {
      {"2026-03-02T09:00:00Z", 1772442000000},        {"2026-03-02T09:00:00.5Z", 1772442000500},
      {"2026-03-02T09:00:00.123456Z", 1772442000123}, {"1772442000000", 1772442000000},
      {"2024-02-29T00:00:00Z", 1709164800000},
  };
  for (const auto& [text, ms] : good) EXPECT_EQ(parse_ms(text), ms) << text;
  for (const char* bad : {"", "2026-03-02", "2026-03-02T09:00:00", "2026-03-02T09:00:00+09:00",
                          "2026-02-30T00:00:00Z", "2026-03-02T24:00:00Z", "2026-03-02T09:00:00.Z",
                          "2026-3-2T09:00:00Z", "12ab"}) {
    EXPECT_FALSE(parse_ms(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace ferrowin::cloud::instant
