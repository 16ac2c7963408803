#pragma once
// Per-user live-sync hub: sockets register under their user and session; a change
// notice for a user is coalesced over a short window and then sent to each of that
// user's sockets, and to no one else.
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/knobs.hpp"

namespace ferrowin::cloud::sync {

class NoticeSocket {
 public:
  virtual ~NoticeSocket() = default;
  virtual const std::string& user_id() const = 0;
  virtual const std::string& token_hash() const = 0;
  virtual void send(const std::string& text) = 0;
  virtual void close() = 0;
};

class Hub : public ChangeSink {
 public:
  explicit Hub(boost::asio::io_context& ioc,
               std::chrono::milliseconds coalesce = std::chrono::milliseconds(250))
      : ioc_(ioc), coalesce_(coalesce) {}

  void attach(const std::shared_ptr<NoticeSocket>& socket);
  void changed(const std::string& user_id) override;
  void session_revoked(const std::string& token_hash) override;
  void drop_all() override;
  void send(const std::string& user_id, const std::string& message) override;
  void later(std::chrono::milliseconds delay, std::function<void()> work) override;
  std::size_t socket_count();

 private:
  std::vector<std::shared_ptr<NoticeSocket>> live(const std::string& user_id);
  void flush(const std::string& user_id);

  boost::asio::io_context& ioc_;
  std::chrono::milliseconds coalesce_;
  std::map<std::string, std::vector<std::weak_ptr<NoticeSocket>>> sockets_;
  std::set<std::string> pending_;
};

}  // namespace ferrowin::cloud::sync
