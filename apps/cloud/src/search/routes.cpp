/*
 * Connects the search to HTTP: query parameters go in as text, and the search itself validates
 * them.
 */
#include "search/routes.hpp"

#include "core/text.hpp"
#include "http/replies.hpp"

namespace ferrowin::cloud::search {

void add_routes(http::Router& router, EventSearch& search) {
  // The handler holds `search` by reference, so it must outlive the router.
  router.add({"GET", "/api/search",
              [&search](http::Call& c) {
                auto q = text::parse_query(c.request.query);
                return http::from_result(search.find(c.user, q["q"], q["tz"], q["limit"],
                                                     q["cursor"], q["includeHidden"] == "1"));
              },
              http::Body::kIgnored});
}

}  // namespace ferrowin::cloud::search
