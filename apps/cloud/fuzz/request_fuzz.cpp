// Fuzzing the request handling and the event write path. One input is one HTTP
// request in a compact text form ("METHOD PATH\nheader: value\n...\n\nbody");
// it runs against a whole service over an in-memory database seeded with the demo
// user, signed in with a bearer token unless the input sends its own. A request
// may be refused, but never with a 5xx, and every JSON reply must be valid JSON.
// An input starting "WIRE\n" is raw bytes off the socket instead, read by the
// same Beast parser with the same limits as the server before it is answered;
// one starting "XML\n" goes to the DAV tree's XML reader alone. The DAV seeds
// sign in with an app password over Basic, so PROPFIND, REPORT and PUT bodies
// reach the XML and iCalendar readers.
//
// Built two ways: with clang's libFuzzer (-DFERROWIN_CLOUD_LIBFUZZER=ON), or as a
// seeded mutation driver (the default) that needs no special compiler:
//   ferrowin-cloud-fuzz [--seconds N] [--seed N]
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/service.hpp"
#if FERROWIN_WITH_EVENTS
#include "dav/xml.hpp"
#endif
#include "store/core_schema.hpp"
#include "store/migrations.hpp"

namespace {

using namespace ferrowin::cloud;

struct NullSink : ChangeSink {
  void changed(const std::string&) override {}
  void session_revoked(const std::string&) override {}
  void drop_all() override {}
};

// The service under test, set up once; every input runs against the same state,
// so a write one input makes can trip a later one.
struct Harness {
  // Declaration order matters: members are destroyed in reverse, so the service goes before the
  // sink, the clock and the database it was built with.
  store::Database db{":memory:"};
  ServiceClock clock;
  NullSink sink;
  std::unique_ptr<Service> service;
  std::string token;
  std::string calendar;
  std::string user;
  std::string basic;  // "Basic ..." with the demo user's e-mail and an app password

  Harness() {
    store::migrate(db, store::all_migrations());
    // Milliseconds since 1970 that come to 09:00 UTC on 2 March 2026, which puts the March 2026
    // dates of the seed requests close to the service's present.
    clock.set(std::chrono::system_clock::time_point(std::chrono::milliseconds(1772442000000)),
              true);
    ServiceOptions options;
    options.test_hooks = true;
    service = std::make_unique<Service>(db, clock, sink, options);
    // The order is fixed: seeding makes the demo user, the session signs that user in, and the app
    // password is asked for with the session's token. A reply that is not the expected JSON throws
    // out of the constructor, so a failed set-up ends the run instead of fuzzing with an empty
    // token.
    auto seeded = run("POST", "/_local/seed", "");
    calendar = nlohmann::json::parse(seeded.body)["calendars"]["primary"].get<std::string>();
    auto session = run("POST", "/_local/session", R"({"email":"alex.morgan@example.com"})");
    token = nlohmann::json::parse(session.body)["token"].get<std::string>();
    user = nlohmann::json::parse(seeded.body)["userId"].get<std::string>();
    http::Request made;
    made.method = "POST";
    made.path = "/api/app-passwords";
    made.headers["authorization"] = "Bearer " + token;
    made.body = R"({"name":"fuzz"})";
    const auto password =
        nlohmann::json::parse(service->handle(made).body)["password"].get<std::string>();
    basic = "Basic " + base64("alex.morgan@example.com:" + password);
  }

  // Takes three bytes as one 24-bit number and writes it as four 6-bit digits; = fills the places
  // a short last group leaves. The single byte r (0x72) becomes 0x720000, whose digits 28 and 32
  // give c and g, so the output is cg==.
  static std::string base64(std::string_view in) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
      // The cast to an unsigned byte comes before the shift: where char is signed, a byte of 0x80
      // or above would otherwise be negative and set the bits above its own.
      std::uint32_t n = static_cast<std::uint8_t>(in[i]) << 16;
      if (i + 1 < in.size()) n |= static_cast<std::uint8_t>(in[i + 1]) << 8;
      if (i + 2 < in.size()) n |= static_cast<std::uint8_t>(in[i + 2]);
      out += kAlphabet[(n >> 18) & 63];
      out += kAlphabet[(n >> 12) & 63];
      out += i + 1 < in.size() ? kAlphabet[(n >> 6) & 63] : '=';
      out += i + 2 < in.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
  }

