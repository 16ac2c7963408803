#pragma once
// Calendars subscribed to a published feed: read-only calendars whose events
// are replaced by each good copy of the feed. A refresh that fails keeps the
// last good copy and records the error for the calendar tab.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "core/clock.hpp"
#include "core/result.hpp"
#include "events/time_forms.hpp"
#include "exchange/feed_fetch.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::exchange {

inline constexpr std::int64_t kRefreshEveryMs = 30 * 60 * 1000;

class SubscriptionService {
 public:
  using Changed = std::function<void(const std::string& user_id)>;
  SubscriptionService(store::Database& db, ServiceClock& clock, FeedPolicy policy, Changed changed);
  ~SubscriptionService();
  SubscriptionService(const SubscriptionService&) = delete;
  SubscriptionService& operator=(const SubscriptionService&) = delete;

  // POST /api/subscriptions {url, name?}: the new calendar, once the feed was
  // read; nothing is created when it cannot be.
  Result<nlohmann::json> subscribe(std::string_view user_id, const nlohmann::json& body);
  // POST /api/subscriptions/{calendarId}/refresh: the subscription afterwards.
  Result<nlohmann::json> refresh(std::string_view user_id, std::string_view calendar_id);
  // GET /api/subscriptions.
  nlohmann::json list(std::string_view user_id);
  // DELETE /api/subscriptions/{calendarId}: the calendar goes with it.
  Status remove(std::string_view user_id, std::string_view calendar_id);

  // Refreshes, every few minutes, each subscription last refreshed 30 minutes
  // ago or more, until the service ends.
  void start_refreshing();

 private:
  struct Row {
    std::string calendar_id, user_id, url, etag, last_modified;
    std::int64_t refreshed_at = 0, good_at = 0;
    std::optional<std::string> error;
    // The zone the feed's floating times are read in: the subscriber's display
    // zone when subscribing; empty (UTC) for rows from before it was kept.
    std::string tz;
  };
  static nlohmann::json to_json(const Row& row, const std::string& name);
  static Row read_row(const store::Statement& st);
  std::optional<Row> load(std::string_view user_id, std::string_view calendar_id);
  // Fetches and stores; records the outcome either way.
  Row refresh_row(Row row);
  void store_feed(const std::string& calendar_id, const std::string& body,
                  const date::time_zone& floating);
  void refresh_due();

  store::Database& db_;
  ServiceClock& clock_;
  FeedPolicy policy_;
  Changed changed_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread refresher_;
};

}  // namespace ferrowin::cloud::exchange
