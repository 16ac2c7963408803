#pragma once
// Resources of the DAV tree and their properties, for PROPFIND and for the
// property part of REPORT answers.
#include <string>
#include <vector>

#include "dav/xml.hpp"
#include "events/event_store.hpp"
#include "http/message.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::dav {

struct Resource {
  enum Kind { kRoot, kPrincipal, kHome, kCalendar, kObject };
  Kind kind = kRoot;
  std::string user;
  std::string href;          // path, percent-encoded, collections ending in "/"
  events::CalendarInfo cal;  // kCalendar and kObject
  std::string uid;           // kObject
  std::int64_t seq = 0;      // kObject: its stamp, when known
};

std::string href_of(const Resource& r);
std::string principal_href(const std::string& user);
std::string home_href(const std::string& user);

// A requested property by namespace and local name.
struct PropName {
  std::string ns, name;
};

// What the propfind body asks for: named properties, or all of them.
struct PropRequest {
  bool all = false;
  bool names_only = false;
  std::vector<PropName> props;
};
// The <prop> (or allprop / propname) of a propfind or report element.
PropRequest read_prop_request(const Element& parent);

// Writes one <d:response> for the resource. `calendar_data` is the object's
// text when the request asked for c:calendar-data.
void write_response(Writer& w, const store::Database& db, const Resource& r,
                    const PropRequest& asked, const std::string* calendar_data = nullptr);

http::Response multistatus(std::string body);
http::Response propfind(const store::Database& db, const http::Request& request,
                        const Resource& where);
// Properties are Ferrowin's to set: each asked change is refused with 403.
http::Response proppatch_refused(const http::Request& request, const Resource& where);

}  // namespace ferrowin::cloud::dav
