#pragma once
// A travel block written for a meeting (its travel_for_event_id names the
// meeting's event or occurrence id) follows that meeting: it moves with the
// meeting, keeping its gap and its length, and goes when the meeting is deleted
// or declined. Editing the block by hand detaches it, so a block the user has
// changed is theirs and is left alone from then on.
#include <string_view>

#include "events/event_write.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::events {

// Moves the user's blocks for `meeting` by the shift of its start from `was`
// to `now`; drops them when the meeting is no longer timed.
void move_travel_blocks(store::Database& db, std::string_view user_id, std::string_view meeting,
                        const Timing& was, const Timing& now);
// Deletes the user's blocks for `meeting`, and for each of its occurrences when
// it is a repeating event.
void drop_travel_blocks(store::Database& db, std::string_view user_id, std::string_view meeting);

}  // namespace ferrowin::cloud::events
