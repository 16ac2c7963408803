/*
 * Takes an accepted socket through admission, an optional TLS handshake and a loop of reading a
 * request, answering it and writing the reply. Listener::accept asks ConnectionCounter for a
 * ticket and gives both to an HttpSession; on an upgrade stream and ticket move on into a
 * WsSession, so the place stays taken until the connection ends. Pending handlers hold a
 * shared_ptr to their session, which goes away once no operation or callback refers to it. Runner
 * replies come back by a post to the stream's executor, and the next request is read after the
 * current reply is written.
 */
#include "server/server.hpp"

#include <fcntl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cerrno>
#include <chrono>
#include <concepts>
#include <cstdio>
#include <deque>
#include <iostream>
#include <limits>
#include <type_traits>

#include "capture/routes.hpp"
#include "http/later.hpp"
#if FERROWIN_WITH_EXCHANGE
#include "exchange/routes.hpp"
#endif

namespace ferrowin::cloud::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// A refused body up to this size is read to its end before the 413 goes out.
constexpr std::uint64_t kDrainLimit = 64ULL * 1024 * 1024;

// The route is matched without its query, so "/api/quickadd?x=1" gets the quickadd limit. With no
// '?' in the target, find returns npos and substr keeps the whole string. Both read_body and
// on_read call this, so the limit that is enforced and the one named in the 413 agree.
std::size_t body_limit_for(std::string_view target) {
  std::string_view path = target.substr(0, target.find('?'));
  if (path == "/api/quickadd") return capture::kBodyLimit;
#if FERROWIN_WITH_EXCHANGE
  if (exchange::is_import_path(path)) return exchange::kMaxImportBytes;
#endif
  return kBodyLimit;
}

