/*
 * Downloads a calendar feed over plain HTTP or TLS. An address is parsed and normalised, its host
 * resolved, the addresses found are filtered by the policy, and a GET goes to one that accepts the
 * connection. A redirect feeds its target back into the same loop, so each hop passes the same
 * checks as the first address. Failures come back as ApiError values: 400 for a refused address, a
 * 5xx status for trouble with the remote side.
 */
#include "exchange/feed_fetch.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "core/text.hpp"

namespace ferrowin::cloud::exchange {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

struct Url {
  bool tls = true;
  std::string host;  // lower case, without brackets
  std::string port;
  std::string target;
};

ApiError feed_error(std::string message) { return {400, std::move(message)}; }

Result<Url> parse_url(const std::string& raw) {
  std::string_view s(raw);
  Url u;
  const std::string lower = text::ascii_lower(raw.substr(0, std::min<std::size_t>(raw.size(), 10)));
  if (lower.starts_with("webcal://")) {
    s.remove_prefix(9);
  } else if (lower.starts_with("webcals://")) {
    s.remove_prefix(10);
  } else if (lower.starts_with("https://")) {
    s.remove_prefix(8);
  } else if (lower.starts_with("http://")) {
    s.remove_prefix(7);
    u.tls = false;
  } else {
    return feed_error("The address must start with webcal://, https:// or http://.");
  }
  const std::size_t slash = s.find_first_of("/?#");
  std::string_view authority = s.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? "/" : s.substr(slash);
  if (authority.find('@') != std::string_view::npos) {
    return feed_error("The address must not carry a user name or password.");
  }
  if (!authority.empty() && authority.front() == '[') {
    // Brackets are cut off before looking for a port, as an IPv6 host has colons of its own:
    // "[::1]:8443" gives host "::1" and port "8443".
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return feed_error("The address has no valid host.");
    u.host = std::string(authority.substr(1, close - 1));
    authority.remove_prefix(close + 1);
    if (!authority.empty() && authority.front() == ':') u.port = authority.substr(1);
  } else {
    const std::size_t colon = authority.rfind(':');
    u.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) u.port = authority.substr(colon + 1);
  }
  u.host = text::ascii_lower(u.host);
  if (u.host.empty()) return feed_error("The address has no valid host.");
  if (u.port.empty()) u.port = u.tls ? "443" : "80";
  if (u.port.find_first_not_of("0123456789") != std::string::npos || u.port.size() > 5) {
    return feed_error("The address has no valid port.");
  }
  const std::size_t hash = rest.find('#');
  u.target = std::string(rest.substr(0, hash));
  // A query straight after the host gets its slash here: "?a=1" becomes "/?a=1", and a bare
  // fragment, cut off above, becomes "/".
  if (u.target.empty() || u.target.front() != '/') u.target.insert(0, "/");
  // The target goes into the request line as it stands, where a blank or line break would end it
  // early. The cast keeps bytes above 0x7F from comparing as negative and being refused.
  for (char c : u.target) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
      return feed_error("The address has characters that are not allowed in it.");
    }
  }
  return u;
}

bool is_public(const asio::ip::address& a) {
  if (a.is_v6()) {
    const auto v6 = a.to_v6();
    if (v6.is_v4_mapped()) return is_public(asio::ip::make_address_v4(asio::ip::v4_mapped, v6));
    const auto b = v6.to_bytes();
    if (v6.is_loopback() || v6.is_unspecified() || v6.is_link_local() || v6.is_multicast()) {
      return false;
    }
    if ((b[0] & 0xFE) == 0xFC) return false;                    // unique local fc00::/7
    if ((b[0] == 0xFE) && (b[1] & 0xC0) == 0xC0) return false;  // site local fec0::/10
    return true;
  }
  const auto b = a.to_v4().to_bytes();
  // 224 and up takes in multicast, the reserved range and broadcast.
  if (b[0] == 0 || b[0] == 10 || b[0] == 127 || b[0] >= 224) return false;
  if (b[0] == 169 && b[1] == 254) return false;
  // The mask keeps the upper four bits, so 172.16 to 172.31 match and 172.32 does not.
  if (b[0] == 172 && (b[1] & 0xF0) == 16) return false;
  if (b[0] == 192 && b[1] == 168) return false;
  if (b[0] == 100 && (b[1] & 0xC0) == 64) return false;  // shared address space
  if (b[0] == 192 && b[1] == 0 && b[2] == 0) return false;
  if (b[0] == 198 && (b[1] & 0xFE) == 18) return false;  // benchmarking
  return true;
}

