#pragma once
// A reply finished after its handler has returned: the handler hands slow work
// (reading a screenshot) to a pool of its own and answers with a placeholder
// carrying a Later, so the thread that ran it is free for other requests at
// once. The connection waits for the real reply and tells the Later when its
// client goes away, so that work not yet begun can be dropped.
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include "http/message.hpp"

namespace ferrowin::cloud::http {

class Later {
 public:
  using Deliver = std::function<void(Response)>;

  // Runs `deliver` with the reply once it is there: at once when it already is,
  // else on the thread that finishes the work.
  void then(Deliver deliver) {
    std::unique_lock lock(mutex_);
    if (reply_) {
      Response r = std::move(*reply_);
      reply_.reset();
      lock.unlock();
      deliver(std::move(r));
      return;
    }
    deliver_ = std::move(deliver);
  }

  // Called once with the reply.
  void finish(Response r) {
    std::unique_lock lock(mutex_);
    if (!deliver_) {
      reply_ = std::move(r);
      return;
    }
    Deliver deliver = std::move(deliver_);
    deliver_ = nullptr;
    lock.unlock();
    deliver(std::move(r));
  }

  // The client closed its connection: nobody will read the reply.
  void abandon() { abandoned_.store(true, std::memory_order_relaxed); }
  bool abandoned() const { return abandoned_.load(std::memory_order_relaxed); }

 private:
  std::mutex mutex_;
  Deliver deliver_;
  std::optional<Response> reply_;
  std::atomic<bool> abandoned_{false};
};

}  // namespace ferrowin::cloud::http