void log_line(std::string_view method, std::string_view target, int status, Clock::time_point t0) {
  // Only the path: queries can carry tokens and codes.
  std::string_view path = target.substr(0, target.find('?'));
  // Whole milliseconds and one truncated decimal: 12345 us gives 12345 / 1000 = 12 and (12345 %
  // 1000) / 100 = 3, printed as "12.3ms".
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
  std::string line;
  line.reserve(method.size() + path.size() + 24);
  line.append(method).append(" ").append(path).append(" ").append(std::to_string(status));
  line.append(" ").append(std::to_string(us / 1000)).append(".");
  line.append(std::to_string((us % 1000) / 100)).append("ms\n");
  // One write per line, so lines from a busy service never interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// A reply on its way out: the Beast message points into the body it keeps.
struct Outgoing {
  http::Response source;
  bhttp::response<bhttp::span_body<const char>> message;
};

// Returned by shared_ptr because the message refers to memory inside the same object. The caller
// must hold it until the write completes.
std::shared_ptr<Outgoing> to_beast(http::Response&& r, unsigned version, bool keep_alive,
                                   bool head) {
  auto out = std::make_shared<Outgoing>();
  out->source = std::move(r);
  // The text is viewed after the move, through the heap copy; a view of r's body taken before it
  // could be left dangling.
  const http::Response& src = out->source;
  auto& res = out->message;
  res.result(static_cast<bhttp::status>(src.status));
  res.version(version);
  res.set(bhttp::field::server, "ferrowin-cloud");
  if (!src.content_type.empty()) res.set(bhttp::field::content_type, src.content_type);
  res.set(bhttp::field::cache_control, "no-store");
  // set replaces the "no-store" given above, so a handler can choose its own caching. insert adds
  // a field beside those of the same name, which lets a reply carry several Set-Cookie headers.
  for (const auto& [k, v] : src.headers) {
    if (k == "Cache-Control")
      res.set(bhttp::field::cache_control, v);
    else
      res.insert(k, v);
  }
  res.keep_alive(keep_alive);
  const std::string_view text = src.text();
  res.body() = {text.data(), text.size()};
  res.prepare_payload();
  // Cleared after prepare_payload has computed Content-Length, so a HEAD reply announces the
  // length of the body it leaves out.
  if (head) res.body() = {};
  return out;
}

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// One name for the TCP layer under both stream types, so the session templates can set deadlines
// and reach the socket without knowing whether TLS is in between.
beast::tcp_stream& lowest(beast::tcp_stream& s) { return s; }
beast::tcp_stream& lowest(TlsStream& s) { return beast::get_lowest_layer(s); }

// Live-sync sockets over plain TCP or TLS (Stream).
template <class Stream>
class WsSession : public sync::NoticeSocket,
                  public std::enable_shared_from_this<WsSession<Stream>> {
 public:
  // The ticket is held as a member purely for its lifetime: destroying the session gives the
  // connection's place back.
  WsSession(Stream stream, sync::Hub& hub, auth::Session session, ConnectionCounter::Ticket ticket)
      : ws_(std::move(stream)),
        hub_(hub),
        session_(std::move(session)),
        ticket_(std::move(ticket)) {}

  const std::string& user_id() const override { return session_.user_id; }
  const std::string& token_hash() const override { return session_.token_hash; }

  // Must be called on an object already owned by a shared_ptr, since the handlers take
  // shared_from_this. The options are set before async_accept because the decorator acts on the
  // handshake response and the handshake timeout covers that exchange.
  void run(bhttp::request<bhttp::string_body> req) {
    websocket::stream_base::timeout opt{};
    opt.handshake_timeout = std::chrono::seconds(30);
    opt.idle_timeout = std::chrono::seconds(30);  // a ping goes out at half of it
    opt.keep_alive_pings = true;
    ws_.set_option(opt);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(bhttp::field::server, "ferrowin-cloud"); }));
    // A longer message makes the pending read fail, which ends the read loop.
    ws_.read_message_max(64 * 1024);
    ws_.async_accept(req, [self = this->shared_from_this()](beast::error_code ec) {
      if (ec) return;
      // Joins the hub after the handshake has succeeded, so no notice is written to a socket that
      // is not yet open for messages.
      self->hub_.attach(self);
      self->read();
    });
  }

  // While a write runs, the front of the queue is the one in flight and cannot stand for a later
  // notice, as the client may have acted on it already. Hence the size test: with "a" in flight a
  // second "a" is queued, and a third is dropped because the one at the back has not started.
  void send(const std::string& text) override {
    if (closing_) return;
    // Notices carry no payload, so one queued copy stands for any number.
    if (writing_ && queue_.size() >= 2 && queue_.back() == text) return;
    queue_.push_back(text);
    if (!writing_) write();
  }

  // Drops what is queued but not started, then sends the close frame, at once or from write()'s
  // handler. A repeated call returns at the closing_ test.
  void close() override {
    if (closing_) return;
    closing_ = true;
    // The front message may be in flight; its buffer must live until it completes.
    while (queue_.size() > (writing_ ? 1U : 0U)) queue_.pop_back();
    if (writing_) return;  // closed once the write in flight completes
    ws_.async_close(websocket::close_code::going_away,
                    [self = this->shared_from_this()](beast::error_code) {});
  }

 private:
  // What the client sends is discarded. The loop is still needed, because Beast handles pings,
  // pongs and close frames while a read is pending. It also keeps a reference to the session
  // between notices.
  void read() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;  // closed: the hub forgets us once the last reference goes
      self->buffer_.consume(self->buffer_.size());
      self->read();
    });
  }

  // Beast allows one outstanding write per websocket, and writing_ keeps to that. The buffer
  // points into queue_.front(); a deque's push_back and pop_back leave references to other
  // elements valid, so send() and close() may change the tail meanwhile.
  void write() {
    writing_ = true;
    ws_.text(true);
    ws_.async_write(asio::buffer(queue_.front()),
                    [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                      self->writing_ = false;
                      if (!self->queue_.empty()) self->queue_.pop_front();
                      if (ec) return;
                      if (self->closing_) {
                        // Reset so that close() gets past its own guard. This time writing_ is
                        // false, so it goes on to async_close. The queue is empty by now: close()
                        // had trimmed it to the message just popped.
                        self->closing_ = false;
                        self->close();
                        return;
                      }
                      if (!self->queue_.empty()) self->write();
                    });
  }

  websocket::stream<Stream> ws_;
  beast::flat_buffer buffer_;
  sync::Hub& hub_;
  auth::Session session_;
  ConnectionCounter::Ticket ticket_;
  // The front is the message in flight while writing_ is true. No lock guards these three members,
  // so send() and close() have to run where the stream's handlers run.
  std::deque<std::string> queue_;
  bool writing_ = false;
  bool closing_ = false;
};

