// Serves the built web client from --web-root.
#include <fstream>
#include <sstream>

#include "app/service.hpp"

namespace ferrowin::cloud {
namespace {

std::string mime_type(const std::filesystem::path& p) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
      {".wasm", "application/wasm"}};
  // The extension includes its dot and is compared exactly, so "app.min.js" matches ".js". A type
  // missing from the table is sent as plain bytes.
  std::string ext = p.extension().string();
  for (const auto& [e, t] : kTypes) {
    if (ext == e) return t;
  }
  return "application/octet-stream";
}

std::optional<http::Response> file_response(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // An unreadable file yields nothing rather than an error, which lets serve_static() try its next
  // choice.
  if (!in) return std::nullopt;
  std::ostringstream buf;
  buf << in.rdbuf();
  http::Response r;
  r.status = 200;
  r.content_type = mime_type(file);
  r.body = buf.str();
  // Hashed bundle names may be cached; the entry page must always be fresh.
  r.set_header("Cache-Control",
               file.filename() == "index.html" ? "no-cache" : "public, max-age=3600");
  return r;
}

}  // namespace

http::Response serve_static(const std::filesystem::path& root, std::string_view path) {
  namespace fs = std::filesystem;
  auto seg = split_path(path);
  if (!seg) return http::Response::error(400, "The address is not valid.");
  std::error_code ec;
  // The root is resolved first, symbolic links included, so that it can be compared with resolved
  // targets below.
  fs::path base = fs::weakly_canonical(root, ec);
  if (ec) return http::Response::error(404, "not_found");
  fs::path target = base;
  for (const auto& s : *seg) {
    // The segments are already decoded, so "%2e%2e" arrives here as ".." and is refused as well.
    if (s.empty() || s == "." || s == ".." || s.find_first_of("/\\") != std::string::npos ||
        s.find('\0') != std::string::npos) {
      return http::Response::error(404, "not_found");
    }
    target /= s;
  }
  // Resolving follows links within the root. With base /srv/web, a link to /srv/other/x gives the
  // relative path "../other/x", which inside() rejects; a failure to resolve is rejected too.
  fs::path resolved = fs::weakly_canonical(target, ec);
  auto inside = [&](const fs::path& p) {
    auto rel = p.lexically_relative(base);
    return !ec && !rel.empty() && *rel.begin() != "..";
  };
  if (seg->empty()) resolved = base / "index.html";
  if (inside(resolved) && fs::is_regular_file(resolved, ec)) {
    if (auto r = file_response(resolved)) return *r;
  }
  // Client-side routes have no extension; they get the application page.
  if (seg->empty() || fs::path(seg->back()).extension().empty()) {
    if (auto r = file_response(base / "index.html")) return *r;
  }
  return http::Response::error(404, "not_found");
}

}  // namespace ferrowin::cloud
