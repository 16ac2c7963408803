#pragma once
// Per-user live-sync hub: sockets register under their user and session; a change
// notice for a user is coalesced over a short window and then sent to each of that
// user's sockets, and to no one else. Any thread may report changes; the sockets
// themselves are only touched on the I/O thread.
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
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

// Carries a Hub's notices to the other service instances (see relay.hpp). Kinds:
// 'c' a user's data changed, 'm' a message for a user's sockets, 'r' a session
// was revoked (the text is its token hash).
class Relay {
 public:
  virtual ~Relay() = default;
  virtual void publish(char kind, const std::string& user_id, const std::string& text) = 0;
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
  // From now on, what this hub reports also goes to `relay` (null: no longer).
  void set_relay(Relay* relay) { relay_.store(relay, std::memory_order_release); }
  // A notice another instance published.
  void from_elsewhere(char kind, const std::string& user_id, const std::string& text);
  // Every socket here refetches once (notices from elsewhere may have been missed).
  void changed_everyone();

 private:
  friend class HeldChanges;
  // Call with mutex_ held.
  std::vector<std::shared_ptr<NoticeSocket>> live(const std::string& user_id);
  void flush(const std::string& user_id);
  void changed_now(const std::string& user_id);
  void changed_here(const std::string& user_id);
  void send_here(const std::string& user_id, const std::string& message);
  void revoke_here(const std::string& token_hash);
  void publish(char kind, const std::string& user_id, const std::string& text);

  boost::asio::io_context& ioc_;
  std::chrono::milliseconds coalesce_;
  std::mutex mutex_;
  std::map<std::string, std::vector<std::weak_ptr<NoticeSocket>>> sockets_;
  std::set<std::string> pending_;
  std::atomic<Relay*> relay_{nullptr};
};

// While one is alive on a thread, change notices reported from that thread wait
// and go out on release(): changes committed together are announced only once
// the commit is done.
class HeldChanges {
 public:
  explicit HeldChanges(Hub& hub);
  ~HeldChanges();
  HeldChanges(const HeldChanges&) = delete;
  HeldChanges& operator=(const HeldChanges&) = delete;
  void release();

 private:
  friend class Hub;
  Hub& hub_;
  std::set<std::string> held_;
  HeldChanges* outer_;
};

}  // namespace ferrowin::cloud::sync
