#pragma once
// HTTP/1.1 and WebSocket on one io_context: accepts connections, reads requests
// with a body limit and time-outs, hands them to the Service, upgrades /api/ws to
// live-sync sockets, and logs one line per request.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>

#include "app/service.hpp"
#include "sync/hub.hpp"

namespace ferrowin::cloud::server {

inline constexpr std::size_t kBodyLimit = 1024 * 1024;

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // Throws boost::system::system_error when the address cannot be bound.
  Listener(boost::asio::io_context& ioc, const boost::asio::ip::tcp::endpoint& endpoint,
           Service& service, sync::Hub& hub);
  // Serves a socket that is already bound and listening (socket activation).
  Listener(boost::asio::io_context& ioc, int listening_socket, Service& service, sync::Hub& hub);
  void start();
  void stop();
  boost::asio::ip::tcp::endpoint local_endpoint() const { return acceptor_.local_endpoint(); }

 private:
  void accept();

  boost::asio::io_context& ioc_;
  boost::asio::ip::tcp::acceptor acceptor_;
  Service& service_;
  sync::Hub& hub_;
};

}  // namespace ferrowin::cloud::server
