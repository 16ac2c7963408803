#pragma once
// Transport-neutral request and reply, so routing and every handler can be tested
// without sockets. The network layer converts to and from Beast messages.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferrowin::cloud::http {

class Later;

struct Request {
  std::string method;  // upper case, e.g. "GET"
  std::string path;    // as sent, without the query; not percent-decoded
  std::string query;   // raw text after "?", if any
  std::map<std::string, std::string, std::less<>> headers;  // lower-case names
  std::string body;
  // The client's address as the socket saw it ("127.0.0.1"); empty in tests
  // that build requests by hand.
  std::string peer;

  std::string header(std::string_view name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct Response {
  int status = 200;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A body shared with a cache of answers, sent without a copy; `body` is unused
  // while this is set.
  std::shared_ptr<const std::string> shared_body;
  int delay_ms = 0;  // set by fault rules: hold the reply back this long
  // Set on a placeholder: the real reply comes through it later (see Later).
  // Headers of the placeholder (CORS) are added to the real reply.
  std::shared_ptr<Later> later;

  std::string_view text() const {
    return shared_body ? std::string_view(*shared_body) : std::string_view(body);
  }

  static Response json(int status, const nlohmann::json& value) {
    Response r;
    r.status = status;
    // Text is checked where it comes in; replacing what slipped through keeps one
    // stored bad byte from failing every later reply that includes it.
    r.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return r;
  }
  static Response error(int status, std::string_view error) {
    return json(status, nlohmann::json{{"error", error}});
  }
  static Response redirect(std::string location) {
    Response r;
    r.status = 302;
    r.content_type = "text/plain; charset=utf-8";
    r.headers.emplace_back("Location", std::move(location));
    return r;
  }
  static Response html(int status, std::string page) {
    Response r;
    r.status = status;
    r.content_type = "text/html; charset=utf-8";
    r.body = std::move(page);
    return r;
  }
  void set_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
  }
};

}  // namespace ferrowin::cloud::http
