#pragma once
// One table of routes: method + path pattern ("/api/events/:id/rsvp") → handler.
// Matching works on decoded path segments, so empty segments (a trailing or
// doubled slash) do not count. A literal segment beats a `:param` in the same
// place, so "/api/accounts/move" is never read as an account id.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.hpp"

namespace ferrowin::cloud::http {

using Params = std::map<std::string, std::string, std::less<>>;

// What a handler gets: the request, its path parameters and its body parsed once.
struct Call {
  const Request& request;
  const Params& params;
  // The JSON body, null when the body is empty. Routes that take JSON never see
  // a body that is not JSON: the router answers 400 for it.
  const nlohmann::json& body;
  // The signed-in user; empty on public routes.
  const std::string& user;
  // Users whose data the handler changed besides the notice its route sends.
  std::vector<std::string> changed = {};
  // Set when the test surface holds this request and its route does its work
  // elsewhere (Route::holds_own_work): waits there until the test lets it go.
  std::function<void()> hold = {};

  const std::string& param(std::string_view name) const;
};

using Handler = std::function<Response(Call&)>;

enum class Body { kIgnored, kJson };
enum class Notice { kNone, kOnSuccess };
// kBesideReads: a change that takes long but writes little (reading a
// screenshot) runs beside the reads, committing its own rows, instead of
// holding up every other change on the writing thread.
// kWhereRead: a read answered in a fraction of a millisecond (a look-up in
// memory, one small indexed query) runs on the thread that read the request:
// handing it to a reading thread and back costs two wake-ups, which were most
// of its time and all of its slow tail.
enum class Runs { kByMethod, kBesideReads, kWhereRead };

struct Route {
  std::string method;  // "GET", ...; "*" answers every method
  std::string pattern;
  Handler handler;
  Body body = Body::kIgnored;
  // kOnSuccess: a 2xx answer tells the signed-in user's clients to refetch.
  Notice notice = Notice::kNone;
  Runs runs = Runs::kByMethod;
  // Optional, for reads: answers from memory alone (a kept reply) on the thread
  // that read the request, or with status 0 when nothing is kept; the request
  // then runs in its lane. A kept reply waits behind no queue of reads.
  Handler kept = {};
  // The handler hands its work to another thread and calls Call::hold there,
  // so a request the test surface holds is held where that work is done.
  bool holds_own_work = false;
};

class Router {
 public:
  void add(Route route);

  struct Match {
    const Route* route = nullptr;  // null: see `allow`
    Params params;
    // When no route matched: the methods the path answers to ("GET, PUT"),
    // empty when no pattern fits the path at all.
    std::string allow;
  };
  Match match(std::string_view method, const std::vector<std::string>& segments) const;

 private:
  struct Entry {
    Route route;
    std::vector<std::string> parts;  // literal segments, or ":name"
  };
  std::vector<Entry> entries_;
};

}  // namespace ferrowin::cloud::http
