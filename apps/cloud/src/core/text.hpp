#pragma once
// Small text helpers for the HTTP edge: URL decoding, query and form parsing,
// HTML escaping, UTF-8 aware lengths.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ferrowin::cloud::text {

using Params = std::map<std::string, std::string, std::less<>>;

// Percent-decoding; with `plus_is_space` also "+" (forms and queries). Returns
// nothing for a malformed escape.
std::optional<std::string> url_decode(std::string_view in, bool plus_is_space);
std::string url_encode(std::string_view in);
// "a=1&b=two" -> {a:1, b:two}. The first value of a repeated key wins; malformed
// pairs are skipped.
Params parse_query(std::string_view query);
std::string build_query(const std::initializer_list<std::pair<std::string, std::string>>& pairs);
std::string html_escape(std::string_view in);
std::string trim(std::string_view in);
std::string ascii_lower(std::string_view in);
// Number of code points; invalid UTF-8 bytes count one each.
std::size_t utf8_length(std::string_view in);
bool valid_utf8(std::string_view in);
// Valid UTF-8 without control characters: what any text field may hold.
bool valid_text(std::string_view in);
// Whether every key and value of a query or form is valid UTF-8.
bool valid_params(const Params& params);
std::optional<std::string> cookie_value(std::string_view cookie_header, std::string_view name);

}  // namespace ferrowin::cloud::text
