#include "sync/routes.hpp"

#include "accounts/accounts.hpp"

namespace ferrowin::cloud::sync {

using http::Call;
using http::Response;

void add_routes(http::Router& router, store::Database& db, ServiceClock& clock, Pull pull) {
  router.add({"POST", "/api/sync", [&db, &clock, pull = std::move(pull)](Call& c) {
                if (pull(c.user)) c.changed.push_back(c.user);
                store::Transaction tx(db);
                accounts::mark_synced(db, c.user, clock.now_ms());
                tx.commit();
                return Response::json(200, nlohmann::json::object());
              }});
  // Live sync runs over the socket; a plain request here gets no upgrade.
  router.add(
      {"*", "/api/ws", [](Call&) { return Response::error(426, "websocket_upgrade_required"); }});
}

}  // namespace ferrowin::cloud::sync