  http::Response run(std::string method, std::string target, std::string body) {
    http::Request r;
    r.method = std::move(method);
    auto q = target.find('?');
    r.path = target.substr(0, q);
    if (q != std::string::npos) r.query = target.substr(q + 1);
    r.body = std::move(body);
    return service->handle(r);
  }
};

// Built on the first call and kept until the process ends. Because writes pile up in it, an input
// that fails here may pass alone in a fresh process; repeating the whole run from its seed brings
// the earlier writes back too.
Harness& harness() {
  static Harness h;
  return h;
}

void check(bool ok, std::string_view what, std::string_view input) {
  if (ok) return;
  std::cerr << "ferrowin-cloud-fuzz: " << what << "\n--- input ---\n" << input << "\n---\n";
  std::abort();
}

// Holds the replies to compact and wire requests to the same two rules. Refusals such as 404 or
// 429 pass; 500 and above fail, and so does a status of 0. An exception out of handle is not
// caught here and ends the run too.
void answer_checked(http::Request& r, std::string_view input) {
  http::Response res = harness().service->handle(r);
  check(res.status >= 100 && res.status < 500, "a 5xx or impossible status", input);
  // The type has to match exactly for the body to be parsed, and an empty body is let through.
  // With the last argument false, parse answers a discarded value for bad text instead of
  // throwing.
  if (res.content_type == "application/json" && !res.body.empty()) {
    check(!nlohmann::json::parse(res.body, nullptr, false).is_discarded(),
          "a reply that is not JSON", input);
  }
}

// Raw bytes as the server reads them: Beast's parser with the server's limits.
void run_wire(std::string_view bytes, std::string_view input) {
  namespace bhttp = boost::beast::http;
  bhttp::request_parser<bhttp::string_body> parser;
  // Both limits have to be in place before the first put: 16384 bytes for the header and 1048576
  // for the body. If the server's limits change, these must follow, or the inputs no longer meet
  // the parser as the server sets it up.
  parser.header_limit(16 * 1024);
  parser.body_limit(1024 * 1024);
  parser.eager(true);
  boost::beast::error_code ec;
  std::size_t used = 0;
  // put may take fewer bytes than it is given, so the loop offers the rest again from used. An
  // error or a count of 0 ends it, the latter because the same bytes would be offered forever.
  // Bytes after a complete request are left unread.
  while (used < bytes.size() && !parser.is_done()) {
    const std::size_t n =
        parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), ec);
    if (ec || n == 0) break;
    used += n;
  }
  // Tells the parser that no more bytes will come, which turns a body shorter than its
  // Content-Length into an error: a length of 2 followed by a lone { ends as a refusal below.
  if (!ec && !parser.is_done()) parser.put_eof(ec);
  if (ec || !parser.is_done()) return;  // the server answers 400 and hangs up
  auto req = parser.release();
  http::Request r;
  r.method = std::string(req.method_string());
  std::string target(req.target());
  auto q = target.find('?');
  r.path = target.substr(0, q);
  if (q != std::string::npos) r.query = target.substr(q + 1);
  if (r.path.rfind("/_local", 0) == 0) return;
  for (const auto& field : req) {
    r.headers.emplace(text::ascii_lower(std::string(field.name_string())),
                      std::string(field.value()));
  }
  r.body = std::move(req.body());
  // No token is added here, unlike in run_one: a wire request is signed in only by what its own
  // bytes carry.
  r.peer = "192.0.2.1";
  answer_checked(r, input);
}

// Checks the XML reader without the service. In a build without events the body is compiled out,
// and these inputs pass untouched.
void run_xml(std::string_view body, std::string_view input) {
#if FERROWIN_WITH_EVENTS
  auto parsed = dav::parse_xml(body);
  if (!parsed.root) {
    check(!parsed.error.message.empty(), "a refusal without a reason", input);
    return;
  }
  // Depth within bounds: walk the tree the reader built.
  std::vector<std::pair<const dav::Element*, int>> stack{{&*parsed.root, 1}};
  // Walks with a list of its own rather than by recursion, so a tree far too deep is reported by
  // the check and does not exhaust the call stack first. The root counts as depth 1; in the seed
  // with a to f nested, f has depth 6.
  while (!stack.empty()) {
    auto [e, depth] = stack.back();
    stack.pop_back();
    check(depth <= dav::kXmlDepthLimit, "a tree deeper than the limit", input);
    for (const auto& c : e->children) stack.emplace_back(&c, depth + 1);
  }
#else
  (void)body, (void)input;
#endif
}

