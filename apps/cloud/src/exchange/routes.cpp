/*
 * Binds the import, export and subscription addresses to the two services. Each handler takes the
 * user and path parameters from the call, passes them to one service method and turns the result
 * into a reply. The handlers hold the services by reference, so both services must outlive the
 * router.
 */
#include "exchange/routes.hpp"

#include "core/text.hpp"
#include "http/replies.hpp"

namespace ferrowin::cloud::exchange {

bool is_import_path(std::string_view path) {
  static constexpr std::string_view kPrefix = "/api/calendars/";
  static constexpr std::string_view kSuffix = "/import";
  // The length check demands at least one character for the id. "/api/calendars/import" has 21
  // characters and passes both other tests because they share a slash, but the two parts together
  // need 22, so it is refused.
  return path.size() > kPrefix.size() + kSuffix.size() && path.starts_with(kPrefix) &&
         path.ends_with(kSuffix);
}

// Declared ahead because add_routes calls it before its definition.
void add_export_all_route(http::Router& router, ExchangeService& exchange);

void add_routes(http::Router& router, ExchangeService& exchange) {
  add_export_all_route(router, exchange);
  router.add({"POST", "/api/calendars/:id/import",
              [&exchange](http::Call& c) {
                auto q = text::parse_query(c.request.query);
                // Only "1" and "true" ask for a preview; a value such as "yes" runs a real import
                // that writes.
                const bool preview = q["preview"] == "1" || q["preview"] == "true";
                auto result =
                    exchange.import(c.user, c.param("id"), c.request.body, preview, q["tz"]);
                // A preview writes nothing, so open windows have nothing to fetch.
                if (!preview && result.ok()) c.changed.push_back(c.user);
                // A real import creates an import entry and answers 201, while a preview creates
                // nothing and answers 200.
                return http::from_result(std::move(result), preview ? 200 : 201);
              },
              http::Body::kIgnored});
  // Undo has no preview form, so the router's notice on success is enough here, where import has
  // to record the changed user itself.
  router.add({"DELETE", "/api/imports/:id",
              [&exchange](http::Call& c) {
                return http::from_status(exchange.undo(c.user, c.param("id")));
              },
              http::Body::kIgnored, http::Notice::kOnSuccess});
  router.add({"GET", "/api/calendars/:id/export.ics", [&exchange](http::Call& c) {
                auto text = exchange.export_calendar(c.user, c.param("id"));
                // The error goes out before any calendar headers are set, so a failed export does
                // not arrive as a file download.
                if (!text.ok())
                  return http::Response::error(text.error().status, text.error().error);
                http::Response r;
                r.content_type = "text/calendar; charset=utf-8";
                r.set_header("Content-Disposition", "attachment; filename=\"calendar.ics\"");
                r.body = std::move(text.value());
                return r;
              }});
}

// The service method returns plain text, not a result, so there is no error case to turn into a
// reply.
void add_export_all_route(http::Router& router, ExchangeService& exchange) {
  router.add({"GET", "/api/export.ics", [&exchange](http::Call& c) {
                http::Response r;
                r.content_type = "text/calendar; charset=utf-8";
                r.set_header("Content-Disposition", "attachment; filename=\"calendars.ics\"");
                r.body = exchange.export_visible(c.user);
                return r;
              }});
}

void add_subscription_routes(http::Router& router, SubscriptionService& subscriptions) {
  // Subscribing and refreshing wait on another server for up to a minute: they
  // run beside the reads rather than hold up every other change.
  router.add({"POST", "/api/subscriptions",
              [&subscriptions](http::Call& c) {
                return http::from_result(subscriptions.subscribe(c.user, c.body), 201);
              },
              http::Body::kJson, http::Notice::kOnSuccess, http::Runs::kBesideReads});
  router.add({"GET", "/api/subscriptions", [&subscriptions](http::Call& c) {
                return http::Response::json(200, subscriptions.list(c.user));
              }});
  router.add({"POST", "/api/subscriptions/:id/refresh",
              [&subscriptions](http::Call& c) {
                return http::from_result(subscriptions.refresh(c.user, c.param("id")));
              },
              http::Body::kIgnored, http::Notice::kOnSuccess, http::Runs::kBesideReads});
  router.add({"DELETE", "/api/subscriptions/:id",
              [&subscriptions](http::Call& c) {
                // Removal runs without kBesideReads, unlike subscribing and refreshing, which wait
                // on another server.
                return http::from_status(subscriptions.remove(c.user, c.param("id")));
              },
              http::Body::kIgnored, http::Notice::kOnSuccess});
}

}  // namespace ferrowin::cloud::exchange
