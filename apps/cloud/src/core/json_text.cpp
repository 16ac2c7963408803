#include "core/json_text.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/text.hpp"

namespace ferrowin::cloud {
namespace {

// Text that nlohmann would copy unchanged between the quotes: valid UTF-8 with no
// quote, backslash or control character.
bool copies_verbatim(std::string_view s) {
  // Eight bytes at a time while they are plain: no byte below 0x20 or from
  // 0x80, no quote, no backslash. A word that may hold any other byte goes to
  // the byte loop, which decides.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const auto has_byte = [](std::uint64_t w, unsigned char b) {
    const std::uint64_t x = w ^ (kOnes * b);
    return (x - kOnes) & ~x & kHighs;
  };
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + i, 8);
    const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighs;
    if ((below_space | (w & kHighs) | has_byte(w, '"') | has_byte(w, '\\')) != 0) break;
  }
  bool ascii = true;
  for (unsigned char c : s.substr(i)) {
    if (c < 0x20 || c == '"' || c == '\\') return false;
    if (c >= 0x80) ascii = false;
  }
  return ascii || text::valid_utf8(s);
}

std::string dump(const nlohmann::json& v) {
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void JsonText::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (first_.empty()) return;
  if (first_.back()) {
    first_.back() = false;
  } else {
    out_ += ',';
  }
}

JsonText& JsonText::open(char bracket) {
  separate();
  out_ += bracket;
  first_.push_back(true);
  return *this;
}

JsonText& JsonText::close(char bracket) {
  out_ += bracket;
  first_.pop_back();
  return *this;
}

JsonText& JsonText::begin_object() { return open('{'); }
JsonText& JsonText::end_object() { return close('}'); }
JsonText& JsonText::begin_array() { return open('['); }
JsonText& JsonText::end_array() { return close(']'); }

JsonText& JsonText::key(std::string_view name) {
  separate();
  out_ += '"';
  out_ += name;
  out_ += "\":";
  after_key_ = true;
  return *this;
}

JsonText& JsonText::string(std::string_view value) {
  separate();
  if (copies_verbatim(value)) {
    out_ += '"';
    out_ += value;
    out_ += '"';
  } else {
    // Escapes and broken bytes are rare: let the library spell them.
    out_ += dump(nlohmann::json(value));
  }
  return *this;
}

JsonText& JsonText::string_or_null(const std::optional<std::string>& value) {
  return value ? string(*value) : null();
}

JsonText& JsonText::integer(std::int64_t value) {
  separate();
  out_ += std::to_string(value);
  return *this;
}

JsonText& JsonText::real(double value) {
  separate();
  // Whole numbers print as "n.0" there; anything else takes the library's
  // shortest round-trip form.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15 &&
      !(value == 0 && std::signbit(value))) {
    out_ += std::to_string(static_cast<std::int64_t>(value));
    out_ += ".0";
  } else {
    out_ += dump(nlohmann::json(value));
  }
  return *this;
}

JsonText& JsonText::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  return *this;
}

JsonText& JsonText::null() {
  separate();
  out_ += "null";
  return *this;
}

JsonText& JsonText::raw(std::string_view json) {
  separate();
  out_ += json;
  return *this;
}

}  // namespace ferrowin::cloud