// Sorts the input by its prefix and hands on what follows it; the full input goes along for the
// report. Without a prefix the text is split by hand, and one that has no space in its first line
// returns early and counts as passed.
void run_one(std::string_view input) {
  if (input.rfind("WIRE\n", 0) == 0) return run_wire(input.substr(5), input);
  if (input.rfind("XML\n", 0) == 0) return run_xml(input.substr(4), input);
  Harness& h = harness();
  http::Request r;
  auto line_end = input.find('\n');
  std::string_view line = input.substr(0, line_end);
  auto space = line.find(' ');
  if (space == std::string_view::npos) return;
  r.method = std::string(line.substr(0, space));
  // Runs from the first space to the end of the line, further spaces included: GET /x HTTP/1.1
  // gives the path /x HTTP/1.1.
  std::string target(line.substr(space + 1));
  auto q = target.find('?');
  r.path = target.substr(0, q);
  if (q != std::string::npos) r.query = target.substr(q + 1);
  std::string_view rest =
      line_end == std::string_view::npos ? std::string_view{} : input.substr(line_end + 1);
  // The test surface resets or re-seeds the state; fuzzing it would only undo the rest.
  if (r.path.rfind("/_local", 0) == 0) return;
  // The headers end at an empty line or with the input. A line without a colon is dropped and not
  // taken for the body. Each pass removes at least one byte, so the loop ends.
  while (!rest.empty() && rest.front() != '\n') {
    auto end = rest.find('\n');
    std::string_view header = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    auto colon = header.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = text::ascii_lower(header.substr(0, colon));
    r.headers[name] = text::trim(header.substr(colon + 1));
  }
  // rest now starts with the line end of the empty line, and that one byte is not part of the
  // body.
  if (!rest.empty()) r.body = std::string(rest.substr(1));
  // Inputs with credentials of their own come from another address: their wrong
  // passwords fill its limit (and then meet the 429), never the harness's own.
  r.peer = "192.0.2.1";
  // A credential header the input brings, even a broken one, keeps the harness from signing it in,
  // so wrong credentials get tested as they are. Otherwise the path picks the kind: /dav/calendars
  // gets the app password, while / and /api get the bearer token.
  if (!r.headers.contains("authorization") && !r.headers.contains("cookie")) {
    r.headers["authorization"] = r.path.rfind("/dav", 0) == 0 ? h.basic : "Bearer " + h.token;
    r.peer = "127.0.0.1";
  }
  answer_checked(r, input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run_one(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

#ifndef FERROWIN_CLOUD_LIBFUZZER
namespace {

std::vector<std::string> seeds_api(const std::string& calendar);

// Requests every route understands, the starting points for mutation.
std::vector<std::string> seeds(const std::string& calendar, const std::string& user) {
  const std::string cal = "/dav/calendars/" + user + "/" + calendar + "/";
  // Repeats on 5, 12, 19 and 26 March; the second component shares the UID, and its RECURRENCE-ID
  // names the 12th, which it moves from 10:00 to 12:00.
  const std::string ics =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//f//f//EN\r\nBEGIN:VEVENT\r\nUID:fz1\r\n"
      "DTSTAMP:20260301T000000Z\r\nDTSTART;TZID=Europe/London:20260305T100000\r\n"
      "DTEND;TZID=Europe/London:20260305T110000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n"
      "SUMMARY:Fuzz\r\nATTENDEE;CN=Sam:mailto:sam@example.com\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:fz1\r\nRECURRENCE-ID;TZID=Europe/London:20260312T100000\r\n"
      "DTSTART;TZID=Europe/London:20260312T120000\r\nDTEND;TZID=Europe/London:20260312T130000\r\n"
      "SUMMARY:Moved\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  const std::string propfind =
      R"(<?xml version="1.0"?><d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:cs="http://calendarserver.org/ns/"><d:prop><d:displayname/><cs:getctag/><d:sync-token/><c:calendar-data/><d:getetag/><x:y xmlns:x="urn:x"/></d:prop></d:propfind>)";
  const std::string query =
      R"(<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop><d:getetag/><c:calendar-data/></d:prop><c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name="VEVENT"><c:time-range start="20260301T000000Z" end="20260401T000000Z"/></c:comp-filter></c:comp-filter></c:filter></c:calendar-query>)";
  const std::string sync =
      R"(<d:sync-collection xmlns:d="DAV:"><d:sync-token>http://ferrowin.invalid/sync/1</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>)";
  const std::string multiget =
      R"(<c:calendar-multiget xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop><c:calendar-data/></d:prop><d:href>)" +
      cal + R"(fz1.ics</d:href><d:href>http://h/x/../fz1.ics</d:href></c:calendar-multiget>)";
  // These requests depend on each other through the shared state: what a GET, DELETE or multiget
  // of fz1.ics meets depends on whether a PUT has stored it by then, and the picks are random, so
  // both cases can come up.
  std::vector<std::string> dav{
      "PROPFIND /\ndepth: 0\n\n" + propfind,
      "PROPFIND /dav/calendars/" + user + "/\ndepth: 1\n\n" + propfind,
      "PROPFIND " + cal + "\ndepth: 1\n\n" + propfind,
      "REPORT " + cal + "\n\n" + query,
      "REPORT " + cal + "\n\n" + sync,
      "REPORT " + cal + "\n\n" + multiget,
      "PUT " + cal + "fz1.ics\ncontent-type: text/calendar\nif-none-match: *\n\n" + ics,
      "PUT " + cal + "fz1.ics\nif-match: \"3\"\n\n" + ics,
      "GET " + cal + "fz1.ics\n\n",
      "DELETE " + cal + "fz1.ics\n\n",
      "PROPPATCH " + cal +
          "\n\n<d:propertyupdate "
          "xmlns:d=\"DAV:\"><d:set><d:prop><d:displayname>x</d:displayname></d:prop></d:set></"
          "d:propertyupdate>",
      "OPTIONS /dav/\n\n",
      "PROPFIND /dav/\nauthorization: Basic Zm9vOmJhcg==\n\n",
      "XML\n" + propfind,
      "XML\n" + query,
      "XML\n<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY b \"c\">]><a>&b;</a>",
      "XML\n<a><b><c><d><e><f/></e></d></c></b></a>",
      "WIRE\nGET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer x\r\n\r\n",
      "WIRE\nPROPFIND " + cal + " HTTP/1.1\r\nHost: 127.0.0.1\r\nDepth: 1\r\nContent-Length: " +
          std::to_string(propfind.size()) + "\r\n\r\n" + propfind,
      "WIRE\nPUT " + cal +
          "fz2.ics HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: "
          "chunked\r\n\r\n5\r\nBEGIN\r\n0\r\n\r\n",
      "WIRE\nPOST /api/events HTTP/1.0\r\nContent-Length: 2\r\nContent-Type: "
      "application/json\r\n\r\n{}",
  };
  // The order counts: a pick is an index into this list, so adding or moving a seed changes what a
  // given --seed replays.
  auto out = seeds_api(calendar);
  out.insert(out.end(), dav.begin(), dav.end());
  return out;
}

std::vector<std::string> seeds_api(const std::string& calendar) {
  // The calendar id is pasted into the JSON without escaping, so it must not hold a quote or a
  // backslash.
  const std::string event =
      R"({"calendarId":")" + calendar +
      R"(","title":"Plan","allDay":false,"busy":true,)"
      R"("start":"2026-03-05T10:00","end":"2026-03-05T11:00","tz":"Europe/London"})";
  // Each entry has the form run_one splits: request line, headers, an empty line, body. The raw
  // strings that span lines must stay at the left margin: a space on the empty line would make it
  // a header line, and the body would be read as headers too.
  return {
      "GET /api/me\n\n",
      "GET /api/events?start=2026-03-02&days=7&tz=Europe%2FLondon\n\n",
      "GET /api/events?start=2026-02-23&days=42&tz=America%2FNew_York\n\n",
      "POST /api/events\ncontent-type: application/json\n\n" + event,
      R"(POST /api/events
content-type: application/json

{"calendarId":")" +
          calendar +
          R"(","title":"Weekly","allDay":false,"start":"2026-03-02T09:00","end":"2026-03-02T09:30","tz":"Asia/Tokyo","recurrence":["RRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=20"]})",
      R"(POST /api/events
content-type: application/json

{"calendarId":")" +
          calendar +
          R"(","title":"Trip","allDay":true,"start":"2026-03-10","end":"2026-03-12","attendees":["sam@example.com","Priya"]})",
      "PATCH /api/events/evAAAAAAAAAAAAAAAAAA\n\n{\"title\":\"x\",\"start\":\"2026-03-05T12:00\"}",
      "DELETE /api/events/evAAAAAAAAAAAAAAAAAA_20260302T090000Z\n\n",
      "POST /api/events/evAAAAAAAAAAAAAAAAAA/rsvp\n\n{\"response\":\"accepted\"}",
      "POST /api/events/evAAAAAAAAAAAAAAAAAA/auto-decline\n\n{\"autoDecline\":true}",
      "GET /api/contacts?q=pr\n\n",
      "GET /api/settings\n\n",
      "PUT "
      "/api/settings\n\n{\"primaryTz\":\"Asia/"
      "Tokyo\",\"gutters\":[{\"tz\":\"UTC\",\"label\":\"U\"}],"
      "\"defaultEventMinutes\":45,\"nudgeMinutes\":5}",
      "PATCH /api/calendars/" + calendar + "\n\n{\"hidden\":true}",
      "POST /api/calendars/" + calendar +
          "/import?preview=1&tz=Europe%2FBerlin\ncontent-type: text/calendar\n\n"
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:f@x\r\n"
          "DTSTART;TZID=Europe/Berlin:20260302T090000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
          "SUMMARY:Fuzz\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
      "POST /api/calendars/" + calendar +
          "/import\ncontent-type: text/calendar\n\n"
          "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:g@x\r\nDTSTART;VALUE=DATE:20260303\r\n"
          "EXDATE;VALUE=DATE:20260304\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
      "GET /api/calendars/" + calendar + "/export.ics\n\n",
      "DELETE /api/imports/imp_AAAAAAAAAAAAAAAA\n\n",
      "GET /api/subscriptions\n\n",
      "POST /api/sync\n\n",
      "POST /api/desktop/link-token\n\n",
      "POST /api/accounts/move\n\n{\"token\":\"abc\"}",
      "POST /auth/desktop/exchange\n\n{\"code\":\"abc\"}",
      "GET /auth/google/start?client=desktop&scheme=ferrowin&tasks=1\n\n",
      "POST /auth/google/callback\ncontent-type: application/x-www-form-urlencoded\n\n"
      "state=abc&client=web&email=a%40example.com&calendar=1&offline=1",
      "POST /auth/logout\norigin: http://127.0.0.1:8787\nhost: 127.0.0.1:8787\n\n",
      "OPTIONS /api/events\norigin: ferrowin-app://localhost\n\n",
      "GET /api/me\nhost: rebound.example:8787\n\n",
  };
}

