#pragma once
// The names the service may be reached at. A page on any other name (a DNS
// rebinding attack points a name the attacker owns at 127.0.0.1) is refused
// before anything runs, and the browser session cookie counts only when the
// request's Origin is one of these names too.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowin::cloud::http {

class HostPolicy {
 public:
  // Loopback names ("localhost", "127.0.0.1", "::1") plus `extra` names or
  // addresses (the listen address, names from settings). Any port is accepted:
  // the name is what an attacker cannot choose.
  explicit HostPolicy(const std::vector<std::string>& extra = {});

  // Whether a Host header names this service. An absent Host is allowed: browsers
  // always send one, so its absence is no page's doing.
  bool allows_host(std::string_view host_header) const;
  // Whether an Origin is a plain-HTTP page on one of the names, served from the
  // same authority (name and port) as the request's Host.
  bool same_origin(std::string_view origin, std::string_view host_header) const;
  const std::set<std::string>& names() const { return names_; }

 private:
  std::set<std::string> names_;  // lower case, IPv6 without brackets
};

// "Name:port" or "[v6]:port" split into the lower-case name and the port text;
// nothing for a malformed authority.
struct Authority {
  std::string name;
  std::string port;
};
bool parse_authority(std::string_view text, Authority& out);

}  // namespace ferrowin::cloud::http
