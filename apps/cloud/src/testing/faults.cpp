/*
 * Turns JSON bodies into checked fault rules, hands a request the first rule that matches it, and
 * parks request threads until a test lets them go. Rules stay in the order they were added, and a
 * match spends one of the rule's uses. Parked requests draw rising ids from one counter, and a
 * release raises a threshold that each waiter compares with its own id. Rules and holds are
 * guarded by separate mutexes, one in each object.
 */
#include "testing/faults.hpp"

namespace ferrowin::cloud::testing {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with single-star backtracking: linear in practice.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    // Tested before the literal comparison, so a '*' in the pattern stays a wildcard even where
    // the text has a '*' too.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Only the latest star is retried: whatever an earlier one could give up, the later one can
      // absorb.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool beside_held(std::string_view path) {
  for (std::string_view base : {"/_local/holds", "/_local/notices"}) {
    if (path.substr(0, base.size()) != base) continue;
    // The base must end the path or be followed by '/', so "/_local/holds/release" passes and
    // "/_local/holdsx" does not.
    if (path.size() == base.size() || path[base.size()] == '/') return true;
  }
  return false;
}

// Stops at the first problem found; an absent optional key keeps FaultRule's default, so a bare
// path and status give one use for any method.
Result<FaultRule> FaultRules::parse(const nlohmann::json& body) {
  if (!body.is_object()) return bad_request("A fault rule must be a JSON object.");
  FaultRule rule;
  if (body.contains("method")) {
    if (!body["method"].is_string()) return bad_request("method must be text.");
    rule.method = body["method"].get<std::string>();
    // take() compares methods exactly, so "get" is stored as "GET". The cast matters because
    // toupper is undefined for negative char values.
    for (char& c : rule.method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (!body.contains("path") || !body["path"].is_string() ||
      body["path"].get<std::string>().empty()) {
    return bad_request("path must be a non-empty pattern such as /api/events*.");
  }
  rule.path = body["path"].get<std::string>();
  if (body.contains("status")) {
    if (!body["status"].is_number_integer()) return bad_request("status must be a number.");
    rule.status = body["status"].get<int>();
    if (rule.status != 0 && (rule.status < 400 || rule.status > 599)) {
      return bad_request("status must be 400 to 599, or 0 for a delay only.");
    }
  }
  if (body.contains("error")) {
    if (!body["error"].is_string()) return bad_request("error must be text.");
    rule.error = body["error"].get<std::string>();
  }
  for (const auto& [key, target, max] :
       {std::tuple<const char*, int*, int>{"times", &rule.remaining, 1000000},
        {"delayMs", &rule.delay_ms, 120000}}) {
    if (!body.contains(key)) continue;
    if (!body[key].is_number_integer() || body[key].get<int>() < 0 || body[key].get<int>() > max) {
      return bad_request(std::string(key) + " must be a whole number from 0 to " +
                         std::to_string(max) + ".");
    }
    *target = body[key].get<int>();
  }
  if (body.contains("hold")) {
    if (!body["hold"].is_boolean()) return bad_request("hold must be true or false.");
    rule.hold = body["hold"].get<bool>();
  }
  if (rule.hold && (rule.status != 0 || rule.delay_ms != 0)) {
    return bad_request("A hold rule takes no status or delayMs: the request is answered as usual.");
  }
  if (rule.status == 0 && rule.delay_ms == 0 && !rule.hold)
    return bad_request("A rule needs a status, a delayMs or hold: true.");
  // The shared range check above lets 0 through because delayMs may be 0; a rule with no uses is
  // refused here.
  if (rule.remaining == 0) return bad_request("times must be at least 1.");
  return rule;
}

// An earlier rule shadows later ones that also match until its uses run out.
std::optional<FaultRule> FaultRules::take(std::string_view method, std::string_view path) {
  std::lock_guard lock(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if ((it->method == "*" || it->method == method) && glob_match(it->path, path)) {
      // Copied before the count-down, since the erase would destroy the rule; the copy's
      // `remaining` still includes this use.
      FaultRule hit = *it;
      if (--it->remaining <= 0) rules_.erase(it);
      return hit;
    }
  }
  return std::nullopt;
}

nlohmann::json FaultRules::describe() const {
  std::lock_guard lock(mutex_);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& r : rules_) {
    list.push_back({{"method", r.method},
                    {"path", r.path},
                    {"status", r.status},
                    {"error", r.error},
                    {"times", r.remaining},
                    {"delayMs", r.delay_ms},
                    {"hold", r.hold}});
  }
  return {{"faults", list}};
}

void RequestHolds::wait(std::string_view method, std::string_view path) {
  std::unique_lock lock(mutex_);
  if (stopped_ || making_way_ > 0) return;
  const std::uint64_t id = next_id_++;
  held_.push_back({id, std::string(method), std::string(path)});
  // The predicate also covers spurious wake-ups. If ids 1 and 2 are held, a release sets the
  // threshold to 2, and a request arriving afterwards gets id 3 and waits for the next one.
  wake_.wait(lock, [&] { return stopped_ || id <= released_through_; });
  // Waiters wake in no fixed order, so each finds its own entry by id rather than by position.
  std::erase_if(held_, [id](const Held& h) { return h.id == id; });
  ++released_count_;
}

std::size_t RequestHolds::release() {
  std::size_t n = 0;
  {
    std::lock_guard lock(mutex_);
    released_through_ = next_id_ - 1;
    n = held_.size();
  }
  wake_.notify_all();
  return n;
}

RequestHolds::Way::Way(RequestHolds& holds) : holds_(holds) {
  {
    std::lock_guard lock(holds_.mutex_);
    // Raised before the release, so a request arriving between the two steps is not held. The
    // lock's scope ends first because release() takes the same non-recursive mutex.
    ++holds_.making_way_;
  }
  holds_.release();
}

RequestHolds::Way::~Way() {
  std::lock_guard lock(holds_.mutex_);
  // A count rather than a flag: with overlapping Ways, holding resumes only when the last one is
  // gone.
  --holds_.making_way_;
}

void RequestHolds::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

nlohmann::json RequestHolds::describe() const {
  std::lock_guard lock(mutex_);
  nlohmann::json list = nlohmann::json::array();
  for (const Held& h : held_) {
    // Released but not yet back on its way: no longer held.
    if (h.id <= released_through_) continue;
    list.push_back({{"id", h.id}, {"method", h.method}, {"path", h.path}});
  }
  // The count grows as each waiter leaves wait(), so it can trail the number release() returned.
  return {{"held", list}, {"released", released_count_}};
}

}  // namespace ferrowin::cloud::testing
