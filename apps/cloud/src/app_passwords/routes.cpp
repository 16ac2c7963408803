/*
 * Binds the app-password operations to HTTP, each acting for the user of the call and not for one
 * named in the body or path.
 */
#include "app_passwords/routes.hpp"

#include "app_passwords/app_passwords.hpp"
#include "http/replies.hpp"

namespace ferrowin::cloud::app_passwords {

void add_routes(http::Router& router, store::Database& db, const ServiceClock& clock,
                std::string tls_fingerprint) {
  // The handlers keep references to db and clock, so both must outlive the router; the fingerprint
  // is moved into the listing's closure and lives with it.
  router.add({"POST", "/api/app-passwords",
              [&db, &clock](http::Call& c) {
                return http::from_result(create(db, c.user, c.body, clock.now_ms()), 201);
              },
              http::Body::kJson});
  router.add(
      {"GET", "/api/app-passwords", [&db, fingerprint = std::move(tls_fingerprint)](http::Call& c) {
         auto answer = list(db, c.user);
         answer["tlsFingerprint"] =
             fingerprint.empty() ? nlohmann::json(nullptr) : nlohmann::json(fingerprint);
         return http::Response::json(200, answer);
       }});
  router.add({"DELETE", "/api/app-passwords/:id", [&db](http::Call& c) {
                return http::from_status(revoke(db, c.user, c.param("id")));
              }});
}

}  // namespace ferrowin::cloud::app_passwords
