#pragma once
// The service behind the socket layer: authenticates, routes and answers every HTTP
// request, and owns the per-instance state (knobs, fault rules, events domain).
//
// Requests are answered on several threads at once. The test surface changes the
// state every handler reads (knobs, clock, queued changes, the database as a
// whole), so its requests run alone: handle() holds a shared lock for every
// other request and an exclusive one for /_local/. State that ordinary requests
// change carries its own lock (fault rules, queued external changes, the events
// domain's caches, the hub). The test surface's held requests and notices carry
// their own lock too, and their routes take no other: they must answer while a
// held request keeps the shared lock.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app_passwords/app_passwords.hpp"
#include "auth/sessions.hpp"
#include "auth/signin.hpp"
#include "core/clock.hpp"
#include "core/knobs.hpp"
#include "http/host_policy.hpp"
#include "http/message.hpp"
#include "http/router.hpp"
#include "journal/review.hpp"
#include "store/sqlite.hpp"
#include "tasks/task_service.hpp"
#include "testing/faults.hpp"
#include "testing/notices.hpp"

#if FERROWIN_WITH_EVENTS
#include "dav/dav.hpp"
#include "events/event_service.hpp"
#include "search/event_search.hpp"
#endif
#if FERROWIN_WITH_EXCHANGE
#include "exchange/service.hpp"
#include "exchange/subscriptions.hpp"
#endif

namespace ferrowin::cloud {

namespace capture {
class OcrPool;
}

struct ServiceOptions {
  bool test_hooks = false;
  std::optional<std::filesystem::path> web_root;
  // Names the service is reached at besides the loopback names.
  std::vector<std::string> allowed_hosts;
  // Hosts whose calendar feeds may be fetched over http or from private addresses.
  std::vector<std::string> allowed_feed_hosts;
  std::int64_t session_lifetime_ms = auth::kDefaultSessionLifetimeMs;
  // Memory for window listings kept for repeated requests.
  std::size_t reply_cache_bytes = std::size_t{64} * 1024 * 1024;
  // SHA-256 of the TLS certificate served ("AB:CD:..."); empty without TLS.
  std::string tls_fingerprint;
};

// Where a request runs: reads side by side; quick reads on the thread that read
// them; changes on the one writing thread, committed together with the changes
// waiting beside them; the test surface alone.
enum class Lane { kRead, kHere, kWrite, kAlone };

class Service {
 public:
  Service(store::Database& db, ServiceClock& clock, ChangeSink& sink, ServiceOptions options);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  http::Response handle(const http::Request& request);
  // The answer handle() would give, when the request's route keeps it in
  // memory (Route::kept); nothing otherwise, and nothing that handle() would
  // answer differently (no session, a fault rule, a refused host).
  std::optional<http::Response> kept(const http::Request& request);
  Lane lane(const http::Request& request) const;
  // The session behind a socket handshake's `?token=`, or nothing.
  // `?token=` first; else the session cookie, only on a same-origin handshake.
  std::optional<auth::Session> authenticate_socket(std::string_view query,
                                                   std::string_view cookie_header = {},
                                                   std::string_view origin = {},
                                                   std::string_view host = {});
  // Whether a Host header names this service (see HostPolicy).
  bool host_allowed(std::string_view host) const { return hosts_.allows_host(host); }
  // True while the test surface has socket handshakes refused (back-off tests).
  bool sockets_refused() const {
    return steady_ms() < refuse_sockets_until_ms_.load(std::memory_order_relaxed);
  }
  // Seeds the demo fixture unless it is already there. Returns whether it seeded.
  bool seed_demo_if_missing();
  // Lets every request the test surface holds go, and holds none from now on:
  // called before the threads answering requests are stopped.
  // The screenshots still waiting to be read are answered as unavailable.
  void stop_holding();

 private:
  using Segments = std::vector<std::string>;

  http::Response route(const http::Request& request);
  // Finishes a request on another thread (a screenshot read on the OCR pool)
  // under the lock and with the error replies handle() gives.
  http::Response resume(const std::function<http::Response()>& work);
  // Answers from one route table: 404 and 405 (with Allow) alike for every route,
  // the JSON body parsed once, and change notices after successful changes.
  // With `hold`, the request waits for the test surface to release it just
  // before its handler runs, on the thread and under the lock the handler has.
  http::Response dispatch(const http::Router& routes, const http::Request& request,
                          const Segments& seg, const std::string& user, bool hold = false);
  void add_routes();
  http::Response route_local(const http::Request& request, const Segments& seg);
  std::optional<auth::Session> authenticate(const http::Request& request);
  // The user behind an app password over Basic; the refusal (401 or 429) when
  // there is none. Session tokens and cookies never count here.
  std::variant<std::string, http::Response> authenticate_app(const http::Request& request);
  http::Response route_dav(const http::Request& request, const Segments& seg);
  std::optional<auth::Session> find_session(std::string_view token);
  // The browser session behind the request's cookie, only from a page of this
  // service's own origin (or with no Origin, as on a top-level navigation).
  std::optional<auth::Session> cookie_session(const http::Request& request);
  nlohmann::json seed_demo();
  http::Response apply_external(const std::string& user, const nlohmann::json& body);
  // Applies the external changes queued for `user`; true when any took effect.
  bool apply_queued_external(const std::string& user);
  void notify(const std::string& user_id) { sink_.changed(user_id); }
  static std::int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  store::Database& db_;
  ServiceClock& clock_;
  testing::NoticeGate notices_;  // in front of the hub with the test surface on
  ChangeSink& sink_;
  ServiceOptions options_;
  http::HostPolicy hosts_;
  // Shared by ordinary requests, exclusive for the test surface (see above).
  std::shared_mutex state_mutex_;
  Knobs knobs_;  // changed only under the exclusive lock
  testing::FaultRules faults_;
  testing::RequestHolds holds_;
  // Declared after everything its jobs use, so it stops before they go.
  std::unique_ptr<capture::OcrPool> ocr_;
  std::mutex external_mutex_;
  std::vector<std::pair<std::string, nlohmann::json>> queued_external_;
  std::atomic<std::int64_t> refuse_sockets_until_ms_{0};  // steady clock
  auth::SignIn signin_;
#if FERROWIN_WITH_EVENTS
  std::unique_ptr<events::EventService> events_;
  std::unique_ptr<dav::Dav> dav_;
  std::unique_ptr<search::EventSearch> search_;
#endif
  app_passwords::FailureLimiter app_failures_;
#if FERROWIN_WITH_EXCHANGE
  std::unique_ptr<exchange::ExchangeService> exchange_;
  std::unique_ptr<exchange::SubscriptionService> subscriptions_;
#endif
  std::unique_ptr<journal::ReviewDeps> journal_;
  std::unique_ptr<tasks::TaskService> tasks_;
  http::Router public_routes_;  // /auth/...
  http::Router api_routes_;     // /api/..., signed in
};

// CORS: the shell's page origin and local development origins.
bool allowed_origin(std::string_view origin);
// Splits "/a/b%2Fc" into decoded segments {"a", "b/c"}; nothing for a malformed escape.
std::optional<std::vector<std::string>> split_path(std::string_view path);
// A file under `root` for a request path, or the client's index.html for unknown
// extension-less paths; nothing when the path escapes the root or no file fits.
http::Response serve_static(const std::filesystem::path& root, std::string_view path);

}  // namespace ferrowin::cloud
