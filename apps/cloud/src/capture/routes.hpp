#pragma once
#include <functional>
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

class OcrPool;

// Runs work that finishes a request on another thread the way the service runs
// a request: under its state lock, with its replies for a failing database.
using Guard = std::function<http::Response(const std::function<http::Response()>&)>;

struct Deps {
  store::Database& db;
  const ServiceClock& clock;
  const Knobs& knobs;
  OcrPool& pool;
  Guard guard;
};

// POST /api/quickadd: typed text or a screenshot into an event draft. A
// screenshot is read on the OCR pool; its reply comes through Response::later.
void add_routes(http::Router& router, Deps deps);

// The quick-add knobs of the test surface: applied to `next`, or a readable error.
std::optional<std::string> apply_knobs(const nlohmann::json& body, Knobs& next);
void describe_knobs(const Knobs& knobs, nlohmann::json& out);
// "off", "canned" or "ocr": the knob, else OCR when the engine is built in.
std::string effective_vision(const Knobs& knobs);

// The schema of the daily quick-add counter.
const char* schema_v1();

}  // namespace ferrowin::cloud::capture
