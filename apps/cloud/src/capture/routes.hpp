#pragma once
#include <optional>
#include <string>

#include "core/clock.hpp"
#include "core/knobs.hpp"
#include "http/router.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::capture {

// Largest request body POST /api/quickadd takes: a Base64 image at the largest
// `maxImageBytes` plus the JSON around it.
inline constexpr std::size_t kBodyLimit = 12 * 1024 * 1024;

// POST /api/quickadd: typed text or a screenshot into an event draft.
void add_routes(http::Router& router, store::Database& db, const ServiceClock& clock,
                const Knobs& knobs);

// The quick-add knobs of the test surface: applied to `next`, or a readable error.
std::optional<std::string> apply_knobs(const nlohmann::json& body, Knobs& next);
void describe_knobs(const Knobs& knobs, nlohmann::json& out);
// "off", "canned" or "ocr": the knob, else OCR when the engine is built in.
std::string effective_vision(const Knobs& knobs);

// The schema of the daily quick-add counter.
const char* schema_v1();

}  // namespace ferrowin::cloud::capture
