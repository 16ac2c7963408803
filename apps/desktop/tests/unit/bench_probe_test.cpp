/*
 * Checks how the bench probe reads its stay time and what its script must contain.
 */
#include "lib/bench_probe.hpp"

#include <gtest/gtest.h>

namespace ferrowin {
namespace {

TEST(BenchProbeTest, StayTakesOnlyAWholeNumberOfMillisecondsInRange) {
  // Anything unset, malformed or out of range falls back to 1500. The upper limit is inclusive:
  // 600000 is taken and 600001 is not.
  struct Case {
    const char* value;
    unsigned ms;
  } cases[] = {
      {nullptr, 1500},  {"", 1500},   {"6000", 6000}, {"0", 0},      {"600000", 600000},
      {"600001", 1500}, {"-5", 1500}, {"5s", 1500},   {" 60", 1500}, {"99999999999", 1500},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bench_stay_ms(c.value), c.ms) << (c.value ? c.value : "(unset)");
}

// Looks for fragments, so the rest of the script may change freely.
TEST(BenchProbeTest, ProbeReportsToItsHandlerWithTheWeekPaintedMessage) {
  const std::string script = bench_probe_script();
  EXPECT_NE(script.find("messageHandlers.ferrowinBench"), std::string::npos);
  EXPECT_NE(script.find("postMessage(\"week-painted\")"), std::string::npos);
  EXPECT_NE(script.find(".time-grid .timed-event"), std::string::npos);
}

}  // namespace
}  // namespace ferrowin
