#pragma once
// Calendar objects as the DAV tree sees them: one per iCalendar uid in a
// calendar, with the change stamp its ETag and the collection's sync token are
// made of.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "events/event_store.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::dav {

struct Stamp {
  std::string uid;
  std::int64_t seq = 0;
  bool exists = true;
};

// The objects stored in a calendar now.
std::vector<Stamp> list_objects(const store::Database& db, std::string_view calendar_id);
// One object's stamp; nothing when it is not in the calendar.
std::optional<std::int64_t> object_seq(const store::Database& db, std::string_view calendar_id,
                                       std::string_view uid);
// The latest stamp of anything in or once in the calendar; 0 for none.
std::int64_t calendar_seq(const store::Database& db, std::string_view calendar_id);
// Objects stamped after `seq`, removed ones with exists = false.
std::vector<Stamp> changes_since(const store::Database& db, std::string_view calendar_id,
                                 std::int64_t seq);
// Objects that may have an occurrence within [from, to) (epoch seconds).
std::vector<std::string> uids_in_range(const store::Database& db, std::string_view calendar_id,
                                       std::int64_t from, std::int64_t to);

// Whether an object found by uids_in_range really has an occurrence (or a
// moved override) within [from, to): a series' stored span covers its whole run.
bool object_meets(const store::Database& db, std::string_view calendar_id, std::string_view uid,
                  std::int64_t from, std::int64_t to);

// The object as an iCalendar text: the event, or a series with its overrides.
std::optional<std::string> object_text(const store::Database& db, std::string_view calendar_id,
                                       std::string_view uid);
// Stores an iCalendar text as the object `uid` (its VEVENTs must carry that
// UID), replacing what the calendar held under it.
Status put_object(store::Database& db, const events::CalendarInfo& cal, std::string_view uid,
                  std::string_view text, const std::string& now_text);
// Removes the object; false when there was none.
bool delete_object(store::Database& db, std::string_view calendar_id, std::string_view uid);

// "\"<seq>\"": the ETag of an object with that stamp.
std::string etag_of(std::int64_t seq);

}  // namespace ferrowin::cloud::dav
