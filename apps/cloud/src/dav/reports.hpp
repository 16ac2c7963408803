#pragma once
// REPORT on a calendar collection: calendar-query (with a time-range),
// calendar-multiget and sync-collection.
#include "dav/properties.hpp"

namespace ferrowin::cloud::dav {

http::Response report(const store::Database& db, const http::Request& request,
                      const Resource& calendar);

// The sync-token of a collection at a stamp, and the stamp of a token this
// service issued; nothing for any other text.
std::string sync_token(std::int64_t seq);
std::optional<std::int64_t> parse_sync_token(std::string_view token);

}  // namespace ferrowin::cloud::dav
