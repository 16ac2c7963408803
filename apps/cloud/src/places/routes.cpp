#include "places/routes.hpp"

#include <memory>
#include <mutex>

#include "core/text.hpp"
#include "http/replies.hpp"
#include "places/gazetteer.hpp"
#include "places/lookups.hpp"
#include "places/travel.hpp"

namespace ferrowin::cloud::places {

using http::Body;
using http::Call;
using http::from_result;
using http::Notice;
using http::Response;

namespace {

const Response kMapsOff = Response::error(503, "maps_unavailable");

// The index takes tens of megabytes and many runs of the service never look a
// place up: it is built by the first request that needs it, from the built-in
// rows the table was given at start (a reset of the database empties the
// table, never the index).
class LazyGazetteer {
 public:
  const Gazetteer& get() {
    std::call_once(once_, [this] { loaded_ = Gazetteer::builtin(); });
    return *loaded_;
  }

 private:
  std::once_flag once_;
  std::shared_ptr<const Gazetteer> loaded_;
};

}  // namespace

void add_routes(http::Router& router, store::Database& db, const ServiceClock& clock,
                const Knobs& knobs) {
  Gazetteer::store_builtin(db);
  auto gazetteer = std::make_shared<LazyGazetteer>();
  router.add({"GET", "/api/places/autocomplete",
              [&db, &knobs, gazetteer](Call& c) {
                if (!knobs.maps) return kMapsOff;
                return from_result(
                    autocomplete(db, gazetteer->get(), c.user, text::parse_query(c.request.query)));
              },
              http::Body::kIgnored, http::Notice::kNone, http::Runs::kWhereRead});
  router.add({"GET", "/api/places/details",
              [&knobs, gazetteer](Call& c) {
                if (!knobs.maps) return kMapsOff;
                return from_result(details(gazetteer->get(), text::parse_query(c.request.query)));
              },
              http::Body::kIgnored, http::Notice::kNone, http::Runs::kWhereRead});
  router.add({"GET", "/api/places/reverse", [&knobs, gazetteer](Call& c) {
                if (!knobs.maps) return kMapsOff;
                return from_result(reverse(gazetteer->get(), text::parse_query(c.request.query)));
              }});
  router.add(
      {"POST", "/api/travel",
       [&db, &clock, &knobs, gazetteer](Call& c) {
         if (!knobs.maps) return kMapsOff;
         return from_result(add_travel({db, gazetteer->get(), knobs, clock}, c.user, c.body), 201);
       },
       Body::kJson, Notice::kOnSuccess});
}

}  // namespace ferrowin::cloud::places