// Puts back the brackets parse_url removed and leaves out a default port. normalise_feed_url uses
// it too, so "host" and "host:443" come out alike under https.
std::string host_header(const Url& u) {
  const bool v6 = u.host.find(':') != std::string::npos;
  std::string h = v6 ? "[" + u.host + "]" : u.host;
  if (u.port != (u.tls ? "443" : "80")) h += ":" + u.port;
  return h;
}

// The next address from a Location header, relative to the current one.
Result<std::string> redirect_target(const Url& from, const std::string& location) {
  if (location.empty()) return feed_error("The feed redirected without saying where.");
  const std::string lower = text::ascii_lower(location.substr(0, 10));
  if (lower.starts_with("http://") || lower.starts_with("https://") ||
      lower.starts_with("webcal://") || lower.starts_with("webcals://")) {
    return location;
  }
  const std::string base = std::string(from.tls ? "https://" : "http://") + host_header(from);
  // Must come before the single-slash case, which would match "//host/path" too and keep the old
  // host.
  if (location.starts_with("//")) return std::string(from.tls ? "https:" : "http:") + location;
  if (location.front() == '/') return base + location;
  // Starting the search at "?" ignores slashes in the query: from "/cal/a.ics?p=x/y", "b.ics"
  // leads to "/cal/b.ics". The target begins with "/", so a slash is found.
  const std::size_t dir = from.target.rfind('/', from.target.find('?'));
  return base + from.target.substr(0, dir + 1) + location;
}

// The template lets plain and TLS streams share one GET and its reading. A reply with an error
// status still counts as success here; fetch_feed judges the status.
template <class Stream>
Result<bhttp::response<bhttp::string_body>> exchange(Stream& stream, const Url& u,
                                                     const FeedRequest& request,
                                                     std::chrono::steady_clock::time_point until) {
  bhttp::request<bhttp::empty_body> req{bhttp::verb::get, u.target, 11};
  req.set(bhttp::field::host, host_header(u));
  req.set(bhttp::field::user_agent, "Ferrowin calendar subscription");
  req.set(bhttp::field::accept, "text/calendar, */*;q=0.5");
  // With either validator the server may answer 304 and send no body.
  if (!request.etag.empty()) req.set(bhttp::field::if_none_match, request.etag);
  if (!request.last_modified.empty()) {
    req.set(bhttp::field::if_modified_since, request.last_modified);
  }
  beast::get_lowest_layer(stream).expires_at(until);
  beast::error_code ec;
  bhttp::write(stream, req, ec);
  if (ec) return ApiError{502, "The feed could not be reached: " + ec.message() + "."};
  beast::flat_buffer buffer;
  bhttp::response_parser<bhttp::string_body> parser;
  parser.body_limit(kMaxFeedBytes);
  parser.header_limit(64 * 1024);
  bhttp::read(stream, buffer, parser, ec);
  if (ec == bhttp::error::body_limit) return ApiError{502, "The feed is larger than 20 MB."};
  if (ec == beast::error::timeout) {
    return ApiError{504, "The feed did not answer within 60 seconds."};
  }
  if (ec) return ApiError{502, "The feed's answer could not be read: " + ec.message() + "."};
  return parser.release();
}

}  // namespace