// Tokens that tend to find edges: boundaries of numbers, dates and text.
const char* const kDictionary[] = {"9999-12-31T23:59",
                                   "<!DOCTYPE",
                                   "<!ENTITY x SYSTEM \"file:///etc/passwd\">",
                                   "&x;",
                                   "<![CDATA[",
                                   "xmlns:d=\"DAV:\"",
                                   "<d:prop>",
                                   "BEGIN:VEVENT\r\n",
                                   "RECURRENCE-ID:20260312T100000Z\r\n",
                                   "\r\n ",
                                   "Content-Length: 99999999\r\n",
                                   "Transfer-Encoding: chunked\r\n",
                                   "HTTP/1.1\r\n",
                                   "0000-01-01T00:00",
                                   "2026-02-29",
                                   "2024-02-29",
                                   "24:00",
                                   "-1",
                                   "99999999999999999999",
                                   "1e308",
                                   "null",
                                   "true",
                                   "[]",
                                   "{}",
                                   "\"\"",
                                   "\\u0000",
                                   "\\ud800",
                                   "%FF",
                                   "%00",
                                   "%2F",
                                   "..",
                                   "RRULE:FREQ=DAILY;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,11,12",
                                   "RRULE:FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=4",
                                   "RRULE:FREQ=YEARLY;COUNT=5000",
                                   "Pacific/Kiritimati",
                                   "America/St_Johns",
                                   "Etc/GMT+12",
                                   "\xff\xfe",
                                   "\xc0\x80",
                                   "\xed\xa0\x80",
                                   "_20260302T090000Z",
                                   "_20260302",
                                   "ev",
                                   "cal_",
                                   ",",
                                   ":",
                                   "\"",
                                   "\n",
                                   "=",
                                   "&"};

