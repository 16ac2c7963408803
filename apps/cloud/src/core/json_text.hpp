#pragma once
// Writes JSON straight into one string, for replies too large to build as a
// nlohmann tree first. The text is exactly what `json::dump()` (no indent, error
// handler "replace") would print for the same values, so callers must write
// object keys in their sorted order, as nlohmann's std::map keeps them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowin::cloud {

class JsonText {
 public:
  explicit JsonText(std::size_t reserve = 0) { out_.reserve(reserve); }

  JsonText& begin_object();
  JsonText& end_object();
  JsonText& begin_array();
  JsonText& end_array();
  // `name` is written as it stands: callers pass plain ASCII names.
  JsonText& key(std::string_view name);

  JsonText& string(std::string_view value);
  JsonText& string_or_null(const std::optional<std::string>& value);
  JsonText& integer(std::int64_t value);
  JsonText& real(double value);
  JsonText& boolean(bool value);
  JsonText& null();
  // A value that is already JSON text in dump form.
  JsonText& raw(std::string_view json);

  std::string take() { return std::move(out_); }
  // The text so far, and its length: where the next value starts.
  std::string_view view() const { return out_; }
  std::size_t size() const { return out_.size(); }

 private:
  void separate();
  // Objects and arrays differ only in their brackets.
  JsonText& open(char bracket);
  JsonText& close(char bracket);

  std::string out_;
  // One entry per open object or array: true until its first member is written.
  std::vector<bool> first_;
  bool after_key_ = false;
};

}  // namespace ferrowin::cloud