// One connection's requests over plain TCP or TLS (Stream).
template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  // The requires clauses leave one usable constructor per stream type, so a plain session cannot
  // be built with a TLS context, nor a TLS session without one.
  HttpSession(tcp::socket socket, Service& service, Runner& runner, sync::Hub& hub,
              ConnectionCounter::Ticket ticket) requires std::same_as<Stream, beast::tcp_stream>
      : stream_(std::move(socket)),
        service_(service),
        runner_(runner),
        hub_(hub),
        ticket_(std::move(ticket)) {}
  HttpSession(tcp::socket socket, asio::ssl::context& tls, Service& service, Runner& runner,
              sync::Hub& hub,
              ConnectionCounter::Ticket ticket) requires std::same_as<Stream, TlsStream>
      : stream_(std::move(socket), tls),
        service_(service),
        runner_(runner),
        hub_(hub),
        ticket_(std::move(ticket)) {}

  // Kept out of the constructor because shared_from_this needs an owning shared_ptr first. The
  // handshake gets its own 30 seconds, so a client that connects and stays silent does not hold
  // its place for longer.
  void start() {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      lowest(stream_).expires_after(std::chrono::seconds(30));
      stream_.async_handshake(asio::ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                if (ec) return;  // not TLS, or a certificate the client refused
                                self->read();
                              });
    } else {
      read();
    }
  }

 private:
  void read() {
    // A Beast parser handles a single message, so every request gets a new one. buffer_ is kept,
    // as it may already hold the start of a pipelined request.
    parser_.emplace();
    // The limit depends on the route, so it is set once the header is in.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    parser_->header_limit(16 * 1024);
    // This deadline spans the wait for a request, its header and its body or drain, because
    // neither read_body nor drain renews it. An idle kept-alive connection therefore ends after 30
    // seconds.
    lowest(stream_).expires_after(std::chrono::seconds(30));
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                               if (ec) {
                                 self->on_read(ec);
                                 return;
                               }
                               self->read_body();
                             });
  }

  // A declared length over the limit is refused before the body is parsed; a length equal to the
  // limit passes. A chunked body declares no length, so it is caught while being read, when
  // async_read fails with body_limit and on_read answers.
  void read_body() {
    const std::size_t limit = body_limit_for(
        std::string_view(parser_->get().target().data(), parser_->get().target().size()));
    if (auto length = parser_->content_length(); length && *length > limit) {
      // Answering while the browser is still sending makes it report a network
      // failure instead of the 413, so the rest of a bounded body is read first.
      const std::uint64_t buffered = buffer_.size();
      // Body bytes that arrived together with the header are already in buffer_ and are not waited
      // for again. With a 3 MiB body, a 1 MiB limit and 10 KiB buffered, 3 MiB less 10 KiB remains
      // to be read.
      refuse_after_ = *length > buffered ? *length - buffered : 0;
      // Zero makes drain() answer at once, so a body with more than 64 MiB outstanding is not read
      // to its end.
      if (refuse_after_ > kDrainLimit) refuse_after_ = 0;
      drain(limit);
      return;
    }
    parser_->body_limit(limit);
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                        self->on_read(ec);
                      });
  }

  // Reads and throws away up to 64 KiB per round until refuse_after_ reaches zero, then sends the
  // 413. The rounds run as separate handlers, so a long body does not deepen the stack. A read
  // error or the deadline ends the session without a reply.
  void drain(std::size_t limit) {
    if (refuse_after_ == 0) {
      refuse_too_large(limit);
      return;
    }
    scratch_.resize(64 * 1024);
    // Capped by what is left of the body, so the drain does not wait for bytes beyond its end.
    const std::size_t want = std::min<std::uint64_t>(refuse_after_, scratch_.size());
    stream_.async_read_some(
        asio::buffer(scratch_.data(), want),
        [self = this->shared_from_this(), limit](beast::error_code ec, std::size_t n) {
          if (ec) return;
          self->refuse_after_ -= std::min<std::uint64_t>(n, self->refuse_after_);
          self->drain(limit);
        });
  }

  // Keep-alive is off because part of the body may be unread and would be parsed as the next
  // request. The origin is passed on since this reply does not go through the Runner; without CORS
  // headers a page on an allowed origin could not read the error.
  void refuse_too_large(std::size_t limit) {
    const auto& req = parser_->get();
    http::Response r = http::Response::error(
        413, "The request body is larger than " + std::to_string(limit / (1024 * 1024)) + " MiB.");
    send(std::string(req.method_string()), std::string(req.target()), r, req.version(), false,
         std::string(req[bhttp::field::origin]));
  }

  // Reached after a complete request or after a failed header or body read. The body limit is
  // tested first because its request line is known and deserves a proper 413; the other errors end
  // the connection, with or without a 400.
  void on_read(beast::error_code ec) {
    // Timed from the complete request: a kept-alive connection may idle long before it.
    t0_ = Clock::now();
    if (ec == bhttp::error::body_limit) {
      refuse_too_large(body_limit_for(
          std::string_view(parser_->get().target().data(), parser_->get().target().size())));
      return;
    }
    if (ec) {
      // These errors mean that the client left, went quiet or cut the connection, so there is no
      // request to answer.
      if (ec != bhttp::error::end_of_stream && ec != beast::error::timeout &&
          ec != asio::error::connection_reset && ec != asio::error::eof &&
          ec != asio::ssl::error::stream_truncated) {
        // Unparseable request: answer once, then hang up.
        http::Response r = http::Response::error(400, "The request could not be read.");
        send("?", "?", r, 11, false, "");
        return;
      }
      // Half-closes to tell the peer that no more will come. No new operation is started, so the
      // session ends when this handler returns.
      beast::error_code ignored;
      lowest(stream_).socket().shutdown(tcp::socket::shutdown_send, ignored);
      return;
    }
    auto req = parser_->release();
    // Copied out because req is moved from or goes out of scope, while the log line needs both
    // strings when the reply is sent.
    std::string target(req.target());
    std::string method(req.method_string());
    if (websocket::is_upgrade(req)) {
      upgrade(std::move(req));
      return;
    }
    http::Request r;
    r.method = method;
    // "/a?b=1" becomes path "/a" and query "b=1". Without a '?', q is npos, the path is the whole
    // target and the query stays empty.
    auto q = target.find('?');
    r.path = target.substr(0, q);
    if (q != std::string::npos) r.query = target.substr(q + 1);
    for (const auto& field : req) {
      std::string name(field.name_string());
      // Header names are case-insensitive in HTTP, so one spelling lets handlers look them up
      // directly. The cast matters: std::tolower is undefined for a negative char.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      r.headers.emplace(std::move(name), std::string(field.value()));
    }
    r.body = std::move(req.body());
    beast::error_code peer_ec;
    // Fails if the peer has already disconnected; the request is then still handled, with an empty
    // peer.
    auto remote = lowest(stream_).socket().remote_endpoint(peer_ec);
    if (!peer_ec) r.peer = remote.address().to_string();
    // Answered on a worker thread; the reply goes out from this session's own
    // executor. Reading the next request waits for it, so answers keep their order.
    // Everything moves on into the posted handler, so the session is never
    // destroyed on the worker thread.
    runner_.submit(
        std::move(r), [self = this->shared_from_this(), method, target, version = req.version(),
                       keep = req.keep_alive()](http::Response res) mutable {
          auto executor = self->stream_.get_executor();
          asio::post(executor,
                     [self = std::move(self), method = std::move(method),
                      target = std::move(target), version, keep, res = std::move(res)]() mutable {
                       self->answer(method, target, version, keep, std::move(res));
                     });
        });
  }

  // May run twice for one request: first with a placeholder that carries a Later, then from
  // await_later with the finished reply. The Later is tested before the delay so that the wait is
  // applied once, to the finished reply.
  void answer(const std::string& method, const std::string& target, unsigned version, bool keep,
              http::Response res) {
    if (res.later) {
      await_later(method, target, version, keep, std::move(res));
      return;
    }
    if (res.delay_ms > 0) {
      auto timer = std::make_shared<asio::steady_timer>(stream_.get_executor(),
                                                        std::chrono::milliseconds(res.delay_ms));
      // The handler captures the timer itself, because destroying the timer when this function
      // returns would cancel the wait.
      timer->async_wait(
          [self = this->shared_from_this(), timer, method, target, res, version,
           keep](beast::error_code) { self->send(method, target, res, version, keep, ""); });
      return;
    }
    send(method, target, std::move(res), version, keep, "", method == "HEAD");
  }

  // The reply is finished on another thread. Meanwhile the socket is watched:
  // a client that hangs up is told to the Later, so work not yet begun for it
  // is dropped. A pipelined request is left in the socket for the next read.
  void await_later(const std::string& method, const std::string& target, unsigned version,
                   bool keep, http::Response placeholder) {
    // Taken out of the placeholder, whose headers and delay are merged into the finished reply
    // below.
    std::shared_ptr<http::Later> later = std::move(placeholder.later);
    lowest(stream_).socket().async_wait(tcp::socket::wait_read, [self = this->shared_from_this(), later, method,
                                                         target](beast::error_code ec) {
      if (ec) return;  // cancelled: the reply came first
      char byte = 0;
      // MSG_PEEK leaves the byte for the next request's read, and MSG_DONTWAIT keeps a spurious
      // wake-up from blocking the thread. Zero means that the client closed its side; EAGAIN and
      // EWOULDBLOCK mean that nothing has arrived, which is no hang-up. The watch is not started
      // again after it fires.
      const ssize_t n =
          ::recv(lowest(self->stream_).socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        later->abandon();
        self->abandoned_ = true;
        // Logged now, as a client that closed its request; no reply will go out.
        log_line(method, target, 499, self->t0_);
      }
    });
    // Copied now, so that the callback can post from another thread without touching stream_.
    auto executor = stream_.get_executor();
    later->then([self = this->shared_from_this(), executor, method, target, version, keep,
                 headers = std::move(placeholder.headers),
                 delay = placeholder.delay_ms](http::Response res) mutable {
      if (res.delay_ms == 0) res.delay_ms = delay;  // a fault rule's delay still applies
      asio::post(executor,
                 [self = std::move(self), method = std::move(method), target = std::move(target),
                  version, keep, headers = std::move(headers), res = std::move(res)]() mutable {
                   beast::error_code ignored;
                   // Ends the watch, which would otherwise still be pending on the socket and
                   // holding the session while the reply is written.
                   lowest(self->stream_).socket().cancel(ignored);
                   if (self->abandoned_) return;  // the connection closes with the session
                   // The placeholder's headers fill gaps: one the finished reply already has, by
                   // exact name, is kept as it is.
                   for (auto& [name, value] : headers) {
                     const bool has = std::any_of(res.headers.begin(), res.headers.end(),
                                                  [&](const auto& h) { return h.first == name; });
                     if (!has) res.headers.emplace_back(std::move(name), std::move(value));
                   }
                   self->answer(method, target, version, keep, std::move(res));
                 });
    });
  }

  // Ends in one of four ways: 503 while sockets are refused, 404 for a path other than /api/ws,
  // 401 when authentication yields no session, or a handover to WsSession. The three refusals
  // close the connection.
  void upgrade(bhttp::request<bhttp::string_body> req) {
    std::string target(req.target());
    auto q = target.find('?');
    std::string path = target.substr(0, q);
    if (path == "/api/ws" && service_.sockets_refused()) {
      http::Response r = http::Response::error(503, "unavailable");
      send("GET", target, std::move(r), req.version(), false,
           std::string(req[bhttp::field::origin]));
      return;
    }
    std::optional<auth::Session> session;
    if (path == "/api/ws") {
      session = service_.authenticate_socket(q == std::string::npos ? "" : target.substr(q + 1),
                                             std::string(req[bhttp::field::cookie]),
                                             std::string(req[bhttp::field::origin]),
                                             std::string(req[bhttp::field::host]));
    }
    if (!session) {
      std::string origin(req[bhttp::field::origin]);
      http::Response r = http::Response::error(path == "/api/ws" ? 401 : 404,
                                               path == "/api/ws" ? "unauthorized" : "not_found");
      if (!origin.empty() && allowed_origin(origin)) {
        r.set_header("Access-Control-Allow-Origin", origin);
        r.set_header("Vary", "Origin");
      }
      // The origin is left empty because the CORS headers were set just above.
      send("GET", target, r, req.version(), false, "");
      return;
    }
    log_line("GET", target, 101, t0_);
    // The websocket stream keeps its own handshake and idle timeouts. A deadline left on the TCP
    // layer would cut the live socket off after 30 seconds.
    lowest(stream_).expires_never();
    // Moving the stream leaves this session with nothing to do, so it must not start another
    // operation afterwards. The ticket moves too, so the connection stays counted once.
    std::make_shared<WsSession<Stream>>(std::move(stream_), hub_, std::move(*session),
                                        std::move(ticket_))
        ->run(std::move(req));
  }

  // HttpSession's HTTP replies leave through here, which is why they are logged here, before the
  // write begins. A non-empty origin asks for CORS headers; answer() passes an empty one, leaving
  // a Runner reply's headers as they came.
  void send(const std::string& method, const std::string& target, http::Response r,
            unsigned version, bool keep_alive, std::string_view origin, bool head = false) {
    if (!origin.empty() && allowed_origin(origin)) {
      r.set_header("Access-Control-Allow-Origin", std::string(origin));
      r.set_header("Vary", "Origin");
    }
    log_line(method, target, r.status, t0_);
    auto out = to_beast(std::move(r), version, keep_alive, head);
    // A fresh deadline for the write, since the one set in read() may be used up by the time the
    // reply is ready.
    lowest(stream_).expires_after(std::chrono::seconds(30));
    bhttp::async_write(
        stream_, out->message,
        [self = this->shared_from_this(), out](beast::error_code ec, std::size_t) {
          if (ec) return;
          // True when the reply was built without keep-alive. Sending is then shut down and no
          // read follows, which lets the session go; otherwise the next request is read.
          if (out->message.need_eof()) {
            beast::error_code ignored;
            lowest(self->stream_).socket().shutdown(tcp::socket::shutdown_send, ignored);
            return;
          }
          self->read();
        });
  }

  Stream stream_;
  // Outlives the parser of a single request, as it can hold bytes of the next one.
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  Service& service_;
  Runner& runner_;
  sync::Hub& hub_;
  ConnectionCounter::Ticket ticket_;
  Clock::time_point t0_;
  // Body bytes still to be read and thrown away before a 413; zero means answer now.
  std::uint64_t refuse_after_ = 0;
  std::string scratch_;
  bool abandoned_ = false;  // the client hung up while its reply was being made
};

}  // namespace

