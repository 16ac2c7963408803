#pragma once
// The CalDAV server (RFC 4791 with RFC 6578 sync and RFC 6764 discovery) that
// phones and other calendar programs sync the user's calendars with:
//
//   /.well-known/caldav                 → redirect to /dav/
//   /dav/                               the root; names the signed-in principal
//   /dav/principals/{user}/             the principal with its calendar home
//   /dav/calendars/{user}/              the home: one collection per calendar
//   /dav/calendars/{user}/{calendar}/   a calendar collection
//   .../{calendar}/{uid}.ics            one event with its overrides
//
// The caller has authenticated the request (an app password over Basic); the
// handler sees only the user it belongs to.
#include <string>
#include <string_view>

#include "http/message.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::dav {

inline constexpr std::string_view kRoot = "/dav/";
inline constexpr std::string_view kAllowedMethods =
    "OPTIONS, GET, HEAD, PUT, DELETE, PROPFIND, REPORT";

struct Answer {
  http::Response response;
  // True when the user's calendar data changed, so open windows refetch.
  bool changed = false;
};

class Dav {
 public:
  Dav(store::Database& db, std::function<std::string()> now_text);
  // `segments` are the decoded path segments, the first being "dav"; none for
  // the host's root, which answers as the DAV root does.
  Answer handle(const http::Request& request, const std::vector<std::string>& segments,
                const std::string& user);

 private:
  store::Database& db_;
  std::function<std::string()> now_text_;
};

// Whether a method only reads (it runs beside other reads).
bool reads_only(std::string_view method);

}  // namespace ferrowin::cloud::dav
