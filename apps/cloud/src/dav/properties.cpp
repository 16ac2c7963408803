/*
 * Answers PROPFIND for the tree of root, principal, home, calendar and event object, refuses
 * PROPPATCH, and holds the property writer that REPORT answers share. propfind turns the body into
 * a PropRequest and calls write_response for the resource and, unless the depth is 0, for its
 * direct children. There value() yields content as ready XML, or nothing where the resource lacks
 * the property, which sorts the answer into a 200 and a 404 group. Callers must fill in the
 * Resource and set its href beforehand, since write_response uses href as given.
 */
#include "dav/properties.hpp"

#include <optional>

#include "core/text.hpp"
#include "dav/objects.hpp"
#include "dav/reports.hpp"

namespace ferrowin::cloud::dav {
namespace {

using http::Response;

std::string enc(std::string_view segment) { return text::url_encode(segment); }

std::string href_element(std::string_view href) { return "<d:href>" + escape(href) + "</d:href>"; }

// Read and free-busy are granted on all resources. The write privileges come as one set, with bind
// covering new members of a collection and unbind their removal.
std::string privileges(bool writable) {
  std::string out = "<d:privilege><d:read/></d:privilege>";
  out += "<d:privilege><c:read-free-busy/></d:privilege>";
  if (writable) {
    out +=
        "<d:privilege><d:write/></d:privilege><d:privilege><d:write-content/></d:privilege>"
        "<d:privilege><d:bind/></d:privilege><d:privilege><d:unbind/></d:privilege>";
  }
  return out;
}

// The property's content for the resource; nothing when it has no such property.
std::optional<std::string> value(const store::Database& db, const Resource& r, const PropName& p) {
  const bool dav = p.ns == kDavNs;
  const bool cal = p.ns == kCalDavNs;
  if (dav && p.name == "resourcetype") {
    switch (r.kind) {
      case Resource::kRoot:
      case Resource::kHome:
        return "<d:collection/>";
      case Resource::kPrincipal:
        return "<d:principal/>";
      case Resource::kCalendar:
        return "<d:collection/><c:calendar/>";
      // Empty, not absent: an object has a resource type without content. write_response turns
      // this into an empty element with status 200, while nothing would be reported as 404.
      case Resource::kObject:
        return "";
    }
  }
  // Answered for all kinds, so a client can begin at any path and go on to the principal and its
  // calendar-home-set.
  if (dav && p.name == "current-user-principal") return href_element(principal_href(r.user));
  if (dav && p.name == "principal-URL" && r.kind == Resource::kPrincipal) {
    return href_element(principal_href(r.user));
  }
  if (dav && p.name == "principal-collection-set") return href_element("/dav/principals/");
  if (dav && p.name == "owner" && r.kind != Resource::kRoot) {
    return href_element(principal_href(r.user));
  }
  if (cal && p.name == "calendar-home-set" &&
      (r.kind == Resource::kPrincipal || r.kind == Resource::kRoot)) {
    return href_element(home_href(r.user));
  }
  if (dav && p.name == "displayname") {
    switch (r.kind) {
      case Resource::kRoot:
        return std::string("Ferrowin");
      case Resource::kPrincipal:
        return std::string("Ferrowin user");
      case Resource::kHome:
        return std::string("Calendars");
      case Resource::kCalendar:
        return escape(r.cal.summary);
      case Resource::kObject:
        return std::nullopt;
    }
  }
  if (dav && p.name == "current-user-privilege-set") {
    // Only calendars and objects carry a CalendarInfo; for the other kinds r.cal is not filled in
    // and must not decide.
    const bool writable =
        r.kind == Resource::kCalendar || r.kind == Resource::kObject ? r.cal.writable() : false;
    return privileges(writable);
  }
  if (r.kind == Resource::kCalendar) {
    if (p.ns == kAppleNs && p.name == "calendar-color") return escape(r.cal.color);
    if (cal && p.name == "supported-calendar-component-set") return "<c:comp name=\"VEVENT\"/>";
    if (cal && p.name == "supported-calendar-data") {
      return "<c:calendar-data content-type=\"text/calendar\" version=\"2.0\"/>";
    }
    // getctag and sync-token come from the same stamp, one as a bare number and the other in token
    // form, so they change together.
    if (p.ns == kCalServerNs && p.name == "getctag") {
      return std::to_string(calendar_seq(db, r.cal.id));
    }
    if (dav && p.name == "sync-token") return escape(sync_token(calendar_seq(db, r.cal.id)));
    if (dav && p.name == "supported-report-set") {
      std::string out;
      for (const char* rep : {"c:calendar-query", "c:calendar-multiget", "d:sync-collection"}) {
        out += "<d:supported-report><d:report><" + std::string(rep) +
               "/></d:report></d:supported-report>";
      }
      return out;
    }
  }
  if (r.kind == Resource::kObject) {
    // Uses the stamp the caller put in the resource. Left at its default of 0, objects would share
    // one tag.
    if (dav && p.name == "getetag") return escape(etag_of(r.seq));
    if (dav && p.name == "getcontenttype") {
      return std::string("text/calendar; charset=utf-8; component=vevent");
    }
  }
  return std::nullopt;
}

// What allprop and propname cover for each kind of resource.
std::vector<PropName> listed(const Resource& r) {
  // Names here must be ones value() answers for the same kind; otherwise propname would announce a
  // property that allprop then reports as 404. Properties left out, such as supported-report-set,
  // are sent only when asked for by name.
  std::vector<PropName> out{{std::string(kDavNs), "resourcetype"},
                            {std::string(kDavNs), "current-user-principal"}};
  auto add = [&out](std::string_view ns, const char* name) {
    out.push_back({std::string(ns), name});
  };
  switch (r.kind) {
    case Resource::kRoot:
      add(kDavNs, "displayname");
      break;
    case Resource::kPrincipal:
      add(kDavNs, "displayname");
      add(kDavNs, "principal-URL");
      add(kCalDavNs, "calendar-home-set");
      break;
    case Resource::kHome:
      add(kDavNs, "displayname");
      break;
    case Resource::kCalendar:
      add(kDavNs, "displayname");
      add(kAppleNs, "calendar-color");
      add(kCalDavNs, "supported-calendar-component-set");
      add(kCalServerNs, "getctag");
      add(kDavNs, "sync-token");
      break;
    case Resource::kObject:
      add(kDavNs, "getetag");
      add(kDavNs, "getcontenttype");
      break;
  }
  return out;
}

// An element for a property this writer may have no prefix for.
std::string tag_open(const PropName& p, bool empty) {
  // A namespace without a known prefix is declared on the element itself as x, so an unknown
  // property can be echoed under its own name in the 404 group. With `empty` the element closes at
  // once; otherwise tag_close must follow for the same property.
  if (auto t = prefixed(p.ns, p.name)) return "<" + *t + (empty ? "/>" : ">");
  return "<x:" + p.name + " xmlns:x=\"" + escape(p.ns) + (empty ? "\"/>" : "\">");
}
// Decides by the same prefixed() lookup as tag_open, so both ends of an element agree.
std::string tag_close(const PropName& p) {
  if (auto t = prefixed(p.ns, p.name)) return "</" + *t + ">";
  return "</x:" + p.name + ">";
}

}  // namespace

std::string principal_href(const std::string& user) { return "/dav/principals/" + enc(user) + "/"; }
std::string home_href(const std::string& user) { return "/dav/calendars/" + enc(user) + "/"; }

// Encodes user, calendar id and uid one segment at a time, so the slashes between them stay
// separators. r.href is neither read nor updated: after changing the kind, assign the result to
// it.
std::string href_of(const Resource& r) {
  switch (r.kind) {
    case Resource::kRoot:
      return "/dav/";
    case Resource::kPrincipal:
      return principal_href(r.user);
    case Resource::kHome:
      return home_href(r.user);
    case Resource::kCalendar:
      return home_href(r.user) + enc(r.cal.id) + "/";
    case Resource::kObject:
      return home_href(r.user) + enc(r.cal.id) + "/" + enc(r.uid) + ".ics";
  }
  return "/dav/";
}

PropRequest read_prop_request(const Element& parent) {
  PropRequest out;
  if (parent.child(kDavNs, "allprop")) out.all = true;
  if (parent.child(kDavNs, "propname")) out.names_only = true;
  if (const Element* prop = parent.child(kDavNs, "prop")) {
    for (const auto& c : prop->children) out.props.push_back({c.ns, c.name});
  }
  // A request that names nothing counts as one for all properties. REPORT elements are read by the
  // same rule.
  if (!out.names_only && out.props.empty()) out.all = true;
  return out;
}

void write_response(Writer& w, const store::Database& db, const Resource& r,
                    const PropRequest& asked, const std::string* calendar_data) {
  std::string found, missing;
  if (asked.names_only) {
    for (const auto& p : listed(r)) found += tag_open(p, true);
  } else {
    // Named properties stay in front when all are asked for, and a listed one already among them
    // is not added twice.
    std::vector<PropName> props = asked.props;
    if (asked.all) {
      for (auto& p : listed(r)) {
        bool dup = false;
        for (const auto& q : props) dup = dup || (q.ns == p.ns && q.name == p.name);
        if (!dup) props.push_back(std::move(p));
      }
    }
    for (const auto& p : props) {
      // The object's text comes from the caller and not from value(). A null pointer, as when the
      // object is gone, reports it as 404.
      if (r.kind == Resource::kObject && p.ns == kCalDavNs && p.name == "calendar-data") {
        if (calendar_data != nullptr) {
          found += "<c:calendar-data>" + escape(*calendar_data) + "</c:calendar-data>";
        } else {
          missing += tag_open(p, true);
        }
        continue;
      }
      if (auto v = value(db, r, p)) {
        found += v->empty() ? tag_open(p, true) : tag_open(p, false) + *v + tag_close(p);
      } else {
        missing += tag_open(p, true);
      }
    }
  }
  w.open("d:response").raw(href_element(r.href));
  // The 200 group is written even when both are empty, since a response must have a propstat or a
  // status. With only missing properties it is left out.
  if (!found.empty() || missing.empty()) {
    w.open("d:propstat").open("d:prop").raw(found).close("d:prop");
    w.leaf("d:status", "HTTP/1.1 200 OK").close("d:propstat");
  }
  if (!missing.empty()) {
    w.open("d:propstat").open("d:prop").raw(missing).close("d:prop");
    w.leaf("d:status", "HTTP/1.1 404 Not Found").close("d:propstat");
  }
  w.close("d:response");
}

Response multistatus(std::string body) {
  Response r;
  r.status = 207;
  r.content_type = "application/xml; charset=utf-8";
  r.body = std::move(body);
  return r;
}

Response propfind(const store::Database& db, const http::Request& request, const Resource& where) {
  PropRequest asked;
  // An empty PROPFIND body means allprop.
  asked.all = true;
  if (!text::trim(request.body).empty()) {
    auto parsed = parse_xml(request.body);
    if (!parsed.root) return Response::error(400, parsed.error.message);
    if (!parsed.root->is(kDavNs, "propfind")) {
      return Response::error(400, "A PROPFIND body must be a DAV:propfind element.");
    }
    asked = read_prop_request(*parsed.root);
  }
  // Only a literal 0 keeps to the resource itself; a request without the header also gets the
  // children.
  const std::string depth = text::trim(request.header("depth"));
  // Depth infinity is answered as 1: the tree below a home is only two levels.
  const bool deep = depth != "0";

  std::optional<std::string> object_data;
  Resource self = where;
  if (where.kind == Resource::kObject) {
    // The path alone does not prove that the object exists. Its stamp serves as the test and goes
    // into self for getetag.
    auto seq = object_seq(db, where.cal.id, where.uid);
    if (!seq) return Response::error(404, "No such event.");
    self.seq = *seq;
  }
  bool wants_data = false;
  for (const auto& p : asked.props)
    wants_data = wants_data || (p.ns == kCalDavNs && p.name == "calendar-data");

  Writer w;
  // Building the text loads the whole event with its guests and overrides, so it is done only when
  // asked for by name.
  if (self.kind == Resource::kObject && wants_data)
    object_data = object_text(db, self.cal.id, self.uid);
  write_response(w, db, self, asked, object_data ? &*object_data : nullptr);
  if (deep) {
    if (where.kind == Resource::kRoot) {
      Resource p = where;
      p.kind = Resource::kPrincipal;
      p.href = href_of(p);
      write_response(w, db, p, asked);
    } else if (where.kind == Resource::kHome) {
      for (const auto& cal : events::user_calendars(db, where.user)) {
        Resource c = where;
        c.kind = Resource::kCalendar;
        c.cal = cal;
        c.href = href_of(c);
        write_response(w, db, c, asked);
      }
    } else if (where.kind == Resource::kCalendar) {
      // The children take their stamps from the listing, with no lookup for each. The text is
      // still read per object when calendar-data is wanted.
      for (const auto& stamp : list_objects(db, where.cal.id)) {
        Resource o = where;
        o.kind = Resource::kObject;
        o.uid = stamp.uid;
        o.seq = stamp.seq;
        o.href = href_of(o);
        std::optional<std::string> data;
        if (wants_data) data = object_text(db, o.cal.id, o.uid);
        write_response(w, db, o, asked, data ? &*data : nullptr);
      }
    }
  }
  return multistatus(w.finish());
}

// Gathers the names from the prop elements of all actions, set and remove alike, and echoes them
// without values in one 403 group. Nothing is stored.
Response proppatch_refused(const http::Request& request, const Resource& where) {
  auto parsed = parse_xml(request.body);
  if (!parsed.root) return Response::error(400, parsed.error.message);
  Writer w;
  std::string props;
  for (const auto& action : parsed.root->children) {
    if (const Element* prop = action.child(kDavNs, "prop")) {
      for (const auto& c : prop->children) props += tag_open({c.ns, c.name}, true);
    }
  }
  w.open("d:response").raw(href_element(where.href));
  w.open("d:propstat").open("d:prop").raw(props).close("d:prop");
  w.leaf("d:status", "HTTP/1.1 403 Forbidden").close("d:propstat").close("d:response");
  return multistatus(w.finish());
}

}  // namespace ferrowin::cloud::dav