// Applies one to four random changes to its own copy of the input. The draws from rng have a fixed
// order, so one draw more or fewer changes everything after it in a repeated run.
std::string mutate(std::string s, std::mt19937_64& rng) {
  auto pick = [&](std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  const int rounds = 1 + static_cast<int>(pick(4));
  for (int i = 0; i < rounds; ++i) {
    const std::size_t at = pick(s.size() + 1);
    switch (pick(6)) {
      case 0:  // flip a byte
        if (!s.empty()) s[pick(s.size())] = static_cast<char>(pick(256));
        break;
      case 1:  // delete a run
        // An at equal to the size would erase nothing, so it steps back by one to reach the last
        // byte.
        if (!s.empty()) s.erase(at > 0 ? at - 1 : 0, 1 + pick(8));
        break;
      case 2:  // insert a dictionary token
        s.insert(std::min(at, s.size()), kDictionary[pick(std::size(kDictionary))]);
        break;
      case 3: {  // duplicate a run
        if (s.empty()) break;
        const std::size_t from = pick(s.size());
        s.insert(std::min(at, s.size()), s.substr(from, 1 + pick(16)));
        break;
      }
      case 4:  // replace a digit with another
        // With at on the first digit of the day, 2026-03-05 can become 2026-03-95. If no digit
        // follows, the text stays as it is.
        for (std::size_t k = at; k < s.size(); ++k) {
          if (s[k] >= '0' && s[k] <= '9') {
            s[k] = static_cast<char>('0' + pick(10));
            break;
          }
        }
        break;
      default:  // replace a quoted value with a token
        // Takes the next two quotes from at on, whatever they enclose. In {"title":"x"} an at of 0
        // replaces the key title, while an at of 3 finds the quotes on either side of the colon
        // and replaces that. A missing quote leaves the text alone.
        if (auto quote = s.find('"', at); quote != std::string::npos) {
          auto close = s.find('"', quote + 1);
          if (close != std::string::npos)
            s.replace(quote + 1, close - quote - 1, kDictionary[pick(std::size(kDictionary))]);
        }
    }
  }
  return s;
}

}  // namespace

