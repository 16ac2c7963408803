#pragma once
// Pieces of the event writes that the series scopes share with single writes.
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "events/event_write.hpp"

namespace ferrowin::cloud::events {

// The stand-in link of a Meet created for an event.
std::string meet_link_for(std::string_view id);
// The timing a write leaves: its own start, end, zone and all-day over the current ones.
Result<Timing> patched_timing(const EventWrite& w, const Timing& current);

}  // namespace ferrowin::cloud::events
