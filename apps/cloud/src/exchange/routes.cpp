#include "exchange/routes.hpp"

#include "core/text.hpp"
#include "http/replies.hpp"

namespace ferrowin::cloud::exchange {

bool is_import_path(std::string_view path) {
  static constexpr std::string_view kPrefix = "/api/calendars/";
  static constexpr std::string_view kSuffix = "/import";
  return path.size() > kPrefix.size() + kSuffix.size() && path.starts_with(kPrefix) &&
         path.ends_with(kSuffix);
}

void add_routes(http::Router& router, ExchangeService& exchange) {
  router.add({"POST", "/api/calendars/:id/import",
              [&exchange](http::Call& c) {
                auto q = text::parse_query(c.request.query);
                const bool preview = q["preview"] == "1" || q["preview"] == "true";
                auto result =
                    exchange.import(c.user, c.param("id"), c.request.body, preview, q["tz"]);
                return http::from_result(std::move(result), preview ? 200 : 201);
              },
              http::Body::kIgnored, http::Notice::kOnSuccess});
  router.add({"DELETE", "/api/imports/:id",
              [&exchange](http::Call& c) {
                return http::from_status(exchange.undo(c.user, c.param("id")));
              },
              http::Body::kIgnored, http::Notice::kOnSuccess});
  router.add({"GET", "/api/calendars/:id/export.ics", [&exchange](http::Call& c) {
                auto text = exchange.export_calendar(c.user, c.param("id"));
                if (!text.ok())
                  return http::Response::error(text.error().status, text.error().error);
                http::Response r;
                r.content_type = "text/calendar; charset=utf-8";
                r.set_header("Content-Disposition", "attachment; filename=\"calendar.ics\"");
                r.body = std::move(text.value());
                return r;
              }});
}

}  // namespace ferrowin::cloud::exchange
