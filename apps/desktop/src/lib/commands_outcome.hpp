/*
 * Carries either a value or an error text from a call to its caller: returning a T or fail(...)
 * converts implicitly to an Outcome, which the caller tests before reading.
 */
#pragma once

// The currency of the command channel: a value, or the plain error text the page receives.

#include <string>
#include <utility>
#include <variant>

namespace ferrowin {

struct Failure {
  std::string text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <class T>
class Outcome {
 public:
  // Built by index, so that Outcome<std::string> can tell a value from an error text.
  Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(implicit)
  Outcome(Failure failure)                                                // NOLINT(implicit)
      : state_(std::in_place_index<1>, std::move(failure.text)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Throws std::bad_variant_access on a failure, as error() does on a success, so test ok() first.
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const std::string& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, std::string> state_;
};

struct Unit {
  bool operator==(const Unit&) const = default;
};

using Status = Outcome<Unit>;

inline Status succeed() { return Unit{}; }

}  // namespace ferrowin
