#pragma once
// Injected failures for client tests: a rule matches a method and a path pattern
// ("*" matches any run of characters) and answers with a status and `error`, only
// delays the real answer, or holds the request where its work is done until the
// test lets it go, for its next N matching requests.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace ferrowin::cloud::testing {

struct FaultRule {
  std::string method = "*";
  std::string path;
  int status = 0;  // 0: no refusal, only the delay or the hold
  std::string error;
  int remaining = 1;
  int delay_ms = 0;
  bool hold = false;
};

bool glob_match(std::string_view pattern, std::string_view text);

// Whether a path is one of the test-surface routes answered beside held requests
// (/_local/holds... and /_local/notices...): they take no lock but their own.
bool beside_held(std::string_view path);

class FaultRules {
 public:
  static Result<FaultRule> parse(const nlohmann::json& body);
  void add(FaultRule rule) {
    std::lock_guard lock(mutex_);
    rules_.push_back(std::move(rule));
  }
  void clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
  }
  // The first rule matching the request, counted down (and dropped when used up).
  // Requests on several threads count down one rule without losing a count.
  std::optional<FaultRule> take(std::string_view method, std::string_view path);
  nlohmann::json describe() const;
  bool any() const {
    std::lock_guard lock(mutex_);
    return !rules_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<FaultRule> rules_;
};

// Requests a hold rule caught, each waiting on the thread that would do its work
// (and holding what that work holds) until the test releases it. A test learns
// from describe() that its request is being held, so it needs no sleep to be
// sure the work has begun. Nothing is held for ever: release() lets every held
// request go, and once stop() is called no request waits at all.
class RequestHolds {
 public:
  RequestHolds() = default;
  RequestHolds(const RequestHolds&) = delete;
  RequestHolds& operator=(const RequestHolds&) = delete;
  ~RequestHolds() { stop(); }

  // Blocks the calling thread until the request is released; at once while
  // stopped or while make_way() is in force.
  void wait(std::string_view method, std::string_view path);
  // Lets every request held now go; answers how many there were.
  std::size_t release();
  // For work that would otherwise wait for held requests (the test surface runs
  // alone): releases them, and none is held until the Way is gone.
  class Way {
   public:
    explicit Way(RequestHolds& holds);
    ~Way();
    Way(const Way&) = delete;
    Way& operator=(const Way&) = delete;

   private:
    RequestHolds& holds_;
  };
  // Releases every held request and holds none from now on (the service stops).
  void stop();
  // {held: [{id, method, path}], released}: released counts every request let go.
  nlohmann::json describe() const;

 private:
  struct Held {
    std::uint64_t id;
    std::string method;
    std::string path;
  };
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Held> held_;
  std::uint64_t next_id_ = 1;
  std::uint64_t released_through_ = 0;  // every hold with an id up to this may go
  std::uint64_t released_count_ = 0;
  int making_way_ = 0;
  bool stopped_ = false;
};

}  // namespace ferrowin::cloud::testing
