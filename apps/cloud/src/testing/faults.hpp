#pragma once
// Injected failures for client tests: a rule matches a method and a path pattern
// ("*" matches any run of characters) and answers with a status and `error`, or
// only delays the real answer, for its next N matching requests.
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
  int status = 0;  // 0: no refusal, only the delay
  std::string error;
  int remaining = 1;
  int delay_ms = 0;
};

bool glob_match(std::string_view pattern, std::string_view text);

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

}  // namespace ferrowin::cloud::testing
