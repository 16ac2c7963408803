#pragma once
// Offsets of a zone after the last change its compiled file lists. The system's
// zone files spell out every change up to 2037 and leave the years after to the
// POSIX TZ rule at their end (RFC 8536), which the date library does not read:
// without it a London wall in July 2040 would keep the winter offset.
#include <date/tz.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace ferrowin::cloud::zones {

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
std::chrono::seconds offset_at(const date::time_zone& zone, std::chrono::sys_seconds t);

// The instant of local wall `wall` by the zone file's closing rule, the way the
// client resolves walls (a wall in a gap moves forward by the gap, a wall in a
// fold takes the earlier instant); nullopt while the file's listed changes
// still answer, and the date library's own answer stands.
std::optional<std::chrono::sys_seconds> wall_by_closing_rule(const date::time_zone& zone,
                                                             date::local_seconds wall);

}  // namespace ferrowin::cloud::zones
