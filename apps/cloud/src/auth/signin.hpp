#pragma once
// Sign-in without Google: a local consent page stands in for Google's, and its
// answer becomes the same redirects, one-time codes, link tokens and move offers
// the hosted service produces.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/knobs.hpp"
#include "core/result.hpp"
#include "core/text.hpp"
#include "http/message.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::auth {

inline constexpr const char* kSessionCookie = "fw_session";
inline constexpr const char* kAppScheme = "ferrowin";

struct Outcome {
  http::Response response;
  std::vector<std::string> changed_users;  // users whose data the step changed
};

class SignIn {
 public:
  // `auto_decide` lets GET /auth/google/start?local_auto=<email> skip the page
  // (headless tests only).
  SignIn(store::Database& db, const ServiceClock& clock, const Knobs& knobs, bool auto_decide)
      : db_(db), clock_(clock), knobs_(knobs), auto_decide_(auto_decide) {}

  // GET /auth/google/start. `cookie_user` is the browser's own signed-in user (web
  // mode), which links like a link token does.
  Outcome start(const text::Params& query, const std::optional<std::string>& cookie_user);
  // POST /auth/google/callback with the consent form.
  Outcome callback(const text::Params& form);
  // POST /auth/desktop/exchange.
  Result<nlohmann::json> exchange(const nlohmann::json& body);
  // POST /api/desktop/link-token.
  nlohmann::json link_token(const std::string& user_id);
  // POST /api/accounts/move; returns the users to notify.
  Result<std::vector<std::string>> accept_move(const std::string& user_id,
                                               const nlohmann::json& body);

 private:
  struct State {
    std::string client;
    std::string scheme;
    std::optional<std::string> link_user;
    std::string link_via;  // "token", "cookie" or ""
    bool tasks = false;
    // The consent page's language: "ja" or "en", from the client's "hl" hint.
    std::string lang = "en";
  };
  struct Decision {
    std::string email;
    bool cancel = false;
    bool calendar = true;
    bool contacts = true;
    bool offline = true;
    bool tasks_write = true;  // with tasks=1: allow completing, not only reading
  };

  Outcome decide(const std::string& state_hash, const State& state, const Decision& d);
  http::Response finish(const State& state, std::vector<std::pair<std::string, std::string>> params,
                        const std::optional<std::string>& web_session_user);
  std::string consent_page(const std::string& state, const State& st, bool email_refused);
  std::string issue_code(const std::string& user_id, bool created, bool people, bool conflict);

  store::Database& db_;
  const ServiceClock& clock_;
  const Knobs& knobs_;
  bool auto_decide_;
};

// Cookie attributes for the browser session.
std::string session_cookie(const std::string& token);
std::string clear_session_cookie();

}  // namespace ferrowin::cloud::auth