Result<std::string> normalise_feed_url(const std::string& url, const FeedPolicy& policy) {
  FW_TRY(u, parse_url(text::trim(url)));
  if (!u.tls && !policy.allowed_hosts.contains(u.host)) {
    return feed_error("Use a webcal:// or https:// address; plain http is not allowed for " +
                      u.host + ".");
  }
  return std::string(u.tls ? "https://" : "http://") + host_header(u) + u.target;
}

Result<FeedReply> fetch_feed(const FeedRequest& request, const FeedPolicy& policy) {
  const auto until = std::chrono::steady_clock::now() + kFeedTimeLimit;
  std::string address = request.url;
  for (int hop = 0; hop <= kMaxFeedRedirects; ++hop) {
    FW_TRY(normal, normalise_feed_url(address, policy));
    FW_TRY(u, parse_url(normal));
    const bool allowed = policy.allowed_hosts.contains(u.host);
    asio::io_context ioc;
    tcp::resolver resolver(ioc);
    beast::error_code ec;
    auto found = resolver.resolve(u.host, u.port, ec);
    if (ec) return ApiError{502, "The feed's host " + u.host + " was not found."};
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : found) {
      // The connection is made to these checked endpoints, not to the name, so a second lookup
      // can't bring in a different address. A host with mixed addresses keeps its public ones; a
      // listed host keeps them all.
      if (allowed || is_public(entry.endpoint().address())) endpoints.push_back(entry.endpoint());
    }
    if (endpoints.empty()) {
      return feed_error("The feed's host " + u.host +
                        " is on a loopback, link-local or private address, which is not allowed.");
    }
    beast::tcp_stream tcp_stream(ioc);
    tcp_stream.expires_at(until);
    tcp_stream.connect(endpoints, ec);
    if (ec == beast::error::timeout) {
      return ApiError{504, "The feed did not answer within 60 seconds."};
    }
    if (ec) return ApiError{502, "The feed could not be reached: " + ec.message() + "."};

    Result<bhttp::response<bhttp::string_body>> reply = ApiError{};
    if (u.tls) {
      asio::ssl::context ctx(asio::ssl::context::tls_client);
      ctx.set_default_verify_paths();
      ctx.set_verify_mode(asio::ssl::verify_peer);
      beast::ssl_stream<beast::tcp_stream> stream(std::move(tcp_stream), ctx);
      // Names the host in the handshake so that a server with several sites can pick the matching
      // certificate; it has to be set before handshake().
      SSL_set_tlsext_host_name(stream.native_handle(), u.host.c_str());
      // verify_peer checks the certificate chain; this also ties the certificate to the host asked
      // for.
      stream.set_verify_callback(asio::ssl::host_name_verification(u.host));
      beast::get_lowest_layer(stream).expires_at(until);
      stream.handshake(asio::ssl::stream_base::client, ec);
      if (ec) return ApiError{502, "The feed's secure connection failed: " + ec.message() + "."};
      reply = exchange(stream, u, request, until);
    } else {
      reply = exchange(tcp_stream, u, request, until);
    }
    if (!reply.ok()) return reply.error();
    const auto& res = reply.value();
    const unsigned status = res.result_int();
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
      // A missing Location header reads as empty, which redirect_target refuses.
      FW_TRY(next, redirect_target(u, std::string(res[bhttp::field::location])));
      address = next;
      continue;
    }
    FeedReply out;
    // A 304 carries no body; the validators sent with the request are returned unchanged.
    if (status == 304) {
      out.not_modified = true;
      out.etag = request.etag;
      out.last_modified = request.last_modified;
      return out;
    }
    if (status != 200) {
      return ApiError{502, "The feed answered with status " + std::to_string(status) + "."};
    }
    out.body = res.body();
    out.etag = std::string(res[bhttp::field::etag]);
    out.last_modified = std::string(res[bhttp::field::last_modified]);
    return out;
  }
  // Reached when the last permitted request is answered with yet another redirect.
  return ApiError{502, "The feed redirected more than 5 times."};
}

}  // namespace ferrowin::cloud::exchange
