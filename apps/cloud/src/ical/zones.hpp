#pragma once
// Zone resolution shared by the reader: names and VTIMEZONE rules to IANA zones.
#include <libical/ical.h>

#include <string_view>

#include "ical/calendar.hpp"

namespace ferrowin::cloud::ical::detail {

// The IANA zone whose UTC offsets agree with a VTIMEZONE's at every sample
// taken over the years around `year`, or nullptr when none does.
const date::time_zone* zone_matching_rules(icaltimezone* zone, int year);

}  // namespace ferrowin::cloud::ical::detail
