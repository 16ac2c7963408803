#pragma once

#include <string_view>

namespace ferrowin {

// The content type a served file gets, chosen by its extension alone.
// Shared by the build step that packs the assets and by the asset server.
constexpr std::string_view content_type_for(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const auto ext = name.substr(dot + 1);
  struct Mapping {
    std::string_view ext;
    std::string_view type;
  };
  constexpr Mapping kTypes[] = {
      {"html", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"gif", "image/gif"},
      {"ico", "image/x-icon"},
      {"json", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"txt", "text/plain"},
      {"wasm", "application/wasm"},
  };
  for (const auto& m : kTypes) {
    if (m.ext == ext) return m.type;
  }
  return "application/octet-stream";
}

}  // namespace ferrowin