// Fills in zero fields and leaves the others as asked. A descriptor limit of 1024 gives 992
// connections in total and 496 per peer, 100000 is capped at 10000, and 64 or fewer gives 16. An
// unlimited or unreadable limit counts as 1024.
ConnectionLimits resolve_limits(ConnectionLimits asked) {
  ConnectionLimits out = asked;
  if (out.total == 0) {
    rlimit lim{};
    std::size_t fds = 1024;
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) fds = lim.rlim_cur;
    // The database (with its WAL and shared memory), the listener, the reserve,
    // standard streams and a margin.
    out.total = fds > 64 ? std::min<std::size_t>(fds - 32, 10000) : 16;
  }
  // The floor of 1 matters for a total of 1, where half rounds down to 0 and every connection
  // would be refused.
  if (out.per_peer == 0) out.per_peer = std::max<std::size_t>(out.total / 2, 1);
  return out;
}

// Both caps are checked and both counts raised under one lock, so concurrent calls cannot
// overshoot them.
ConnectionCounter::Ticket ConnectionCounter::admit(const asio::ip::address& peer) {
  std::lock_guard lock(mutex_);
  auto& mine = per_peer_[peer];
  if (total_ >= limits_.total || mine >= limits_.per_peer) {
    // operator[] has just created an entry for an unknown peer. Removing it on refusal keeps the
    // map from growing with addresses that hold no connection.
    if (mine == 0) per_peer_.erase(peer);
    return nullptr;
  }
  ++total_;
  ++mine;
  // The pointer only marks the ticket as held; the deleter gives the place back.
  return {static_cast<void*>(this),
          [self = shared_from_this(), peer](void*) { self->release(peer); }};
}

