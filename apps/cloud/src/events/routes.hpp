#pragma once
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "events/event_service.hpp"
#include "http/router.hpp"

namespace ferrowin::cloud::events {

// The user's logged completions with `at` in [from_ms, to_ms).
using CompletionsFn = std::function<nlohmann::json(const std::string& user, std::int64_t from_ms,
                                                   std::int64_t to_ms)>;

// The event window, writes, answers and auto-decline. `completions`, when given,
// fills the window reply's `completions`.
void add_routes(http::Router& router, EventService& events, CompletionsFn completions = {});

}  // namespace ferrowin::cloud::events
