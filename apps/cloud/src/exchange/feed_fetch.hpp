#pragma once
// Fetching a published calendar feed: webcal://, https://, and http:// to hosts
// the operator allows. Every address a name resolves to is checked before the
// connection, also after each redirect, so a feed cannot reach the service's
// own network (loopback, link-local, private ranges) unless its host is allowed.
#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "core/result.hpp"

namespace ferrowin::cloud::exchange {

inline constexpr std::size_t kMaxFeedBytes = 20 * 1024 * 1024;
inline constexpr int kMaxFeedRedirects = 5;
inline constexpr std::chrono::seconds kFeedTimeLimit{60};

struct FeedPolicy {
  // Hosts (names or addresses, lower case) that may be fetched over plain http
  // and may lie on loopback or private addresses.
  std::set<std::string> allowed_hosts;
};

struct FeedRequest {
  std::string url;
  std::string etag, last_modified;  // from the last good copy; empty for none
};

struct FeedReply {
  bool not_modified = false;
  std::string body;
  std::string etag, last_modified;
};

// The address as the service fetches it: webcal:// becomes https://. An error
// sentence when the address cannot be a feed.
Result<std::string> normalise_feed_url(const std::string& url, const FeedPolicy& policy);

Result<FeedReply> fetch_feed(const FeedRequest& request, const FeedPolicy& policy);

}  // namespace ferrowin::cloud::exchange
