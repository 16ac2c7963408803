#pragma once

// JSON text for the page and for files. Texts from outside (arguments, links, files,
// peers) may hold bytes that are not UTF-8; a strict dump would throw on them, so every
// dump in the host goes through here and replaces such bytes with U+FFFD.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ferrowin {

// `value` as compact JSON text; never throws on invalid UTF-8.
std::string json_text(const nlohmann::json& value);

// `text` with every byte that does not start a well-formed UTF-8 sequence, and every
// truncated sequence, replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace ferrowin
