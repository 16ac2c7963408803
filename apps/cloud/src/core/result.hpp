#pragma once
// Errors cross module boundaries as values: an HTTP status plus the `error` text
// the client shows. Exceptions stay inside a module or mark programmer faults.
#include <string>
#include <utility>
#include <variant>

namespace ferrowin::cloud {

struct ApiError {
  int status = 500;
  std::string error;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(ApiError e) : v_(std::move(e)) {}   // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  [[nodiscard]] const ApiError& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, ApiError> v_;
};

struct Unit {};
using Status = Result<Unit>;
inline Status ok() { return Unit{}; }

inline ApiError bad_request(std::string msg) { return {400, std::move(msg)}; }
inline ApiError not_found(std::string msg = "not_found") { return {404, std::move(msg)}; }
inline ApiError forbidden(std::string msg) { return {403, std::move(msg)}; }

}  // namespace ferrowin::cloud

// Propagates an ApiError out of the enclosing function returning a Result.
#define FW_TRY(var, expr)                                \
  auto var##_result_ = (expr);                           \
  if (!var##_result_.ok()) return var##_result_.error(); \
  auto var = std::move(var##_result_).value()
