/*
 * Answers three kinds of REPORT on a calendar: objects fetched by href, objects matched by a
 * filter, and changes since a sync token. report parses the body, reads the wanted properties once
 * and picks the branch by the root element; objects to send go through write_object, which hands a
 * filled Resource to write_response. A sync token is the calendar's change stamp behind a fixed
 * prefix, so sync_token and parse_sync_token must stay inverse to each other. Malformed XML gets a
 * 400, while refused filters, tokens, levels and report kinds get a 403 with a DAV error element.
 */
#include "dav/reports.hpp"

#include <date/date.h>

#include <charconv>
#include <limits>

#include "app/service.hpp"
#include "core/text.hpp"
#include "dav/objects.hpp"

namespace ferrowin::cloud::dav {
namespace {

using http::Response;

// Sync tokens have to be URIs, and names under .invalid never resolve. With another prefix the
// tokens clients hold would be refused, and they would have to sync from the start.
constexpr std::string_view kTokenPrefix = "http://ferrowin.invalid/sync/";

// "YYYYMMDDTHHMMSSZ" as epoch seconds (RFC 4791 9.9 time-range values).
std::optional<std::int64_t> parse_utc(std::string_view s) {
  // The positions are fixed: 20270104T000000Z has 16 characters, T at 8 and Z at 15, and comes out
  // as 1799020800.
  if (s.size() != 16 || s[8] != 'T' || s[15] != 'Z') return std::nullopt;
  auto num = [&](std::size_t at, std::size_t len) -> std::optional<int> {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data() + at, s.data() + at + len, v);
    // The number must fill its field; from_chars alone would accept 2x as 2.
    if (ec != std::errc() || p != s.data() + at + len) return std::nullopt;
    return v;
  };
  auto y = num(0, 4), mo = num(4, 2), d = num(6, 2), h = num(9, 2), mi = num(11, 2),
       se = num(13, 2);
  if (!y || !mo || !d || !h || !mi || !se) return std::nullopt;
  const date::year_month_day ymd{date::year{*y}, date::month(static_cast<unsigned>(*mo)),
                                 date::day(static_cast<unsigned>(*d))};
  // Second 60 is let through for leap seconds and counts as the first second of the next minute.
  if (!ymd.ok() || *h > 23 || *mi > 59 || *se > 60) return std::nullopt;
  return date::sys_days{ymd}.time_since_epoch().count() * 86400LL + *h * 3600LL + *mi * 60LL + *se;
}

bool wants_data(const PropRequest& asked) {
  for (const auto& p : asked.props) {
    if (p.ns == kCalDavNs && p.name == "calendar-data") return true;
  }
  return false;
}

// Builds the object's resource from the calendar's, keeping user and calendar; href comes after
// kind and uid because href_of reads both.
void write_object(Writer& w, const store::Database& db, const Resource& calendar,
                  const std::string& uid, std::int64_t seq, const PropRequest& asked) {
  Resource o = calendar;
  o.kind = Resource::kObject;
  o.uid = uid;
  o.seq = seq;
  o.href = href_of(o);
  std::optional<std::string> data;
  if (wants_data(asked)) data = object_text(db, o.cal.id, o.uid);
  write_response(w, db, o, asked, data ? &*data : nullptr);
}

// Gives one status for the whole response, with no propstat. It serves hrefs not found in a
// multiget and objects removed since a sync token.
void write_missing(Writer& w, std::string_view href) {
  w.open("d:response").leaf("d:href", href).leaf("d:status", "HTTP/1.1 404 Not Found");
  w.close("d:response");
}

// `tag` needs the d prefix, the only one this body declares.
Response error_body(int status, std::string_view tag) {
  Response r;
  r.status = status;
  r.content_type = "application/xml; charset=utf-8";
  r.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:error xmlns:d=\"DAV:\"><" +
           std::string(tag) + "/></d:error>\n";
  return r;
}

// The VEVENT comp-filter's time-range, if the filter has one. `events` is false
// when the filter asks for another component (VTODO, ...), which has no match.
struct Filter {
  bool events = true;
  // Half the limits stand for an open end: uids_in_range takes a week off `from` and object_meets
  // more, which would overflow at the full minimum.
  std::int64_t from = std::numeric_limits<std::int64_t>::min() / 2;
  std::int64_t to = std::numeric_limits<std::int64_t>::max() / 2;
  bool ranged = false;
  std::string error;
};

// A missing filter or comp-filter keeps the defaults and so matches all events, while another
// component name at either level matches none. A time-range with one end leaves the other open.
Filter read_filter(const Element& query) {
  Filter f;
  const Element* filter = query.child(kCalDavNs, "filter");
  if (filter == nullptr) return f;
  const Element* vcal = filter->child(kCalDavNs, "comp-filter");
  if (vcal == nullptr) return f;
  if (vcal->attribute("name") != "VCALENDAR") {
    f.events = false;
    return f;
  }
  const Element* comp = vcal->child(kCalDavNs, "comp-filter");
  if (comp == nullptr) return f;
  if (comp->attribute("name") != "VEVENT") {
    f.events = false;
    return f;
  }
  if (const Element* range = comp->child(kCalDavNs, "time-range")) {
    const std::string start = range->attribute("start");
    const std::string end = range->attribute("end");
    if (!start.empty()) {
      auto v = parse_utc(start);
      if (!v)
        f.error = "The time-range start must be a UTC time like 20270104T000000Z.";
      else
        f.from = *v;
    }
    if (!end.empty()) {
      auto v = parse_utc(end);
      if (!v)
        f.error = "The time-range end must be a UTC time like 20270201T000000Z.";
      else
        f.to = *v;
    }
    f.ranged = true;
  }
  return f;
}

}  // namespace

