#include "http/router.hpp"

#include <stdexcept>

namespace ferrowin::cloud::http {
namespace {

bool is_param(const std::string& part) { return part.size() > 1 && part.front() == ':'; }

std::vector<std::string> split_pattern(std::string_view pattern) {
  std::vector<std::string> parts;
  while (!pattern.empty()) {
    auto slash = pattern.find('/');
    if (slash != 0) parts.emplace_back(pattern.substr(0, slash));
    if (slash == std::string_view::npos) break;
    pattern.remove_prefix(slash + 1);
  }
  return parts;
}

// Whether the pattern fits; when it does, the parameters it binds.
bool fits(const std::vector<std::string>& parts, const std::vector<std::string>& segments,
          Params* params) {
  if (parts.size() != segments.size()) return false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (is_param(parts[i])) {
      if (params != nullptr) (*params)[parts[i].substr(1)] = segments[i];
    } else if (parts[i] != segments[i]) {
      return false;
    }
  }
  return true;
}

// Whether pattern `a` is more specific than `b`: a literal where the other has
// a parameter, at the first place they differ.
bool more_specific(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (is_param(a[i]) != is_param(b[i])) return !is_param(a[i]);
  }
  return false;
}

}  // namespace

const std::string& Call::param(std::string_view name) const {
  auto it = params.find(name);
  if (it == params.end()) throw std::logic_error("route has no parameter " + std::string(name));
  return it->second;
}

void Router::add(Route route) {
  auto parts = split_pattern(route.pattern);
  entries_.push_back({std::move(route), std::move(parts)});
}

Router::Match Router::match(std::string_view method,
                            const std::vector<std::string>& segments) const {
  // The most specific pattern that fits decides; the others sharing that
  // pattern give the methods for 405's Allow.
  const std::vector<std::string>* best = nullptr;
  for (const Entry& e : entries_) {
    if (!fits(e.parts, segments, nullptr)) continue;
    if (best == nullptr || more_specific(e.parts, *best)) best = &e.parts;
  }
  Match m;
  if (best == nullptr) return m;
  for (const Entry& e : entries_) {
    if (e.parts != *best) continue;
    if (e.route.method == method || e.route.method == "*") {
      m.route = &e.route;
      fits(e.parts, segments, &m.params);
      return m;
    }
    if (!m.allow.empty()) m.allow += ", ";
    m.allow += e.route.method;
  }
  return m;
}

}  // namespace ferrowin::cloud::http
