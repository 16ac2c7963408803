/*
 * Opens addresses and folders with the desktop's default handler through GIO and reports trouble
 * as a failed Status with readable text. Addresses given to open_address() must pass a scheme
 * allow list before they reach launch(). Revealing a folder skips that list, since it builds its
 * own file URI from a path that was first found to exist.
 */
#include "lib/opener.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace ferrowin {

namespace {

Status launch(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return succeed();
  std::string text = error ? error->message : "no handler";
  g_clear_error(&error);
  return fail("could not open " + uri + ": " + text);
}

}  // namespace

// An empty result means no usable scheme: "MAILTO:a@b" gives "mailto", while ":x", "1a:b" and
// "a_b:c" give "". Lower-casing lets callers compare with a plain ==.
std::string address_scheme(std::string_view address) {
  auto colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  auto scheme = address.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  std::string lowered;
  for (char c : scheme) {
    auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
    lowered += static_cast<char>(std::tolower(u));
  }
  return lowered;
}

bool is_openable_address(std::string_view address) {
  // Control characters never belong in an address and could confuse a handler's parser.
  if (std::any_of(address.begin(), address.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return false;
  }
  auto scheme = address_scheme(address);
  if (scheme == "http" || scheme == "https") {
    // A web address needs a host: "http:foo" is not one.
    return address.substr(scheme.size()).starts_with("://") && address.size() > scheme.size() + 3;
  }
  // Something must follow the colon: "tel:" has 4 characters, which is not more than 3 + 1, so it
  // is refused.
  return (scheme == "mailto" || scheme == "tel") && address.size() > scheme.size() + 1;
}

std::string refused_address_text(std::string_view address) {
  return "refused to open " + std::string(address) +
         ": only http, https, mailto and tel addresses may be opened";
}

Status open_address(const std::string& address) {
  if (!is_openable_address(address)) return fail(refused_address_text(address));
  return launch(address);
}

Status reveal_in_folder(const std::string& path) {
  std::error_code error;
  std::filesystem::path target(path);
  // With an error_code, exists() does not throw; a lookup that fails reads as a missing file.
  if (path.empty() || !target.is_absolute() || !std::filesystem::exists(target, error)) {
    return fail("cannot reveal " + path + ": no such file");
  }
  // A directory is opened itself; for a file such as /home/u/a.txt its parent /home/u is opened.
  auto folder = std::filesystem::is_directory(target, error) ? target : target.parent_path();
  char* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  if (!uri) return fail("cannot reveal " + path);
  std::string text(uri);
  g_free(uri);
  return launch(text);
}

}  // namespace ferrowin