// Runs from a ticket's deleter, once per admitted connection. Dropping an entry at zero limits the
// map to peers with open connections.
void ConnectionCounter::release(const asio::ip::address& peer) {
  std::lock_guard lock(mutex_);
  --total_;
  auto it = per_peer_.find(peer);
  if (it != per_peer_.end() && --it->second == 0) per_peer_.erase(it);
}

Listener::Listener(asio::io_context& ioc, Service& service, Runner& runner, sync::Hub& hub,
                   ConnectionLimits limits)
    : ioc_(ioc),
      acceptor_(ioc),
      service_(service),
      runner_(runner),
      hub_(hub),
      counter_(std::make_shared<ConnectionCounter>(resolve_limits(limits))),
      retry_(ioc),
      reserve_fd_(::open("/dev/null", O_RDONLY | O_CLOEXEC)) {}

// Once the delegated constructor has finished, the object counts as constructed, so an exception
// from open, bind or listen still runs the destructor and closes reserve_fd_.
Listener::Listener(asio::io_context& ioc, const tcp::endpoint& endpoint, Service& service,
                   Runner& runner, sync::Hub& hub, ConnectionLimits limits)
    : Listener(ioc, service, runner, hub, limits) {
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
}

Listener::Listener(asio::io_context& ioc, int listening_socket, Service& service, Runner& runner,
                   sync::Hub& hub, ConnectionLimits limits)
    : Listener(ioc, service, runner, hub, limits) {
  // The acceptor has to be told the protocol of a socket it did not open, so the address family is
  // read from the socket itself.
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(listening_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw boost::system::system_error(errno, boost::system::system_category());
  }
  acceptor_.assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), listening_socket);
}

