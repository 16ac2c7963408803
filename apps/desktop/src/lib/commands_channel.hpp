#pragma once

// One-shot channel between a callback and a waiting thread. The callback owns the sending
// half; when it is dropped without sending, the receiver learns so at once instead of
// waiting out its time-out. A value sent after the receiver gave up is dropped.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "commands_outcome.hpp"

namespace ferrowin {

inline constexpr const char* kChannelTimedOut = "timed out waiting on channel";
inline constexpr const char* kChannelClosed = "channel is empty and sending half is closed";

namespace detail {
template <class T>
struct OneShotState {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> value;
  bool sender_gone = false;
};
}  // namespace detail

template <class T>
class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> state)
      : state_(std::move(state)) {}
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&&) = delete;
  OneShotSender(const OneShotSender&) = delete;
  OneShotSender& operator=(const OneShotSender&) = delete;
  ~OneShotSender() { close(std::nullopt); }

  void send(T value) { close(std::move(value)); }

 private:
  void close(std::optional<T> value) {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (value) state_->value = std::move(value);
      state_->sender_gone = true;
    }
    state_->ready.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
 public:
  explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> state)
      : state_(std::move(state)) {}

  Outcome<T> recv_timeout(std::chrono::steady_clock::duration timeout) {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait_for(lock, timeout, [&] { return state_->sender_gone; });
    if (state_->value) return std::move(*state_->value);
    if (state_->sender_gone) return fail(kChannelClosed);
    return fail(kChannelTimedOut);
  }

 private:
  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
std::pair<std::shared_ptr<OneShotSender<T>>, OneShotReceiver<T>> one_shot() {
  auto state = std::make_shared<detail::OneShotState<T>>();
  return {std::make_shared<OneShotSender<T>>(state), OneShotReceiver<T>(state)};
}

}  // namespace ferrowin
