#pragma once
// Answers built from domain results: the error's status and text, or the value.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "http/message.hpp"

namespace ferrowin::cloud::http {

inline Response from_status(const Status& s, int ok_status = 200) {
  if (!s.ok()) return Response::error(s.error().status, s.error().error);
  return Response::json(ok_status, nlohmann::json::object());
}

inline Response from_result(const Result<nlohmann::json>& r, int ok_status = 200) {
  if (!r.ok()) return Response::error(r.error().status, r.error().error);
  return Response::json(ok_status, r.value());
}

}  // namespace ferrowin::cloud::http