Listener::~Listener() {
  if (reserve_fd_ >= 0) ::close(reserve_fd_);
}

// Read again at each accept; a null context means plain HTTP.
void Listener::use_tls(std::shared_ptr<boost::asio::ssl::context> tls) { tls_ = std::move(tls); }

void Listener::start() { accept(); }

// Closes the acceptor before cancelling the timer, so a retry handler that is already queued finds
// it closed and does not accept again. Sessions already running are left alone.
void Listener::stop() {
  beast::error_code ignored;
  acceptor_.close(ignored);
  retry_.cancel();
}

// Keeps one accept pending and starts the next from the handler, or from the retry timer after an
// error. The handler's reference keeps the Listener alive until stop() breaks the chain.
void Listener::accept() {
  acceptor_.async_accept(
      ioc_, [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
        if (ec) {
          self->on_accept_error(ec);
          return;
        }
        self->backoff_ = std::chrono::milliseconds(0);
        beast::error_code peer_ec;
        auto peer = socket.remote_endpoint(peer_ec);
        // A peer that vanished before its address could be read cannot be counted, so it gets no
        // ticket and is turned away like one over a cap.
        auto ticket = peer_ec ? nullptr : self->counter_->admit(peer.address());
        if (!ticket) {
          self->turn_away(std::move(socket));
        } else {
          // Replies go out whole; Nagle would only hold back a reply's last segment
          // until the peer's delayed acknowledgement.
          beast::error_code nodelay_ec;
          socket.set_option(tcp::no_delay(true), nodelay_ec);
          if (self->tls_) {
            std::make_shared<HttpSession<TlsStream>>(std::move(socket), *self->tls_, self->service_,
                                                     self->runner_, self->hub_, std::move(ticket))
                ->start();
          } else {
            std::make_shared<HttpSession<beast::tcp_stream>>(
                std::move(socket), self->service_, self->runner_, self->hub_, std::move(ticket))
                ->start();
          }
        }
        self->accept();
      });
}

