/*
 * Answers HTTP requests by taking the lock their kind needs, checking the host name, picking a
 * route table or special path, and running the matching handler. The constructor builds the domain
 * services first and registers the routes last, because the handlers hold references to those
 * services. handle() is the full path, through route() and dispatch(); kept() is a shortcut that
 * gives up, without an error, whenever the full path has to decide. Sessions come from a bearer
 * token or a same-origin cookie, while DAV and the calendar export also take app passwords. Work
 * that ends on another thread comes back through resume(), which takes the shared lock again.
 */
#include "app/service.hpp"

#include <iostream>

#include "accounts/accounts.hpp"
#include "accounts/routes.hpp"
#include "app_passwords/routes.hpp"
#include "auth/routes.hpp"
#include "capture/ocr_pool.hpp"
#include "capture/routes.hpp"
#include "core/text.hpp"
#include "demo/seed.hpp"
#include "journal/routes.hpp"
#include "settings/routes.hpp"
#include "sync/routes.hpp"
#include "tasks/routes.hpp"
#if FERROWIN_WITH_EXCHANGE
#include "exchange/routes.hpp"
#endif

#if FERROWIN_WITH_EVENTS
#include "alerts/routes.hpp"
#include "events/routes.hpp"
#include "events/time_forms.hpp"
#include "search/routes.hpp"
#endif
#if FERROWIN_WITH_PLACES
#include "places/routes.hpp"
#endif