// Options are read as pairs of name and value: an unknown name is skipped with its value, and a
// last one without a value is ignored. A value for --seconds that is not a number reads as 0, and
// then no input runs.
int main(int argc, char** argv) {
  double seconds = 10;
  std::uint64_t seed = std::random_device{}();
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i];
    if (arg == "--seconds") seconds = std::atof(argv[i + 1]);
    if (arg == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
  }
  std::cerr << "ferrowin-cloud-fuzz: seed " << seed << ", " << seconds << " s\n";
  std::mt19937_64 rng(seed);
  // This call builds the harness, ahead of the deadline set below, so the set-up takes nothing
  // from the time to fuzz.
  auto corpus = seeds(harness().calendar, harness().user);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::size_t runs = 0;
  while (std::chrono::steady_clock::now() < until) {
    // The clock is read once per 64 inputs, so a run can go past its time by the rest of a batch.
    // The time decides how many inputs run, not which ones: those follow from the seed and the
    // starting corpus.
    for (int batch = 0; batch < 64; ++batch) {
      // Copies the pick, so the corpus entry itself stays as it was. The corpus starts with the
      // seeds and only grows, so size() - 1 cannot wrap.
      std::string input =
          corpus[std::uniform_int_distribution<std::size_t>(0, corpus.size() - 1)(rng)];
      input = mutate(std::move(input), rng);
      run_one(input);
      ++runs;
      // Inputs that still parse as a request line join the corpus now and then,
      // so mutations stack up.
      if (corpus.size() < 4096 && runs % 7 == 0 && input.find(' ') != std::string::npos) {
        corpus.push_back(std::move(input));
      }
    }
  }
  std::cerr << "ferrowin-cloud-fuzz: " << runs << " requests, no failure\n";
  return 0;
}
#endif