void Listener::on_accept_error(const boost::system::error_code& ec) {
  // Out of descriptors: the waiting connection stays queued and every new accept
  // fails at once, so retrying straight away would spin. Spend the reserve
  // descriptor to take one waiting connection off the queue and close it, then
  // wait a little longer each time before accepting again.
  if (ec == asio::error::no_descriptors || ec.value() == ENFILE) {
    if (reserve_fd_ >= 0) {
      ::close(reserve_fd_);
      int fd = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) ::close(fd);
      // If this fails, reserve_fd_ becomes -1 and later rounds skip the step and just wait.
      reserve_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
  }
  // Doubles from a floor of 10 ms up to one second: 0 becomes 10, then 20, 40 and so on to 640 and
  // 1000. A successful accept sets it back to 0.
  backoff_ =
      std::clamp(backoff_ * 2, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
  retry_.expires_after(backoff_);
  retry_.async_wait([self = shared_from_this()](beast::error_code wait_ec) {
    if (wait_ec || !self->acceptor_.is_open()) return;
    self->accept();
  });
}

void Listener::turn_away(tcp::socket socket) {
  // Over a cap: one short answer, then the connection is closed.
  static const std::string kBusy =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
      "Content-Length: 32\r\nRetry-After: 1\r\nConnection: close\r\n\r\n"
      "{\"error\":\"too_many_connections\"}";
  // The handler shares ownership so that the socket outlives this function until the answer is
  // written. The text is static for the same reason, as asio::buffer does not copy it.
  auto held = std::make_shared<tcp::socket>(std::move(socket));
  asio::async_write(*held, asio::buffer(kBusy), [held](beast::error_code, std::size_t) {
    beast::error_code ignored;
    held->shutdown(tcp::socket::shutdown_both, ignored);
    held->close(ignored);
  });
}

std::shared_ptr<asio::ssl::context> tls_context(const std::string& cert_file,
                                                const std::string& key_file) {
  auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
  ctx->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                   asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                   asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
  ctx->use_certificate_chain_file(cert_file);
  ctx->use_private_key_file(key_file, asio::ssl::context::pem);
  // Found here, a mismatched pair stops the start-up; otherwise it would show when clients try to
  // connect.
  if (SSL_CTX_check_private_key(ctx->native_handle()) != 1) {
    throw boost::system::system_error(
        boost::system::errc::make_error_code(boost::system::errc::invalid_argument),
        "the key does not belong to the certificate");
  }
  return ctx;
}

// Returns an empty string if the file cannot be opened, holds no PEM certificate or cannot be
// hashed. PEM_read_X509 reads the first certificate, which in a chain file is the server's own.
std::string certificate_fingerprint(const std::string& cert_file) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(cert_file.c_str(), "r"),
                                                    &std::fclose);
  if (!f) return {};
  std::unique_ptr<X509, void (*)(X509*)> cert(PEM_read_X509(f.get(), nullptr, nullptr, nullptr),
                                              &X509_free);
  if (!cert) return {};
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (X509_digest(cert.get(), EVP_sha256(), md, &len) != 1) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // A byte 0xAB is written as 'A' (high half) and 'B' (low half), with colons between bytes. The
  // 32 bytes of SHA-256 make 64 digits and 31 colons, 95 characters.
  for (unsigned int i = 0; i < len; ++i) {
    if (i > 0) out += ':';
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 0xF];
  }
  return out;
}

}  // namespace ferrowin::cloud::server
