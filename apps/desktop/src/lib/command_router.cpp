#include "lib/command_router.hpp"

#include <utility>

namespace ferrowin {

std::string unknown_command_text(std::string_view name) {
  std::string text = "Command ";
  text += name;
  text += " not found";
  return text;
}

ReplyGuard& ReplyGuard::operator=(ReplyGuard&& other) noexcept {
  if (this != &other) {
    if (sink_) answer(false, std::string(kReplyDroppedText));
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

ReplyGuard::~ReplyGuard() {
  if (sink_) answer(false, std::string(kReplyDroppedText));
}

void ReplyGuard::resolve(std::string result_json) { answer(true, std::move(result_json)); }

void ReplyGuard::reject(std::string message) { answer(false, std::move(message)); }

void ReplyGuard::answer(bool ok, std::string text) {
  // Take the sink first so a second answer, even one made from inside the
  // sink, finds nothing to call.
  Sink sink = std::exchange(sink_, nullptr);
  if (sink) sink(ok, std::move(text));
}

void RefusingRouter::dispatch(std::string_view name, std::string_view, ReplyGuard reply) {
  reply.reject(unknown_command_text(name));
}

}  // namespace ferrowin
