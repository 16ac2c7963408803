/*
 * Binds the annotation and review endpoints to handlers that unpack the call, pass c.user on as
 * the owner of the data and turn the outcome into an HTTP reply.
 */
#include "journal/routes.hpp"

#include "core/text.hpp"
#include "http/replies.hpp"
#include "journal/annotations.hpp"

namespace ferrowin::cloud::journal {

using http::Body;
using http::Call;
using http::from_result;
using http::from_status;
using http::Notice;

// The handlers keep a reference to deps and read it on each call.
void add_routes(http::Router& router, ReviewDeps& deps) {
  // One index range of one user's rows, at most 800 days long.
  router.add({"GET", "/api/annotations",
              [&deps](Call& c) {
                auto q = text::parse_query(c.request.query);
                return from_result(list(deps.db, c.user, q["start"], q["days"], q["kind"]));
              },
              Body::kIgnored, Notice::kNone, http::Runs::kWhereRead});
  // The clock is read per request, so the time passed on is that of the write. Both writing routes
  // take a JSON body and give notice on success.
  router.add(
      {"PUT", "/api/annotations",
       [&deps](Call& c) { return from_status(put(deps.db, c.user, c.body, deps.clock.now_ms())); },
       Body::kJson, Notice::kOnSuccess});
  router.add({"GET", "/api/review", [&deps](Call& c) {
                auto q = text::parse_query(c.request.query);
                return from_result(get_review(deps, c.user, q["week"], q["tz"], q["lang"]));
              }});
  router.add({"POST", "/api/review",
              [&deps](Call& c) { return from_result(generate_review(deps, c.user, c.body)); },
              Body::kJson, Notice::kOnSuccess});
}

}  // namespace ferrowin::cloud::journal
