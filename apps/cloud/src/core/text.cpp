/*
 * Encodes and decodes the text that travels in HTTP requests and pages, and checks that incoming
 * text is well formed. The functions share no state and work byte by byte on string views,
 * returning new strings. parse_query splits before it decodes, so an escaped "&" or "=" stays
 * inside its key or value, and build_query is its counterpart for writing. Decoding does not check
 * the character encoding; valid_utf8, valid_text and valid_params do that as separate steps on the
 * decoded result.
 */
#include "core/text.hpp"

#include <cctype>

namespace ferrowin::cloud::text {
namespace {

// Gives -1 for a character that is not a hex digit, which url_decode tests as a negative value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> url_decode(std::string_view in, bool plus_is_space) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // Both digits must exist: "%4" stops here because 0 + 2 reaches its size of 2, while "%41"
      // goes on.
      if (i + 2 >= in.size()) return std::nullopt;
      int hi = hex_value(in[i + 1]);
      int lo = hex_value(in[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "%2F" gives 2 * 16 + 15 = 47, the slash.
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string url_encode(std::string_view in) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are read as unsigned so that those above 127 are valid for isalnum and index kHex
  // correctly: 0xE9 becomes "%E9". A space becomes "%20", not "+".
  for (unsigned char c : in) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

Params parse_query(std::string_view query) {
  Params out;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    // The rest of the query is taken before any check can skip the pair, so the loop always moves
    // forward.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    auto key = url_decode(pair.substr(0, eq), true);
    // A key without "=" gets an empty value, the same form build_query writes for one.
    auto value = eq == std::string_view::npos ? std::optional<std::string>("")
                                              : url_decode(pair.substr(eq + 1), true);
    if (!key || !value) continue;
    out.emplace(std::move(*key), std::move(*value));
  }
  return out;
}

std::string build_query(const std::initializer_list<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [k, v] : pairs) {
    if (!out.empty()) out.push_back('&');
    out += url_encode(k);
    if (!v.empty()) {
      out.push_back('=');
      out += url_encode(v);
    }
  }
  return out;
}

std::string html_escape(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string trim(std::string_view in) {
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!in.empty() && is_space(in.front())) in.remove_prefix(1);
  while (!in.empty() && is_space(in.back())) in.remove_suffix(1);
  return std::string(in);
}

std::string ascii_lower(std::string_view in) {
  std::string out(in);
  // tolower is undefined for negative values, which a plain char can hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::size_t utf8_length(std::string_view in) {
  std::size_t n = 0;
  for (unsigned char c : in) {
    // Continuation bytes have the form 10xxxxxx and are not counted, so "é", two bytes long,
    // counts as one.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

bool valid_utf8(std::string_view in) {
  // Well-formed sequences only (RFC 3629): no overlong forms, no surrogates,
  // nothing above U+10FFFF.
  std::size_t i = 0;
  while (i < in.size()) {
    auto c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would be
      // a surrogate. The limits for 0xF0 and 0xF4 likewise shut out overlong forms and values
      // above U+10FFFF.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end of the input fails here, before its missing bytes are read.
    if (in.size() - i <= static_cast<std::size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      auto b = static_cast<unsigned char>(in[i + k]);
      if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

bool valid_text(std::string_view in) {
  // Tabs and line breaks are below 0x20, so multi-line text is refused too.
  for (unsigned char c : in) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return valid_utf8(in);
}

bool valid_params(const Params& params) {
  for (const auto& [k, v] : params) {
    if (!valid_utf8(k) || !valid_utf8(v)) return false;
  }
  return true;
}

std::optional<std::string> cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    auto semi = header.find(';');
    std::string_view part = header.substr(0, semi);
    header = semi == std::string_view::npos ? std::string_view{} : header.substr(semi + 1);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    auto eq = part.find('=');
    if (eq == std::string_view::npos) continue;
    // Names must match exactly in case, and only the first "=" splits: "sid=ab==" gives "ab==".
    if (part.substr(0, eq) == name) return std::string(part.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace ferrowin::cloud::text
