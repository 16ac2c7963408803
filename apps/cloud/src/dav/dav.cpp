/*
 * Resolves the path segments to a Resource first and dispatches on the method second, so apart
 * from OPTIONS a foreign user, an unknown calendar or a badly named object gets its 404 whatever
 * the method. PROPFIND, REPORT and PROPPATCH then go to their own functions, while GET, PUT and
 * DELETE of a single event are carried out here. A write passes the calendar's writable check and
 * then the If-Match and If-None-Match conditions before its transaction opens. Only a PUT or
 * DELETE that went through returns an Answer with `changed` set.
 */
#include "dav/dav.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "dav/objects.hpp"
#include "dav/properties.hpp"
#include "dav/reports.hpp"
#include "dav/xml.hpp"
#include "events/event_store.hpp"

namespace ferrowin::cloud::dav {
namespace {

using http::Response;

Response plain(int status, std::string_view text) {
  Response r;
  r.status = status;
  r.content_type = "text/plain; charset=utf-8";
  r.body = std::string(text);
  // An empty text stays empty, so the 201 and 204 replies carry no stray newline as a body.
  if (!r.body.empty()) r.body += '\n';
  return r;
}

// A DAV:error body naming the precondition that failed (RFC 4918 16).
Response precondition(int status, std::string_view ns_prefix_tag) {
  Response r;
  r.status = status;
  r.content_type = "application/xml; charset=utf-8";
  // The tag is inserted unescaped and needs a prefix bound here, d or c.
  r.body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:error xmlns:d=\"DAV:\" "
      "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><" +
      std::string(ns_prefix_tag) + "/></d:error>\n";
  return r;
}

// A bare ".ics" is refused because its uid would be empty; the length test also keeps the
// subtraction in uid_of from wrapping. The suffix is case-sensitive.
bool is_object_name(std::string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".ics";
}

// The uid an object name stands for: the name without ".ics".
std::string uid_of(std::string_view name) { return std::string(name.substr(0, name.size() - 4)); }

// Whether an If-Match or If-None-Match list names `etag` (or is "*" and one exists).
bool matches(std::string_view header, const std::optional<std::string>& etag) {
  const std::string h = text::trim(header);
  if (h == "*") return etag.has_value();
  if (!etag) return false;
  // Entries are compared whole, after trimming and dropping a weak prefix: with the list "a",
  // W/"b" the second pass compares "b", quotes included. After the last comma `rest` becomes empty
  // and ends the loop.
  std::string_view rest = h;
  while (!rest.empty()) {
    auto comma = rest.find(',');
    std::string one = text::trim(rest.substr(0, comma));
    if (one.rfind("W/", 0) == 0) one = one.substr(2);
    if (one == *etag) return true;
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return false;
}

}  // namespace

// Names match exactly; anything unlisted counts as writing, even methods that handle() refuses,
// such as PROPPATCH.
bool reads_only(std::string_view method) {
  return method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "PROPFIND" ||
         method == "REPORT";
}

// The database is held by reference and must outlive this object; the clock is called afresh for
// each PUT.
Dav::Dav(store::Database& db, std::function<std::string()> now_text)
    : db_(db), now_text_(std::move(now_text)) {}

Answer Dav::handle(const http::Request& request, const std::vector<std::string>& seg,
                   const std::string& user) {
  const std::string& m = request.method;
  // Answered before the path is looked at, so OPTIONS succeeds even where nothing exists.
  if (m == "OPTIONS") {
    Response r;
    r.status = 200;
    r.content_type.clear();
    r.set_header("DAV", "1, 3, calendar-access");
    r.set_header("Allow", std::string(kAllowedMethods));
    return {std::move(r)};
  }

  // Where in the tree the request points.
  Resource where;
  where.user = user;
  if (seg.size() <= 1) {
    where.kind = Resource::kRoot;
  } else if (seg.size() == 3 && seg[1] == "principals") {
    if (seg[2] != user) return {plain(404, "No such principal.")};
    where.kind = Resource::kPrincipal;
  } else if (seg.size() >= 3 && seg.size() <= 5 && seg[1] == "calendars") {
    if (seg[2] != user) return {plain(404, "No such calendar home.")};
    where.kind = Resource::kHome;
    // Each further segment narrows the kind: three leave the home, four a calendar, five an
    // object. The calendar is looked up among this user's own, so an id outside that list ends in
    // 404.
    if (seg.size() >= 4) {
      auto cals = events::user_calendars(db_, user);
      auto it = std::find_if(cals.begin(), cals.end(),
                             [&](const events::CalendarInfo& c) { return c.id == seg[3]; });
      if (it == cals.end()) return {plain(404, "No such calendar.")};
      where.kind = Resource::kCalendar;
      where.cal = *it;
    }
    if (seg.size() == 5) {
      if (!is_object_name(seg[4])) return {plain(404, "Calendar objects are named UID.ics.")};
      where.kind = Resource::kObject;
      where.uid = uid_of(seg[4]);
    }
  } else {
    return {plain(404, "Not found.")};
  }
  where.href = seg.empty() ? "/" : href_of(where);

  if (m == "PROPFIND") return {propfind(db_, request, where)};
  if (m == "REPORT") {
    if (where.kind != Resource::kCalendar) {
      return {plain(403, "Reports are answered on calendar collections.")};
    }
    return {report(db_, request, where)};
  }
  if (m == "MKCALENDAR" || m == "MKCOL") {
    return {plain(403, "Calendars are added in Ferrowin, not over CalDAV.")};
  }
  if (m == "PROPPATCH") return {proppatch_refused(request, where)};

  // Past this block `where.cal` and `where.uid` are both filled in.
  if (where.kind != Resource::kObject) {
    if (m == "GET" || m == "HEAD") return {plain(200, "Ferrowin CalDAV collection.")};
    Response r = plain(405, "This collection cannot be changed over CalDAV.");
    r.set_header("Allow", "OPTIONS, GET, HEAD, PROPFIND, REPORT");
    return {std::move(r)};
  }

  // `seq` doubles as the existence test, and `etag` is set exactly when it is, which is what makes
  // the dereference in GET valid.
  const auto seq = object_seq(db_, where.cal.id, where.uid);
  const std::optional<std::string> etag = seq ? std::optional(etag_of(*seq)) : std::nullopt;

  if (m == "GET" || m == "HEAD") {
    if (!seq) return {plain(404, "No such event.")};
    auto text = object_text(db_, where.cal.id, where.uid);
    if (!text) return {plain(404, "No such event.")};
    Response r;
    r.content_type = "text/calendar; charset=utf-8";
    r.body = std::move(*text);
    r.set_header("ETag", *etag);
    return {std::move(r)};
  }

  if (m != "PUT" && m != "DELETE") {
    Response r = plain(405, "Events take GET, PUT and DELETE.");
    r.set_header("Allow", std::string(kAllowedMethods));
    return {std::move(r)};
  }
  if (!where.cal.writable()) {
    return {precondition(403, "d:need-privileges")};
  }
  // An empty header counts as absent. If-Match "*" fails on a missing event, so such a DELETE gets
  // 412 rather than 404; If-None-Match "*" fails on an existing one, which limits a PUT to
  // creating.
  const std::string if_match = request.header("if-match");
  const std::string if_none = request.header("if-none-match");
  if (!if_match.empty() && !matches(if_match, etag)) {
    return {plain(412, "The event changed since it was read; read it again.")};
  }
  if (!if_none.empty() && matches(if_none, etag)) {
    return {plain(412, "An event with this name exists already.")};
  }

  if (m == "DELETE") {
    if (!seq) return {plain(404, "No such event.")};
    store::Transaction tx(db_);
    store::KeyedChanges keyed(db_);
    delete_object(db_, where.cal.id, where.uid);
    tx.commit();
    return {plain(204, ""), true};
  }

  const std::string type = text::ascii_lower(request.header("content-type"));
  // A missing type is accepted, and the prefix test lets parameters such as a charset follow.
  if (!type.empty() && type.rfind("text/calendar", 0) != 0) {
    return {precondition(415, "c:supported-calendar-data")};
  }
  // The lambda's scope ends the transaction before the ETag is read again below; a failed put
  // returns without committing.
  Status stored = [&]() -> Status {
    store::Transaction tx(db_);
    store::KeyedChanges keyed(db_);
    auto s = put_object(db_, where.cal, where.uid, request.body, now_text_());
    if (s.ok()) tx.commit();
    return s;
  }();
  if (!stored.ok()) {
    if (stored.error().status == 403)
      return {precondition(403, "c:valid-calendar-object-resource")};
    return {plain(stored.error().status, stored.error().error)};
  }
  // `seq` dates from before the write, so it tells a replacement (204) from a creation (201); the
  // ETag has to come from a new read.
  Response r = plain(seq ? 204 : 201, "");
  if (auto now = object_seq(db_, where.cal.id, where.uid)) r.set_header("ETag", etag_of(*now));
  return {std::move(r), true};
}

}  // namespace ferrowin::cloud::dav
