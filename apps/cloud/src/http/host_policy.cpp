/*
 * Decides whether a request's Host and Origin name a host this server answers to. Both checks pass
 * their text through parse_authority, which splits it into a lower-case name and a port, and then
 * look the name up in a set filled at construction.
 */
#include "http/host_policy.hpp"

#include "core/text.hpp"

namespace ferrowin::cloud::http {

// Writes to out only on success. For localhost:8080 the name is localhost and the port 8080;
// without a port, that field is empty.
bool parse_authority(std::string_view text, Authority& out) {
  if (text.empty() || text.size() > 255) return false;
  std::string_view name;
  std::string_view rest;
  if (text.front() == '[') {
    auto close = text.find(']');
    if (close == std::string_view::npos) return false;
    name = text.substr(1, close - 1);
    rest = text.substr(close + 1);
  } else {
    // The first colon ends the name, so an IPv6 address needs brackets: bare ::1 yields an empty
    // name and is refused.
    auto colon = text.find(':');
    name = text.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
  }
  if (name.empty()) return false;
  if (!rest.empty()) {
    if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return false;
    rest.remove_prefix(1);
    if (rest.find_first_not_of("0123456789") != std::string_view::npos) return false;
  }
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == ':' || c == '_';
    if (!ok) return false;
  }
  out.name = text::ascii_lower(name);
  // A trailing dot names the same host; browsers keep it, so fold it here.
  if (out.name.size() > 1 && out.name.back() == '.') out.name.pop_back();
  out.port = std::string(rest);
  return true;
}

HostPolicy::HostPolicy(const std::vector<std::string>& extra)
    : names_{"localhost", "127.0.0.1", "::1"} {
  for (const auto& name : extra) {
    Authority a;
    // An entry's port is dropped, and an entry that does not parse is skipped without an error.
    if (parse_authority(name, a)) names_.insert(a.name);
  }
}

bool HostPolicy::allows_host(std::string_view host_header) const {
  if (host_header.empty()) return true;
  Authority a;
  return parse_authority(host_header, a) && names_.contains(a.name);
}

bool HostPolicy::same_origin(std::string_view origin, std::string_view host_header) const {
  constexpr std::string_view scheme = "http://";
  // An https origin or the literal null is refused here.
  if (origin.substr(0, scheme.size()) != scheme) return false;
  Authority from;
  Authority host;
  if (!parse_authority(origin.substr(scheme.size()), from) || !names_.contains(from.name)) {
    return false;
  }
  // Without a Host (an HTTP/1.0 caller) the name check alone stands.
  if (host_header.empty()) return true;
  // Ports are compared as text, so localhost:8080 and localhost:3000 are different origins.
  return parse_authority(host_header, host) && names_.contains(host.name) &&
         host.name == from.name && host.port == from.port;
}

}  // namespace ferrowin::cloud::http