namespace ferrowin::cloud {
namespace {

using http::Response;
using nlohmann::json;

constexpr const char* kShellOrigin = "ferrowin-app://localhost";

// Tests the form of a port, one to five digits, and not its numeric value.
bool digits_only(std::string_view s) {
  return !s.empty() && s.size() <= 5 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

void add_cors(Response& r, const std::string& origin) {
  if (origin.empty() || !allowed_origin(origin)) return;
  r.set_header("Access-Control-Allow-Origin", origin);
  // The reply depends on who asks, so a shared cache must not hand one origin's copy to another.
  r.set_header("Vary", "Origin");
}

// The JSON body, null when empty, nothing when it is not JSON.
std::optional<json> parse_body(const http::Request& r) {
  if (text::trim(r.body).empty()) return json(nullptr);
  // The last argument turns exceptions off: bad input gives a discarded value, which becomes
  // "nothing" below. A body holding the word null is valid JSON and looks the same to a handler as
  // an empty body.
  auto parsed = json::parse(r.body, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

// The slash in the prefix keeps an address such as "/davenport" out of DAV.
bool is_dav_path(std::string_view path) { return path == "/dav" || path.rfind("/dav/", 0) == 0; }

// GET /api/calendars/{id}/export.ics
bool is_export_path(std::string_view method, const std::vector<std::string>& seg) {
  // Works on decoded segments, so "/api/calendars/7/export.ics" gives four of them, and the id may
  // be any text, even one with an encoded slash.
  return (method == "GET" || method == "HEAD") && seg.size() == 4 && seg[0] == "api" &&
         seg[1] == "calendars" && seg[3] == "export.ics";
}

const Response kBadJson = Response::error(400, "The request body is not valid JSON.");

}  // namespace

bool allowed_origin(std::string_view origin) {
  if (origin == kShellOrigin) return true;
  for (std::string_view base : {"http://localhost", "http://127.0.0.1"}) {
    if (origin.substr(0, base.size()) != base) continue;
    std::string_view rest = origin.substr(base.size());
    if (rest.empty()) return true;
    if (rest.front() == ':' && digits_only(rest.substr(1))) return true;
  }
  return false;
}

// Splits before decoding, so an encoded slash stays inside its segment. Repeated and trailing
// slashes add no empty segments: "/a//b/" gives {"a", "b"}, and "/" gives an empty list, so
// callers must test for empty before reading the first segment.
std::optional<std::vector<std::string>> split_path(std::string_view path) {
  std::vector<std::string> out;
  while (!path.empty()) {
    if (path.front() == '/') {
      path.remove_prefix(1);
      continue;
    }
    auto slash = path.find('/');
    auto decoded = text::url_decode(path.substr(0, slash), false);
    if (!decoded || !text::valid_utf8(*decoded)) return std::nullopt;
    out.push_back(std::move(*decoded));
    // The rest keeps its leading slash, which the top of the loop removes; without a slash this
    // was the last segment.
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
  }
  return out;
}

// Members are initialised in the order the header declares them, not the order written here. sink_
// reads options before options_ moves from it; whatever comes after the move has to read options_.
// With the test surface on, changes pass through notices_ before they reach the given sink.
Service::Service(store::Database& db, ServiceClock& clock, ChangeSink& sink, ServiceOptions options)
    : db_(db),
      clock_(clock),
      notices_(sink),
      sink_(options.test_hooks ? static_cast<ChangeSink&>(notices_) : sink),
      options_(std::move(options)),
      hosts_(options_.allowed_hosts),
      signin_(db, clock, knobs_, options_.test_hooks),
      tasks_(std::make_unique<tasks::TaskService>(db, clock, sink_)) {
#if FERROWIN_WITH_EVENTS
  // The domains get the time through callbacks on clock_, so they all follow the same service
  // clock instead of reading the system's.
  events_ = std::make_unique<events::EventService>(
      db_, [this] { return clock_.now(); }, options_.reply_cache_bytes);
  // DAV takes the time as text, cut to whole seconds.
  dav_ = std::make_unique<dav::Dav>(db_, [this] {
    return events::format_instant(std::chrono::time_point_cast<std::chrono::seconds>(clock_.now()));
  });
  // The events domain reads finished tasks through this callback and needs no knowledge of the
  // task service. tasks_ already exists here, since the initialiser list made it.
  events_->set_completions([this](const std::string& user, std::int64_t from, std::int64_t to) {
    return tasks_->completions_between(user, from, to);
  });
  search_ = std::make_unique<search::EventSearch>(db_, [this] { return clock_.now(); });
#endif
  journal_ = std::make_unique<journal::ReviewDeps>(
      journal::ReviewDeps{db_, clock_, knobs_,
                          [this](std::string_view user, std::string_view monday,
                                 std::string_view tz) -> Result<std::vector<journal::WeekEvent>> {
                            // In a build without events this list stays empty, so the review still
                            // works and simply sees no events.
                            std::vector<journal::WeekEvent> out;
#if FERROWIN_WITH_EVENTS
                            FW_TRY(spans, events_->spans(user, monday, "7", tz));
                            out.reserve(spans.size());
                            for (auto& e : spans) {
                              // The spans belong to this call alone, so their strings can be moved
                              // out rather than copied.
                              out.push_back({std::move(e.calendar_id), std::move(e.title),
                                             e.all_day, std::move(e.start), std::move(e.end),
                                             std::move(e.status), std::move(e.response_status)});
                            }
#else
                            (void)user, (void)monday, (void)tz;
#endif
                            return out;
                          },
                          [this](const std::string& user, std::int64_t from, std::int64_t to) {
                            return tasks_->completions_between(user, from, to);
                          }});
  ocr_ = std::make_unique<capture::OcrPool>();
#if FERROWIN_WITH_EXCHANGE
  exchange_ = std::make_unique<exchange::ExchangeService>(db_, clock_);
  {
    exchange::FeedPolicy feeds;
    for (const auto& host : options_.allowed_feed_hosts) {
      // Host names do not depend on case, so they are stored in lower case: "Feeds.Example" on the
      // command line becomes "feeds.example".
      feeds.allowed_hosts.insert(text::ascii_lower(host));
    }
    subscriptions_ = std::make_unique<exchange::SubscriptionService>(
        db_, clock_, std::move(feeds), [this](const std::string& user) { sink_.changed(user); });
    // Started only once the object is stored and its callback can reach sink_.
    subscriptions_->start_refreshing();
  }
#endif
  // Has to stay last: it dereferences the pointers filled in above, and the handlers keep those
  // references.
  add_routes();
}

// Splits the addresses over two tables. route() requires a signed-in user before it consults
// api_routes_, while public_routes_ is consulted without one, so handlers registered there must
// check for themselves who is asking.
void Service::add_routes() {
  auth::add_public_routes(
      public_routes_,
      {db_, clock_, signin_, sink_, [this](std::string_view token) { return find_session(token); },
       [this](const http::Request& r) { return cookie_session(r); },
       [this](const http::Request& r) {
         const std::string origin = r.header("origin");
         // True only for a request that names a foreign origin; one without an Origin header does
         // not count as cross-origin.
         return !origin.empty() && !hosts_.same_origin(origin, r.header("host"));
       }});
  auth::add_routes(api_routes_, signin_);
  accounts::add_routes(api_routes_, db_, knobs_, signin_);
  settings::add_routes(api_routes_, db_);
  app_passwords::add_routes(api_routes_, db_, clock_, options_.tls_fingerprint);
  journal::add_routes(api_routes_, *journal_);
  // Capture receives resume() so that work finished on another thread still runs under the state
  // lock and turns exceptions into replies.
  capture::add_routes(api_routes_,
                      {db_, clock_, knobs_, *ocr_,
                       [this](const std::function<Response()>& work) { return resume(work); }});
  tasks::add_routes(api_routes_, *tasks_);
  // These addresses need no session, but the handlers can still learn which user's cookie came
  // along, or that none did.
  tasks::add_public_routes(public_routes_, db_, clock_, *tasks_, [this](const http::Request& r) {
    auto s = cookie_session(r);
    return s ? std::optional<std::string>(s->user_id) : std::nullopt;
  });
  // Stands in for the provider pull: changes queued "at Google" arrive now.
  sync::add_routes(api_routes_, db_, clock_,
                   [this](const std::string& user) { return apply_queued_external(user); });
#if FERROWIN_WITH_EVENTS
  events::add_routes(api_routes_, *events_);
  alerts::add_routes(api_routes_, db_, *events_);
  search::add_routes(api_routes_, *search_);
#if FERROWIN_WITH_PLACES
  places::add_routes(api_routes_, db_, clock_, knobs_);
#endif
#if FERROWIN_WITH_EXCHANGE
  exchange::add_routes(api_routes_, *exchange_);
  exchange::add_subscription_routes(api_routes_, *subscriptions_);
#endif
#else
  // Without the events domain these addresses answer 501, so a client can tell a feature left out
  // of the build from a mistyped address, which gets 404. They sit in the signed-in table, so a
  // request without a session still gets 401 first.
  for (const char* pattern :
       {"/api/events", "/api/events/:id", "/api/events/:id/:action", "/api/alerts"}) {
    api_routes_.add(
        {"*", pattern, [](http::Call&) { return Response::error(501, "not_implemented"); }});
  }
#endif
}

http::Response Service::dispatch(const http::Router& routes, const http::Request& request,
                                 const Segments& seg, const std::string& user, bool hold) {
  auto match = routes.match(request.method, seg);
  if (match.route == nullptr) {
    // An empty allow list means that no method fits this path. Otherwise the path exists under
    // other methods, and the 405 names them.
    if (match.allow.empty()) return Response::error(404, "not_found");
    Response r = Response::error(405, "method_not_allowed");
    r.set_header("Allow", match.allow);
    return r;
  }
  const http::Route& route = *match.route;
  json body = nullptr;
  if (route.body == http::Body::kJson) {
    auto parsed = parse_body(request);
    // Bad JSON ends here, before any hold and before the handler runs. Routes that take other
    // bodies skip the parsing and see null.
    if (!parsed) return kBadJson;
    body = std::move(*parsed);
  }
  http::Call call{request, match.params, body, user};
  // A route that holds its own work gets a callable to wait with at a point it chooses; for other
  // routes the wait happens here. The callable copies the method and path, so it does not depend
  // on the request staying alive.
  if (hold && route.holds_own_work) {
    call.hold = [this, method = request.method, path = request.path] { holds_.wait(method, path); };
  } else if (hold) {
    holds_.wait(request.method, request.path);
  }
  Response r = route.handler(call);
  // The signed-in user is notified only for a 2xx reply: 204 counts, 304 and 409 do not. The users
  // a handler lists in call.changed are notified whatever the status, so a handler must add only
  // those whose data did change.
  if (route.notice == http::Notice::kOnSuccess && r.status >= 200 && r.status < 300) notify(user);
  for (const auto& u : call.changed) notify(u);
  return r;
}

// Defined here because the header only declares OcrPool, and destroying the unique_ptr needs the
// complete type.
Service::~Service() = default;

void Service::stop_holding() {
  holds_.stop();
  ocr_->stop();
}

// Takes the shared lock itself, so the calling thread must not already hold state_mutex_; locking
// it twice on one thread is undefined. Exceptions end here as replies, since handle() is no longer
// on the stack to catch them.
http::Response Service::resume(const std::function<Response()>& work) {
  std::shared_lock shared(state_mutex_);
  try {
    return work();
  } catch (const store::DatabaseUnavailable& e) {
    // An unreachable database is passing trouble and gets 503, which invites a retry; other
    // exceptions become a 500 whose details go to the log only.
    std::cerr << "ferrowin-cloud: finishing a request: " << e.what() << '\n';
    return Response::error(503, "The database is unavailable; try again shortly.");
  } catch (const std::exception& e) {
    std::cerr << "ferrowin-cloud: internal error finishing a request: " << e.what() << '\n';
    return Response::error(500, "internal_error");
  }
}

// Decides from the method and path alone, without authenticating. The tests go from special to
// general: test surface, DAV, a route's own wish, then the method. GET on a plain API route gives
// kRead, POST gives kWrite, and GET under /auth gives kWrite.
Lane Service::lane(const http::Request& request) const {
  if (options_.test_hooks && testing::beside_held(request.path)) return Lane::kHere;
  if (request.path.rfind("/_local/", 0) == 0) return Lane::kAlone;
  const std::string& m = request.method;
#if FERROWIN_WITH_EVENTS
  if (is_dav_path(request.path) || (request.path == "/" && m == "PROPFIND")) {
    // DAV has its own methods, so the GET/HEAD/OPTIONS rule at the end would send its reading
    // methods to the writing thread.
    return dav::reads_only(m) ? Lane::kRead : Lane::kWrite;
  }
#endif
  const http::Route* route = nullptr;
  if (request.path.rfind("/api/", 0) == 0) {
    // A path that cannot be split, or that matches no route, falls back to the rule by method;
    // route() produces the error reply later.
    if (auto seg = split_path(request.path)) route = api_routes_.match(m, *seg).route;
  }
  const http::Runs runs = route != nullptr ? route->runs : http::Runs::kByMethod;
  if (runs == http::Runs::kWhereRead) return Lane::kHere;
  if (runs == http::Runs::kBesideReads) return Lane::kRead;
  // Sign-in steps write state rows even on GET.
  if ((m == "GET" || m == "HEAD" || m == "OPTIONS") && request.path.rfind("/auth", 0) != 0) {
    return Lane::kRead;
  }
  return Lane::kWrite;
}

http::Response Service::handle(const http::Request& request) {
  const std::string origin = request.header("origin");
  // Both locks start open and at most one is taken below. They release themselves on return, so
  // the reply is complete before the state can change.
  std::shared_lock shared(state_mutex_, std::defer_lock);
  std::unique_lock alone(state_mutex_, std::defer_lock);
  std::optional<testing::RequestHolds::Way> way;
  // Asked separately from lane(), because kHere also covers ordinary routes that run where they
  // were read, and those do need the shared lock.
  if (options_.test_hooks && testing::beside_held(request.path)) {
    // Takes no lock: a held request keeps the shared one.
  } else if (lane(request) == Lane::kAlone) {
    // Held requests keep the shared lock: let them go rather than wait for ever.
    way.emplace(holds_);
    // Waits until the ordinary requests under way have released their shared locks. The holds were
    // opened just before; in the other order a held request would never let go of its lock.
    alone.lock();
  } else {
    shared.lock();
  }
  Response r;
  try {
    // Before anything else: a page on a name rebound to this address must not
    // reach sign-in, the API or the files.
    if (!hosts_.allows_host(request.header("host"))) {
      r = Response::error(421, "This service is not reachable under that host name.");
    } else {
      r = route(request);
    }
  } catch (const store::DatabaseUnavailable& e) {
    std::cerr << "ferrowin-cloud: " << request.method << ' ' << request.path << ": " << e.what()
              << '\n';
    r = Response::error(503, "The database is unavailable; try again shortly.");
  } catch (const std::exception& e) {
    std::cerr << "ferrowin-cloud: internal error on " << request.method << ' ' << request.path
              << ": " << e.what() << '\n';
    r = Response::error(500, "internal_error");
  }
  // Added to error replies as well, so that a page on an allowed origin can read the status and
  // message instead of seeing a bare network failure.
  add_cors(r, origin);
  return r;
}

// Repeats the checks of handle() and route() in short form. Each doubt returns nothing and writes
// no reply, so the error texts stay in one place. A check added to the full path for API reads
// belongs here too, or a kept answer would bypass it.
std::optional<http::Response> Service::kept(const http::Request& request) {
  if (request.method != "GET" || request.path.rfind("/api/", 0) != 0) return std::nullopt;
  std::shared_lock shared(state_mutex_);
  // While any fault rule is set, the request goes the full way, where route() applies the rules.
  if (options_.test_hooks && faults_.any()) return std::nullopt;
  try {
    if (!hosts_.allows_host(request.header("host"))) return std::nullopt;
    auto seg = split_path(request.path);
    if (!seg || !text::valid_params(text::parse_query(request.query))) return std::nullopt;
    auto match = api_routes_.match(request.method, *seg);
    if (match.route == nullptr || !match.route->kept) return std::nullopt;
    auto session = authenticate(request);
    if (!session) return std::nullopt;
    const json body = nullptr;
    http::Call call{request, match.params, body, session->user_id};
    Response r = match.route->kept(call);
    // Status 0 is the handler's sign that it has no kept answer for this request.
    if (r.status == 0) return std::nullopt;
    add_cors(r, request.header("origin"));
    return r;
  } catch (const std::exception&) {
    return std::nullopt;  // the usual lane reports it
  }
}

http::Response Service::route(const http::Request& request) {
  const std::string& m = request.method;
  // Answered before any sign-in, since a client asks here to find out where DAV lives.
  if (request.path == "/.well-known/caldav" || request.path == "/.well-known/caldav/") {
    Response r = Response::redirect(std::string(dav::kRoot));
    r.status = 301;
    return r;
  }
#if FERROWIN_WITH_EVENTS
  // Clients given only the host address look for the principal at "/".
  if (request.path == "/" && (m == "PROPFIND" || m == "REPORT")) return route_dav(request, {});
  // Has to come before the OPTIONS branch below: DAV clients use OPTIONS for discovery and need
  // the DAV answer, not the CORS one.
  if (is_dav_path(request.path)) {
    auto seg = split_path(request.path);
    if (!seg) return Response::error(400, "The address is not valid.");
    return route_dav(request, *seg);
  }
#endif
  if (m == "OPTIONS") {
    // A preflight carries no credentials, so it is answered before any session check. The reply
    // has no body and hence no content type. handle() adds Access-Control-Allow-Origin; browsers
    // may reuse the answer for 600 seconds, ten minutes.
    Response r;
    r.status = 204;
    r.content_type.clear();
    std::string origin = request.header("origin");
    if (allowed_origin(origin)) {
      r.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
      r.set_header("Access-Control-Allow-Headers", "authorization, content-type");
      r.set_header("Access-Control-Max-Age", "600");
    }
    return r;
  }
  auto seg = split_path(request.path);
  if (!seg || !text::valid_params(text::parse_query(request.query))) {
    return Response::error(400, "The address is not valid.");
  }

  // These are loose prefixes of the raw path: "/apix" counts as an API address and gets 401
  // without a session. The auth branch also compares the first segment, so "/authors" can still be
  // a static file.
  const bool is_api = request.path.rfind("/api", 0) == 0;
  const bool is_auth = request.path.rfind("/auth", 0) == 0;
  // Tests the raw path as well as the decoded segment, because lane() looks only at the raw path.
  // "/%5Flocal/x" decodes to "_local" but was not given the exclusive lock, so it must not reach
  // the test surface.
  if (!seg->empty() && (*seg)[0] == "_local" && request.path.rfind("/_local/", 0) == 0) {
    if (!options_.test_hooks) return Response::error(404, "not_found");
    return route_local(request, *seg);
  }

  int delay = 0;
  bool hold = false;
  if ((is_api || is_auth) && options_.test_hooks) {
    if (auto fault = faults_.take(m, request.path)) {
      delay = fault->delay_ms;
      hold = fault->hold;
      // A rule with a status replaces the answer, and its hold flag then has no effect. With
      // status 0 the request is handled as usual, only delayed or held.
      if (fault->status != 0) {
        Response r = fault->error.empty() ? Response::json(fault->status, json::object())
                                          : Response::error(fault->status, fault->error);
        r.delay_ms = delay;
        return r;
      }
    }
  }

  Response r;
  if (is_auth && !seg->empty() && (*seg)[0] == "auth") {
    // Every sign-in passes here, so this is where expired sessions go.
    auth::sweep_sessions(db_, clock_.now_ms(), options_.session_lifetime_ms);
    // No user is known yet, so the handler sees an empty user id.
    r = dispatch(public_routes_, request, *seg, {}, hold);
  } else if (is_api && is_export_path(m, *seg) &&
             app_passwords::basic_login(request.header("authorization"))) {
    // The export address also opens to app passwords, so other programs can read
    // a calendar; no other /api address does.
    auto who = authenticate_app(request);
    // The variant holds either a finished refusal or the user id; the refusal goes out unchanged.
    // A request for the export address without a readable Basic login never gets here and needs a
    // session like the rest of the API.
    if (auto* refusal = std::get_if<Response>(&who)) {
      r = std::move(*refusal);
    } else {
      r = dispatch(api_routes_, request, *seg, std::get<std::string>(who), hold);
    }
  } else if (is_api) {
    // Signing in comes first: without a session, every /api address is a 401.
    auto session = authenticate(request);
    if (!session) {
      r = Response::error(401, "unauthorized");
    } else {
      r = dispatch(api_routes_, request, *seg, session->user_id, hold);
    }
  } else if (options_.web_root && (m == "GET" || m == "HEAD")) {
    // Reached only by paths outside the API and sign-in, and only when a web root is configured;
    // other methods get the 404 below.
    r = serve_static(*options_.web_root, request.path);
  } else {
    r = Response::error(404, "not_found");
  }
  r.delay_ms = delay;
  return r;
}

// Returns the user id or a reply ready to send. The block is checked before the password, so a
// blocked peer is refused even with the right one, and the password lookup is not run for it.
std::variant<std::string, http::Response> Service::authenticate_app(const http::Request& request) {
  const std::int64_t now = clock_.now_ms();
  if (auto wait = app_failures_.blocked_for(request.peer, now); wait > 0) {
    Response r = Response::error(429, "Too many wrong passwords; try again later.");
    // Rounds milliseconds up to whole seconds: 1500 gives 2499 / 1000 = 2, and 1 gives 1. Rounding
    // down would tell the client to return too early, or at once.
    r.set_header("Retry-After", std::to_string((wait + 999) / 1000));
    return r;
  }
  auto login = app_passwords::basic_login(request.header("authorization"));
  std::optional<std::string> user;
  if (login) user = app_passwords::verify(db_, *login, now);
  if (!user) {
    // A wrong user name is answered and counted like a wrong password, so the
    // answer never tells which half was right. A request without credentials is
    // the client asking which scheme to use, not a guess.
    if (!request.header("authorization").empty()) app_failures_.failed(request.peer, now);
    Response r = Response::error(401, "Sign in with an app password made in Ferrowin's settings.");
    // The challenge is what makes a client send its credentials, so a first request without any
    // has to receive it as well.
    r.set_header("WWW-Authenticate", "Basic realm=\"Ferrowin\", charset=\"UTF-8\"");
    return r;
  }
  app_failures_.succeeded(request.peer);
  return *user;
}

#if FERROWIN_WITH_EVENTS
http::Response Service::route_dav(const http::Request& request, const Segments& seg) {
  // Discovery needs no secret; everything else does.
  if (request.method == "OPTIONS") return dav_->handle(request, seg, {}).response;
  auto who = authenticate_app(request);
  if (auto* refusal = std::get_if<Response>(&who)) return std::move(*refusal);
  const std::string& user = std::get<std::string>(who);
  auto answer = dav_->handle(request, seg, user);
  if (answer.changed) notify(user);
  // The explicit move is needed because a member of a local variable is not moved on return by
  // itself.
  return std::move(answer.response);
}
#endif

std::optional<auth::Session> Service::find_session(std::string_view token) {
  // Bearer tokens, cookies and socket tokens all pass through here, so they share one clock and
  // one session lifetime.
  return auth::find_session(db_, token, clock_.now_ms(), options_.session_lifetime_ms);
}

std::optional<auth::Session> Service::cookie_session(const http::Request& request) {
  // Cross-origin pages never get to use the cookie, whatever its SameSite rules
  // allow; the Origin must be one of this service's own names, not merely match
  // the Host the request claims.
  auto cookie = text::cookie_value(request.header("cookie"), auth::kSessionCookie);
  if (!cookie) return std::nullopt;
  std::string origin = request.header("origin");
  // A missing Origin is accepted here, as ordinary navigation sends none; socket handshakes are
  // stricter and need one.
  if (!origin.empty() && !hosts_.same_origin(origin, request.header("host"))) return std::nullopt;
  return find_session(*cookie);
}

std::optional<auth::Session> Service::authenticate(const http::Request& request) {
  // An Authorization header settles the matter: if it yields no valid session, a good cookie in
  // the same request does not help.
  if (!request.header("authorization").empty()) {
    auto token = auth::bearer_token(request);
    if (!token) return std::nullopt;
    return find_session(*token);
  }
  // The browser client served from this origin signs in with a cookie.
  return cookie_session(request);
}

std::optional<auth::Session> Service::authenticate_socket(std::string_view query,
                                                          std::string_view cookie_header,
                                                          std::string_view origin,
                                                          std::string_view host) {
  // Sockets do not pass through handle(), so the host check and the shared lock are repeated here.
  // The host check needs no lock and comes first.
  if (!hosts_.allows_host(host)) return std::nullopt;
  std::shared_lock shared(state_mutex_);
  auto params = text::parse_query(query);
  // A token in the query decides alone: a wrong one is not followed by a try with the cookie. It
  // needs no origin check, since browsers do not attach it by themselves as they do a cookie.
  if (auto it = params.find("token"); it != params.end()) return find_session(it->second);
  // The browser client served from this origin has only its session cookie.
  // Browsers send cookies on cross-site socket handshakes too, so the handshake
  // must come from this service's own origin before the cookie counts.
  if (origin.empty() || !hosts_.same_origin(origin, host)) return std::nullopt;
  auto cookie = text::cookie_value(cookie_header, auth::kSessionCookie);
  if (!cookie) return std::nullopt;
  return find_session(*cookie);
}

nlohmann::json Service::seed_demo() {
  // The callback receives the new ids and fills events and tasks with matching data. The keys read
  // here must exist in what demo::seed provides, because the ids are const and a lookup cannot add
  // a missing one.
  auto ids = demo::seed(db_, clock_, [this](const demo::DemoIds& d) {
#if FERROWIN_WITH_EVENTS
    events::DemoCalendars cals;
    cals.primary = d.calendars["primary"];
    cals.primary_email = demo::kDemoEmail;
    cals.second = d.calendars["second"];
    cals.second_email = "alex@workmail.example";
    cals.team = d.calendars["team"];
    cals.colleague = d.calendars["colleague"];
    cals.holidays = d.calendars["holidays"];
    cals.family = d.calendars["family"];
    cals.hidden = d.calendars["hidden"];
    events_->seed_demo(d.user_id, cals);
#else
    (void)d;
#endif
    // Tasks get the account ids, not the calendar ids, for the same two addresses the calendars
    // above use.
    tasks_->seed_demo(d.user_id, d.accounts[demo::kDemoEmail].get<std::string>(),
                      d.accounts["alex@workmail.example"].get<std::string>());
  });
  // Runs after demo::seed has returned, as it needs the user id from its result.
  journal::seed_demo(db_, ids.user_id, clock_);
  return {{"userId", ids.user_id},
          {"email", demo::kDemoEmail},
          {"otherUserId", ids.other_user_id},
          {"accounts", ids.accounts},
          {"calendars", ids.calendars}};
}

// Checks first, so that starting again on a seeded database leaves its data alone. The ids that
// seed_demo() returns are not needed here.
bool Service::seed_demo_if_missing() {
  if (demo::is_seeded(db_)) return false;
  seed_demo();
  return true;
}

}  // namespace ferrowin::cloud
