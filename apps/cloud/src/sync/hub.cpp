/*
 * Delivers change notices, messages and session revocations to the sockets attached here, and
 * offers them to the relay first when one is set. The public calls publish and then run a local
 * half (changed_here, send_here, revoke_here); from_elsewhere runs only the local half, so a
 * relayed notice is not published again. mutex_ guards sockets_ and pending_. Strong pointers are
 * copied out under it and used after it is released, in handlers run by ioc_, so no socket is
 * written or closed with the lock held.
 */
#include "sync/hub.hpp"

#include <boost/asio/post.hpp>
#include <iostream>

namespace ferrowin::cloud::sync {
namespace {

// The innermost scope on this thread; outer_ links to the one around it, so scopes must end in
// reverse order of creation.
thread_local HeldChanges* held_here = nullptr;

}  // namespace

HeldChanges::HeldChanges(Hub& hub) : hub_(hub), outer_(held_here) { held_here = this; }

HeldChanges::~HeldChanges() { release(); }

// Steps off the thread's stack before replaying, or changed() would put the users straight back
// into held_. Inside an outer scope for the same hub, the notices move there and keep waiting. A
// second call finds nothing held.
void HeldChanges::release() {
  if (held_here == this) held_here = outer_;
  auto users = std::move(held_);
  held_.clear();
  for (const auto& u : users) hub_.changed(u);
}

void Hub::attach(const std::shared_ptr<NoticeSocket>& socket) {
  std::lock_guard lock(mutex_);
  sockets_[socket->user_id()].push_back(socket);
}

// Also drops expired sockets and then the user's empty entry, so it must not be called while
// iterating over sockets_.
std::vector<std::shared_ptr<NoticeSocket>> Hub::live(const std::string& user_id) {
  std::vector<std::shared_ptr<NoticeSocket>> out;
  auto it = sockets_.find(user_id);
  if (it == sockets_.end()) return out;
  auto& list = it->second;
  std::erase_if(list, [&](const std::weak_ptr<NoticeSocket>& w) {
    auto s = w.lock();
    if (!s) return true;
    out.push_back(std::move(s));
    return false;
  });
  if (list.empty()) sockets_.erase(it);
  return out;
}

void Hub::changed(const std::string& user_id) {
  // Only the innermost scope is consulted; if it holds for another hub, the notice goes out at
  // once.
  if (held_here != nullptr && &held_here->hub_ == this) {
    held_here->held_.insert(user_id);
    return;
  }
  changed_now(user_id);
}

void Hub::publish(char kind, const std::string& user_id, const std::string& text) {
  if (Relay* r = relay_.load(std::memory_order_acquire)) r->publish(kind, user_id, text);
}

void Hub::changed_now(const std::string& user_id) {
  publish('c', user_id, "");
  changed_here(user_id);
}

void Hub::from_elsewhere(char kind, const std::string& user_id, const std::string& text) {
  if (kind == 'c') {
    changed_here(user_id);
  } else if (kind == 'm') {
    send_here(user_id, text);
  } else if (kind == 'r') {
    revoke_here(text);
  }
}

void Hub::changed_everyone() {
  std::vector<std::string> users;
  {
    std::lock_guard lock(mutex_);
    // Names are copied out because changed_here locks mutex_ itself.
    for (const auto& [user, list] : sockets_) users.push_back(user);
  }
  for (const auto& u : users) changed_here(u);
}

void Hub::changed_here(const std::string& user_id) {
  {
    // The first change opens the window; later ones ride along with it.
    std::lock_guard lock(mutex_);
    // With a 250 ms window, changes at 0, 100 and 240 ms give one send at about 250 ms.
    if (!pending_.insert(user_id).second) return;
  }
  auto timer = std::make_shared<boost::asio::steady_timer>(ioc_, coalesce_);
  // The handler owns the timer, since destroying it would cancel the wait.
  timer->async_wait([this, timer, user_id](const boost::system::error_code&) { flush(user_id); });
}

void Hub::flush(const std::string& user_id) {
  std::vector<std::shared_ptr<NoticeSocket>> to;
  {
    std::lock_guard lock(mutex_);
    // Cleared before sending, so a change reported from here on opens a new window instead of
    // being lost.
    pending_.erase(user_id);
    to = live(user_id);
  }
  for (const auto& s : to) s->send(R"({"type":"changed"})");
}

void Hub::send(const std::string& user_id, const std::string& message) {
  publish('m', user_id, message);
  send_here(user_id, message);
}

void Hub::send_here(const std::string& user_id, const std::string& message) {
  // Sockets are only written on the I/O thread; this may be called from any.
  boost::asio::post(ioc_, [this, user_id, message] {
    std::vector<std::shared_ptr<NoticeSocket>> to;
    {
      std::lock_guard lock(mutex_);
      to = live(user_id);
    }
    for (const auto& s : to) s->send(message);
  });
}

void Hub::later(std::chrono::milliseconds delay, std::function<void()> work) {
  auto timer = std::make_shared<boost::asio::steady_timer>(ioc_, delay);
  timer->async_wait([timer, work = std::move(work)](const boost::system::error_code& ec) {
    // A cancelled timer skips the work.
    if (ec) return;
    try {
      work();
    } catch (const std::exception& e) {
      // A failed background step must not take the whole service down.
      std::cerr << "ferrowin-cloud: background work failed: " << e.what() << '\n';
    }
  });
}

void Hub::session_revoked(const std::string& token_hash) {
  publish('r', "", token_hash);
  revoke_here(token_hash);
}

void Hub::revoke_here(const std::string& token_hash) {
  std::vector<std::shared_ptr<NoticeSocket>> to;
  {
    std::lock_guard lock(mutex_);
    for (auto& [user, list] : sockets_) {
      for (const auto& w : list) {
        if (auto s = w.lock(); s && s->token_hash() == token_hash) to.push_back(std::move(s));
      }
    }
  }
  if (to.empty()) return;
  boost::asio::post(ioc_, [to = std::move(to)] {
    for (const auto& s : to) s->close();
  });
}

// Local only: the relay is not told.
void Hub::drop_all() {
  std::vector<std::shared_ptr<NoticeSocket>> to;
  {
    std::lock_guard lock(mutex_);
    for (auto& [user, list] : sockets_) {
      for (const auto& w : list) {
        if (auto s = w.lock()) to.push_back(std::move(s));
      }
    }
  }
  if (to.empty()) return;
  boost::asio::post(ioc_, [to = std::move(to)] {
    for (const auto& s : to) s->close();
  });
}

std::size_t Hub::socket_count() {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  std::vector<std::string> users;
  // live() may erase map entries, so the names are collected first.
  for (const auto& [user, list] : sockets_) users.push_back(user);
  for (const auto& u : users) n += live(u).size();
  return n;
}

}  // namespace ferrowin::cloud::sync
