/*
 * Declares the function that registers the search endpoint on a router.
 */
#pragma once
#include "http/router.hpp"
#include "search/event_search.hpp"

namespace ferrowin::cloud::search {

void add_routes(http::Router& router, EventSearch& search);

}  // namespace ferrowin::cloud::search
