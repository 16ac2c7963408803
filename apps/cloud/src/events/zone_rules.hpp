#pragma once
// Offsets of a zone after the last change its compiled file lists. The system's
// zone files spell out every change up to 2037 and leave the years after to the
// POSIX TZ rule at their end (RFC 8536), which the date library does not read:
// without it a London wall in July 2040 would keep the winter offset.
#include <date/tz.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace ferrowin::cloud::events {

// A POSIX TZ rule such as "GMT0BST,M3.5.0/1,M10.5.0": a standard offset and,
// optionally, a daylight offset with the yearly days and times it starts and ends.
class PosixRule {
 public:
  static std::optional<PosixRule> parse(std::string_view text);
  // The offset from UTC in force at `t`.
  std::chrono::seconds offset_at(std::chrono::sys_seconds t) const;

  struct Day {
    enum class Kind { kMonthWeekDay, kJulianNoLeap, kZeroBased } kind = Kind::kMonthWeekDay;
    int month = 0, week = 0, weekday = 0;  // Mm.w.d
    int number = 0;                        // Jn or n
    std::chrono::seconds time{7200};       // local time of the change, 02:00 unless given
  };

 private:
  std::chrono::seconds std_offset_{0};
  std::optional<std::chrono::seconds> dst_offset_;
  Day start_, end_;
};

// The rule a zone's file closes with, when it has daylight time; else nullptr.
const PosixRule* closing_rule(const date::time_zone& zone);

// The offset from UTC of `zone` at `t`, following the zone file's closing rule
// past the changes it lists.
std::chrono::seconds zone_offset(const date::time_zone& zone, std::chrono::sys_seconds t);

// The offsets around local wall `wall`: `before` is the one in force a day earlier
// and `after` a day later, and `valid_before`/`valid_after` tell whether each
// really maps back to `wall`. Past the zone file's listed changes only; otherwise
// nullopt, and the date library's own answer stands.
struct WallOffsets {
  std::chrono::seconds before, after;
  bool valid_before, valid_after;
};
std::optional<WallOffsets> closing_rule_offsets(const date::time_zone& zone,
                                                date::local_seconds wall);

}  // namespace ferrowin::cloud::events
