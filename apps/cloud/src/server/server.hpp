#pragma once
// HTTP/1.1 and WebSocket on one io_context: accepts connections, reads requests
// with a body limit and time-outs, hands them to the Runner (which answers them on
// worker threads), upgrades /api/ws to live-sync sockets, and logs one line per
// request.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "app/service.hpp"
#include "server/runner.hpp"
#include "sync/hub.hpp"

namespace ferrowin::cloud::server {

inline constexpr std::size_t kBodyLimit = 1024 * 1024;

struct ConnectionLimits {
  std::size_t total = 0;     // 0: derived from the descriptor limit
  std::size_t per_peer = 0;  // 0: half of the total
};
// The limits with their defaults filled in from the process's descriptor limit,
// leaving room for the database, the listener and the reserve descriptor.
ConnectionLimits resolve_limits(ConnectionLimits asked);

// Counts open connections (HTTP and live-sync alike) in total and per peer
// address. A Ticket holds one place and gives it back when destroyed.
class ConnectionCounter : public std::enable_shared_from_this<ConnectionCounter> {
 public:
  explicit ConnectionCounter(ConnectionLimits limits) : limits_(limits) {}
  using Ticket = std::shared_ptr<void>;
  // A place for a connection from `peer`, or nothing when a cap is reached.
  Ticket admit(const boost::asio::ip::address& peer);
  std::size_t open() const {
    std::lock_guard lock(mutex_);
    return total_;
  }

 private:
  void release(const boost::asio::ip::address& peer);

  ConnectionLimits limits_;
  // Places are given back wherever the last owner of a connection lets go.
  mutable std::mutex mutex_;
  std::size_t total_ = 0;
  std::map<boost::asio::ip::address, std::size_t> per_peer_;
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // Throws boost::system::system_error when the address cannot be bound.
  Listener(boost::asio::io_context& ioc, const boost::asio::ip::tcp::endpoint& endpoint,
           Service& service, Runner& runner, sync::Hub& hub, ConnectionLimits limits = {});
  // Serves a socket that is already bound and listening (socket activation).
  Listener(boost::asio::io_context& ioc, int listening_socket, Service& service, Runner& runner,
           sync::Hub& hub, ConnectionLimits limits = {});
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  // Serves HTTPS with this context instead of plain HTTP; before start().
  void use_tls(std::shared_ptr<boost::asio::ssl::context> tls);
  void start();
  void stop();
  boost::asio::ip::tcp::endpoint local_endpoint() const { return acceptor_.local_endpoint(); }

 private:
  // The state both public constructors share; the acceptor is not yet open.
  Listener(boost::asio::io_context& ioc, Service& service, Runner& runner, sync::Hub& hub,
           ConnectionLimits limits);
  void accept();
  void on_accept_error(const boost::system::error_code& ec);
  void turn_away(boost::asio::ip::tcp::socket socket);

  boost::asio::io_context& ioc_;
  boost::asio::ip::tcp::acceptor acceptor_;
  Service& service_;
  Runner& runner_;
  sync::Hub& hub_;
  std::shared_ptr<ConnectionCounter> counter_;
  boost::asio::steady_timer retry_;
  std::chrono::milliseconds backoff_{0};
  // Kept open so that, with the descriptor table full, one can be given up to
  // accept and close a waiting connection instead of leaving it queued.
  int reserve_fd_ = -1;
  std::shared_ptr<boost::asio::ssl::context> tls_;
};

// A TLS server context from PEM files (the certificate chain and its key).
// Throws boost::system::system_error when either cannot be read or they do not
// belong together.
std::shared_ptr<boost::asio::ssl::context> tls_context(const std::string& cert_file,
                                                       const std::string& key_file);
// The SHA-256 fingerprint of a PEM certificate as "AB:CD:...", the form phones
// show it in; empty when the file holds none.
std::string certificate_fingerprint(const std::string& cert_file);

}  // namespace ferrowin::cloud::server
