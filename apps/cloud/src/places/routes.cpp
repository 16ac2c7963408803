/*
 * Binds the place look-ups and the travel request to their paths. One gazetteer, opened at
 * registration, is shared by the four handlers, and each handler checks the maps knob before it
 * parses anything.
 */
#include "places/routes.hpp"

#include <memory>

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

}  // namespace

void add_routes(http::Router& router, store::Database& db, const ServiceClock& clock,
                const Knobs& knobs) {
  // The handlers hold copies of this pointer, which keep the gazetteer alive after add_routes
  // returns. The database, clock and knobs are captured by reference instead, so they must outlive
  // the router.
  std::shared_ptr<const Gazetteer> gazetteer = Gazetteer::open(db);
  router.add({"GET", "/api/places/autocomplete",
              [&db, &knobs, gazetteer](Call& c) {
                // Read through the reference on each request, so a changed knob takes effect
                // without registering the routes again.
                if (!knobs.maps) return kMapsOff;
                return from_result(
                    autocomplete(db, *gazetteer, c.user, text::parse_query(c.request.query)));
              },
              http::Body::kIgnored, http::Notice::kNone, http::Runs::kWhereRead});
  router.add({"GET", "/api/places/details",
              [&knobs, gazetteer](Call& c) {
                if (!knobs.maps) return kMapsOff;
                return from_result(details(*gazetteer, text::parse_query(c.request.query)));
              },
              http::Body::kIgnored, http::Notice::kNone, http::Runs::kWhereRead});
  router.add({"GET", "/api/places/reverse", [&knobs, gazetteer](Call& c) {
                if (!knobs.maps) return kMapsOff;
                return from_result(reverse(*gazetteer, text::parse_query(c.request.query)));
              }});
  router.add({"POST", "/api/travel",
              [&db, &clock, &knobs, gazetteer](Call& c) {
                if (!knobs.maps) return kMapsOff;
                // 201 is the status for success, as a block was created.
                return from_result(add_travel({db, *gazetteer, knobs, clock}, c.user, c.body), 201);
              },
              Body::kJson, Notice::kOnSuccess});
}

}  // namespace ferrowin::cloud::places
