/*
 * Serves files from a packed table of Brotli streams. A lookup cuts the request down to its path,
 * decodes the escapes, picks a table key with fallbacks, and decompresses that record into a fresh
 * string. Because keys are matched against the table's own entries, a request path is not used to
 * open a file.
 */
#include "lib/assets.hpp"

#include <brotli/decode.h>

namespace ferrowin {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string request_path_of(std::string_view uri) {
  auto end = uri.find_first_of("?#");
  if (end != std::string_view::npos) uri = uri.substr(0, end);
  if (auto scheme = uri.find("://"); scheme != std::string_view::npos) {
    uri = uri.substr(scheme + 3);
    auto slash = uri.find('/');
    uri = slash == std::string_view::npos ? std::string_view{} : uri.substr(slash);
  }
  if (uri.empty()) return "/";
  return std::string(uri);
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the percent sign, so a trailing "%4" is copied as is. "%41"
    // becomes 4 * 16 + 1 = 65, "A". Output is not decoded again: "%2541" yields "%41".
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

const AssetRecord* AssetTable::find(std::string_view key) const {
  for (const auto& record : records_) {
    if (key == record.path) return &record;
  }
  return nullptr;
}

std::optional<std::string> AssetTable::resolve(std::string_view request_path) const {
  std::string path = percent_decode(request_path_of(request_path));
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  if (path == "/") path = "/index.html";

  // For "/docs" this tries "/docs", "/docs.html" and "/docs/index.html", in that order; for
  // "/docs/" the last is still "/docs/index.html".
  std::string candidates[] = {path, path + ".html",
                              path.back() == '/' ? path + "index.html" : path + "/index.html"};
  for (const auto& candidate : candidates) {
    if (find(candidate)) return candidate;
  }
  if (find("/index.html")) return std::string("/index.html");
  return std::nullopt;
}

std::optional<Asset> AssetTable::lookup(std::string_view request_path) const {
  auto key = resolve(request_path);
  if (!key) return std::nullopt;
  // Not null, since resolve() returns just those keys that find() has matched.
  const AssetRecord* record = find(*key);
  auto bytes = decompress(*record);
  if (!bytes) return std::nullopt;
  return Asset{std::move(*key), record->content_type, std::move(*bytes)};
}

std::optional<std::string> AssetTable::decompress(const AssetRecord& record) const {
  std::string out(record.raw_size, '\0');
  // Passes the output capacity in and receives the byte count back. A stream longer than raw_size
  // fails in the decoder; a shorter one decodes successfully and is caught by the size comparison.
  std::size_t decoded = out.size();
  // An empty file still has a one-byte stream; the decoder needs a non-null output.
  uint8_t scratch = 0;
  auto* dest = out.empty() ? &scratch : reinterpret_cast<uint8_t*>(out.data());
  auto result =
      BrotliDecoderDecompress(record.compressed_size, blob_ + record.offset, &decoded, dest);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != record.raw_size) return std::nullopt;
  return out;
}

}  // namespace ferrowin