std::string sync_token(std::int64_t seq) { return std::string(kTokenPrefix) + std::to_string(seq); }

// After the prefix the number must run to the end of the text. No digits, trailing characters, a
// negative number or one too large for 64 bits give nothing.
std::optional<std::int64_t> parse_sync_token(std::string_view token) {
  if (token.substr(0, kTokenPrefix.size()) != kTokenPrefix) return std::nullopt;
  std::string_view digits = token.substr(kTokenPrefix.size());
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || p != digits.data() + digits.size() || v < 0) return std::nullopt;
  return v;
}

Response report(const store::Database& db, const http::Request& request, const Resource& calendar) {
  auto parsed = parse_xml(request.body);
  if (!parsed.root) return Response::error(400, parsed.error.message);
  const Element& root = *parsed.root;
  const PropRequest asked = read_prop_request(root);
  Writer w;

  if (root.is(kCalDavNs, "calendar-multiget")) {
    const std::string prefix = href_of(calendar);
    for (const auto& c : root.children) {
      if (!c.is(kDavNs, "href")) continue;
      const std::string href = text::trim(c.text);
      // Hrefs may come absolute ("https://host/dav/...") or as paths.
      std::string path = href;
      if (auto scheme = path.find("://"); scheme != std::string::npos) {
        // In that example the search starts at index 8, past the slashes of the scheme, and finds
        // the path at 12.
        auto slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? "/" : path.substr(slash);
      }
      auto seg = split_path(path);
      auto cal_seg = split_path(prefix);
      std::optional<std::int64_t> seq;
      std::string uid;
      // The href must lie directly in this calendar: its segments plus one name. An object of
      // another calendar is reported missing even if it exists.
      if (seg && cal_seg && seg->size() == cal_seg->size() + 1 &&
          std::equal(cal_seg->begin(), cal_seg->end(), seg->begin())) {
        const std::string& name = seg->back();
        // Longer than 4, so that a bare .ics does not pass as an empty uid.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".ics") {
          uid = name.substr(0, name.size() - 4);
          seq = object_seq(db, calendar.cal.id, uid);
        }
      }
      if (seq)
        write_object(w, db, calendar, uid, *seq, asked);
      else
        write_missing(w, href);
    }
    return multistatus(w.finish());
  }

  if (root.is(kCalDavNs, "calendar-query")) {
    const Filter f = read_filter(root);
    if (!f.error.empty()) return error_body(403, "d:valid-filter");
    if (!f.events) return multistatus(w.finish());
    if (f.ranged) {
      for (const auto& uid : uids_in_range(db, calendar.cal.id, f.from, f.to)) {
        if (!object_meets(db, calendar.cal.id, uid, f.from, f.to)) continue;
        if (auto seq = object_seq(db, calendar.cal.id, uid)) {
          write_object(w, db, calendar, uid, *seq, asked);
        }
      }
    } else {
      for (const auto& s : list_objects(db, calendar.cal.id)) {
        write_object(w, db, calendar, s.uid, s.seq, asked);
      }
    }
    return multistatus(w.finish());
  }

  if (root.is(kDavNs, "sync-collection")) {
    const Element* level = root.child(kDavNs, "sync-level");
    if (level != nullptr && text::trim(level->text) != "1") {
      return error_body(403, "d:number-of-matches-within-limits");
    }
    std::int64_t since = 0;
    bool initial = true;
    if (const Element* t = root.child(kDavNs, "sync-token")) {
      const std::string token = text::trim(t->text);
      if (!token.empty()) {
        auto seq = parse_sync_token(token);
        // A token ahead of the latest stamp is refused like a malformed one; if accepted, it would
        // hide changes until the stamps caught up.
        if (!seq || *seq > calendar_seq(db, calendar.cal.id)) {
          return error_body(403, "d:valid-sync-token");
        }
        since = *seq;
        initial = false;
      }
    }
    // The token is read before the changes, so a change committed between the
    // two is reported again next time rather than missed.
    const std::int64_t now = calendar_seq(db, calendar.cal.id);
    for (const auto& s : changes_since(db, calendar.cal.id, since)) {
      // Stamped after `now` was read; the next sync from that token brings it.
      if (s.seq > now) continue;
      if (s.exists) {
        write_object(w, db, calendar, s.uid, s.seq, asked);
      } else if (!initial) {
        // Removals are told only to a client that came with a token; on a first sync it has
        // nothing to drop.
        Resource o = calendar;
        o.kind = Resource::kObject;
        o.uid = s.uid;
        write_missing(w, href_of(o));
      }
    }
    w.leaf("d:sync-token", sync_token(now));
    return multistatus(w.finish());
  }

  return error_body(403, "d:supported-report");
}

}  // namespace ferrowin::cloud::dav
