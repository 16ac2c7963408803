#include "app/service.hpp"

#include <iostream>

#include "accounts/accounts.hpp"
#include "core/text.hpp"
#include "demo/seed.hpp"
#include "settings/settings.hpp"

namespace ferrowin::cloud {
namespace {

using http::Response;
using nlohmann::json;

constexpr const char* kShellOrigin = "ferrowin-app://localhost";

bool digits_only(std::string_view s) {
  return !s.empty() && s.size() <= 5 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

void add_cors(Response& r, const std::string& origin) {
  if (origin.empty() || !allowed_origin(origin)) return;
  r.set_header("Access-Control-Allow-Origin", origin);
  r.set_header("Vary", "Origin");
}

// The JSON body, null when empty, nothing when it is not JSON.
std::optional<json> parse_body(const http::Request& r) {
  if (text::trim(r.body).empty()) return json(nullptr);
  auto parsed = json::parse(r.body, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

Response from_status(const Status& s, int ok_status = 200) {
  if (!s.ok()) return Response::error(s.error().status, s.error().error);
  return Response::json(ok_status, json::object());
}

Response from_result(const Result<json>& r, int ok_status = 200) {
  if (!r.ok()) return Response::error(r.error().status, r.error().error);
  return Response::json(ok_status, r.value());
}

std::optional<std::string> bearer(const http::Request& r) {
  std::string h = r.header("authorization");
  if (h.size() > 7 && text::ascii_lower(h.substr(0, 7)) == "bearer ")
    return text::trim(h.substr(7));
  return std::nullopt;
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
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
  }
  return out;
}

Service::Service(store::Database& db, ServiceClock& clock, ChangeSink& sink, ServiceOptions options)
    : db_(db),
      clock_(clock),
      sink_(sink),
      options_(std::move(options)),
      hosts_(options_.allowed_hosts),
      signin_(db, clock, knobs_, options_.test_hooks) {
#if FERROWIN_WITH_EVENTS
  events_ = std::make_unique<events::EventService>(db_, [this] { return clock_.now(); });
#endif
}

Service::~Service() = default;

http::Response Service::handle(const http::Request& request) {
  const std::string origin = request.header("origin");
  Response r;
  try {
    // Before anything else: a page on a name rebound to this address must not
    // reach sign-in, the API or the files.
    if (!hosts_.allows_host(request.header("host"))) {
      r = Response::error(421, "This service is not reachable under that host name.");
    } else {
      r = route(request);
    }
  } catch (const std::exception& e) {
    std::cerr << "ferrowin-cloud: internal error on " << request.method << ' ' << request.path
              << ": " << e.what() << '\n';
    r = Response::error(500, "internal_error");
  }
  add_cors(r, origin);
  return r;
}

http::Response Service::route(const http::Request& request) {
  const std::string& m = request.method;
  if (m == "OPTIONS") {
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

  const bool is_api = request.path.rfind("/api", 0) == 0;
  const bool is_auth = request.path.rfind("/auth", 0) == 0;
  if (!seg->empty() && (*seg)[0] == "_local" && request.path.rfind("/_local/", 0) == 0) {
    if (!options_.test_hooks) return Response::error(404, "not_found");
    return route_local(request, *seg);
  }

  int delay = 0;
  if ((is_api || is_auth) && options_.test_hooks) {
    if (auto fault = faults_.take(m, request.path)) {
      delay = fault->delay_ms;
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
    r = route_auth(request, *seg);
  } else if (is_api) {
    auto session = authenticate(request);
    if (!session) {
      r = Response::error(401, "unauthorized");
    } else {
      r = route_api(request, *session, *seg);
    }
  } else if (options_.web_root && (m == "GET" || m == "HEAD")) {
    r = serve_static(*options_.web_root, request.path);
  } else {
    r = Response::error(404, "not_found");
  }
  r.delay_ms = delay;
  return r;
}

std::optional<auth::Session> Service::find_session(std::string_view token) {
  return auth::find_session(db_, token, clock_.now_ms(), options_.session_lifetime_ms);
}

std::optional<auth::Session> Service::cookie_session(const http::Request& request) {
  // Cross-origin pages never get to use the cookie, whatever its SameSite rules
  // allow; the Origin must be one of this service's own names, not merely match
  // the Host the request claims.
  auto cookie = text::cookie_value(request.header("cookie"), auth::kSessionCookie);
  if (!cookie) return std::nullopt;
  std::string origin = request.header("origin");
  if (!origin.empty() && !hosts_.same_origin(origin, request.header("host"))) return std::nullopt;
  return find_session(*cookie);
}

std::optional<auth::Session> Service::authenticate(const http::Request& request) {
  if (!request.header("authorization").empty()) {
    auto token = bearer(request);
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
  if (!hosts_.allows_host(host)) return std::nullopt;
  auto params = text::parse_query(query);
  if (auto it = params.find("token"); it != params.end()) return find_session(it->second);
  // The browser client served from this origin has only its session cookie.
  // Browsers send cookies on cross-site socket handshakes too, so the handshake
  // must come from this service's own origin before the cookie counts.
  if (origin.empty() || !hosts_.same_origin(origin, host)) return std::nullopt;
  auto cookie = text::cookie_value(cookie_header, auth::kSessionCookie);
  if (!cookie) return std::nullopt;
  return find_session(*cookie);
}

http::Response Service::route_auth(const http::Request& request, const Segments& seg) {
  const std::string& m = request.method;
  auto path_is = [&](std::initializer_list<const char*> parts) {
    if (seg.size() != parts.size()) return false;
    std::size_t i = 0;
    for (const char* p : parts) {
      if (seg[i++] != p) return false;
    }
    return true;
  };
  // Every sign-in passes here, so this is where expired sessions go.
  auth::sweep_sessions(db_, clock_.now_ms(), options_.session_lifetime_ms);
  if (path_is({"auth", "google", "start"}) && (m == "GET" || m == "HEAD")) {
    std::optional<std::string> cookie_user;
    if (auto s = cookie_session(request)) cookie_user = s->user_id;
    auto outcome = signin_.start(text::parse_query(request.query), cookie_user);
    for (const auto& u : outcome.changed_users) notify(u);
    return outcome.response;
  }
  if (path_is({"auth", "google", "callback"}) && m == "POST") {
    auto outcome = signin_.callback(text::parse_query(request.body));
    for (const auto& u : outcome.changed_users) notify(u);
    return outcome.response;
  }
  if (path_is({"auth", "desktop", "exchange"}) && m == "POST") {
    auto body = parse_body(request);
    if (!body) return kBadJson;
    return from_result(signin_.exchange(*body));
  }
  if (path_is({"auth", "logout"}) && m == "POST") {
    std::optional<auth::Session> session;
    if (auto token = bearer(request)) {
      session = find_session(*token);
    } else if (text::cookie_value(request.header("cookie"), auth::kSessionCookie)) {
      // The same Origin rule as every cookie route: another site's page must not
      // end the user's session.
      const std::string origin = request.header("origin");
      if (!origin.empty() && !hosts_.same_origin(origin, request.header("host"))) {
        return Response::error(403, "forbidden_origin");
      }
      session = cookie_session(request);
    }
    if (session) {
      auth::revoke_session(db_, session->token_hash, clock_.now_ms());
      sink_.session_revoked(session->token_hash);
    }
    Response r = Response::json(200, json::object());
    r.set_header("Set-Cookie", auth::clear_session_cookie());
    return r;
  }
  if (path_is({"auth", "google", "start"}) || path_is({"auth", "google", "callback"}) ||
      path_is({"auth", "desktop", "exchange"}) || path_is({"auth", "logout"})) {
    return Response::error(405, "method_not_allowed");
  }
  return Response::error(404, "not_found");
}

http::Response Service::route_api(const http::Request& request, const auth::Session& session,
                                  const Segments& seg) {
  const std::string& m = request.method;
  const std::string& user = session.user_id;
  if (seg.size() < 2 || seg[0] != "api") return Response::error(404, "not_found");
  const std::string& area = seg[1];
  auto body = parse_body(request);
  auto method_not_allowed = [] { return Response::error(405, "method_not_allowed"); };

  if (area == "events") return route_events(request, user, seg);
  if (area == "ws" && seg.size() == 2) return Response::error(426, "websocket_upgrade_required");

  if (seg.size() == 2) {
    if (area == "me") {
      if (m != "GET") return method_not_allowed();
      return Response::json(200, accounts::profile(db_, user, knobs_));
    }
    if (area == "settings") {
      if (m == "GET") return Response::json(200, settings::load(db_, user));
      if (m != "PUT") return method_not_allowed();
      if (!body) return kBadJson;
      auto s = settings::save(db_, user, *body);
      if (s.ok()) notify(user);
      return from_status(s);
    }
    if (area == "contacts") {
      if (m != "GET") return method_not_allowed();
      auto q = text::parse_query(request.query);
      return Response::json(200,
                            accounts::search_contacts(db_, user, q.contains("q") ? q["q"] : ""));
    }
    if (area == "sync") {
      if (m != "POST") return method_not_allowed();
      // Stands in for the provider pull: changes queued "at Google" arrive now.
      if (apply_queued_external(user)) notify(user);
      store::Transaction tx(db_);
      accounts::mark_synced(db_, user, clock_.now_ms());
      tx.commit();
      return Response::json(200, json::object());
    }
  }
  if (seg.size() == 3 && area == "desktop" && seg[2] == "link-token") {
    if (m != "POST") return method_not_allowed();
    return Response::json(200, signin_.link_token(user));
  }
  if (seg.size() == 3 && area == "accounts" && seg[2] == "move") {
    if (m != "POST") return method_not_allowed();
    if (!body) return kBadJson;
    auto moved = signin_.accept_move(user, *body);
    if (!moved.ok()) return Response::error(moved.error().status, moved.error().error);
    for (const auto& u : moved.value()) notify(u);
    return Response::json(200, json::object());
  }
  if (area == "accounts" || area == "calendars" || area == "connections") {
    if (seg.size() < 3 || seg.size() > 4) return Response::error(404, "not_found");
    const std::string& id = seg[2];
    Status result = ok();
    if (seg.size() == 3 && area != "connections") {
      if (m != "PATCH") return method_not_allowed();
      if (!body) return kBadJson;
      result = area == "accounts" ? accounts::patch_account(db_, user, id, *body)
                                  : accounts::patch_calendar(db_, user, id, *body);
    } else if (seg.size() == 4 && seg[3] == "disconnect" && area != "calendars") {
      if (m != "POST") return method_not_allowed();
      result = area == "accounts" ? accounts::disconnect_account(db_, user, id)
                                  : accounts::disconnect_connection(db_, user, id);
    } else {
      return Response::error(404, "not_found");
    }
    if (result.ok()) notify(user);
    return from_status(result);
  }
  return Response::error(404, "not_found");
}

http::Response Service::route_events(const http::Request& request, const std::string& user,
                                     const Segments& seg) {
#if FERROWIN_WITH_EVENTS
  const std::string& m = request.method;
  auto method_not_allowed = [] { return Response::error(405, "method_not_allowed"); };
  auto body = parse_body(request);
  auto mutated = [&](Response r) {
    if (r.status >= 200 && r.status < 300) notify(user);
    return r;
  };
  if (seg.size() == 2) {
    if (m == "GET") {
      auto q = text::parse_query(request.query);
      return from_result(events_->list(user, q["start"], q["days"], q["tz"]));
    }
    if (m != "POST") return method_not_allowed();
    if (!body) return kBadJson;
    return mutated(from_result(events_->create(user, *body), 201));
  }
  const std::string& id = seg[2];
  if (seg.size() == 3) {
    if (m == "PATCH") {
      if (!body) return kBadJson;
      return mutated(from_result(events_->update(user, id, *body)));
    }
    if (m == "DELETE") return mutated(from_status(events_->remove(user, id)));
    return method_not_allowed();
  }
  if (seg.size() == 4 && (seg[3] == "rsvp" || seg[3] == "auto-decline")) {
    if (m != "POST") return method_not_allowed();
    if (!body) return kBadJson;
    return mutated(from_result(seg[3] == "rsvp" ? events_->rsvp(user, id, *body)
                                                : events_->auto_decline(user, id, *body)));
  }
  return Response::error(404, "not_found");
#else
  (void)request;
  (void)user;
  (void)seg;
  return Response::error(501, "not_implemented");
#endif
}

nlohmann::json Service::seed_demo() {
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
  });
  return {{"userId", ids.user_id},
          {"email", demo::kDemoEmail},
          {"otherUserId", ids.other_user_id},
          {"accounts", ids.accounts},
          {"calendars", ids.calendars}};
}

bool Service::seed_demo_if_missing() {
  if (demo::is_seeded(db_)) return false;
  seed_demo();
  return true;
}

}  // namespace ferrowin::cloud
