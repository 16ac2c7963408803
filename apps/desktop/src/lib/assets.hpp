#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ferrowin {

// One file of the web client as the build step stored it: Brotli bytes at
// `offset` inside the table's blob.
struct AssetRecord {
  const char* path;  // from the site root, "/assets/index-x.js"
  std::size_t offset;
  std::size_t compressed_size;
  std::size_t raw_size;
  const char* content_type;
};

// A served file, decompressed for this request only.
struct Asset {
  std::string path;  // the table key that answered
  std::string content_type;
  std::string bytes;
};

// The request path a URI asks for: the part after the authority, without
// query or fragment, still percent-encoded. "ferrowin-app://localhost/a?b" -> "/a".
std::string request_path_of(std::string_view uri);

// Decodes %XX escapes; malformed escapes are kept literally.
std::string percent_decode(std::string_view text);

// Read-only view over a packed table. Cheap to copy; the records and blob live
// in the executable (or in a test fixture that outlives the view).
class AssetTable {
 public:
  AssetTable() = default;
  AssetTable(std::span<const AssetRecord> records, const unsigned char* blob)
      : records_(records), blob_(blob) {}

  std::span<const AssetRecord> records() const { return records_; }
  const AssetRecord* find(std::string_view key) const;

  // Which table key answers a request path (raw, still percent-encoded, may
  // carry a query): the path itself, then with ".html", then "/index.html",
  // and "/index.html" for anything else. Never names a key outside the table;
  // empty only when the table has no index.html.
  std::optional<std::string> resolve(std::string_view request_path) const;

  // resolve() plus decompression. Empty when nothing resolves or the stored
  // stream is damaged.
  std::optional<Asset> lookup(std::string_view request_path) const;

  // Decompresses one record; empty on a damaged stream or size mismatch.
  std::optional<std::string> decompress(const AssetRecord& record) const;

 private:
  std::span<const AssetRecord> records_;
  const unsigned char* blob_ = nullptr;
};

// The table packed from the web client at build time.
AssetTable embedded_asset_table();

}  // namespace ferrowin
