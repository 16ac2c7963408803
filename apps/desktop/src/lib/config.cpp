/*
 * Turns the embedded asset table and a few environment variables into a ready Configuration or an
 * error text. build_configuration reads its variables through the lookup it is given and passes
 * addresses to the two checkers, which return nothing on refusal; a refusal ends the build instead
 * of falling back to a default. Both checkers cut the address up by hand and share one loopback
 * test, so the order of their cuts matters.
 */
#include "lib/config.hpp"

#include <cstdlib>

namespace ferrowin {

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to the empty string counts as unset, so callers never get an empty value from
  // here.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::string Configuration::app_origin() const {
  return std::string(kAppScheme) + "://" + std::string(kAppHost);
}

std::string Configuration::start_url() const { return dev_url ? *dev_url : app_origin() + "/"; }

namespace {

bool is_loopback_host(std::string_view host) {
  // Exact, case-sensitive match. The IPv6 form keeps its brackets, so callers must leave them on
  // the host they pass.
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

}  // namespace

std::optional<std::string> checked_cloud_url(std::string_view url) {
  const bool secure = url.starts_with("https://");
  if (!secure && !url.starts_with("http://")) return std::nullopt;
  if (url.find_first_of("?# \t\r\n") != std::string_view::npos) return std::nullopt;
  auto rest = url.substr(secure ? 8 : 7);
  auto authority = rest.substr(0, rest.find('/'));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority;
  std::optional<std::string_view> port;
  if (host.starts_with("[")) {
    auto close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    auto after = host.substr(close + 1);
    if (!after.empty() && !after.starts_with(":")) return std::nullopt;
    if (!after.empty()) port = after.substr(1);
    host = host.substr(0, close + 1);
  } else if (auto colon = host.find(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  if (host.empty() || host == "[]") return std::nullopt;
  if (port && (port->empty() || port->find_first_not_of("0123456789") != std::string_view::npos)) {
    return std::nullopt;
  }
  if (!secure && !is_loopback_host(host)) return std::nullopt;
  std::string out(url);
  while (out.ends_with("/")) out.pop_back();
  return out;
}

std::optional<std::string> checked_dev_url(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else {
    return std::nullopt;
  }
  auto end = rest.find_first_of("/?#");
  auto authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority;
  if (host.starts_with("[")) {
    auto close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    auto after = host.substr(close + 1);
    if (!after.empty() && !after.starts_with(":")) return std::nullopt;
    host = host.substr(0, close + 1);
  } else if (auto colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  if (!is_loopback_host(host)) return std::nullopt;
  std::string out(url);
  if (end == std::string_view::npos) out += "/";
  return out;
}

ConfigResult build_configuration(const AssetTable& assets, EnvLookup env) {
  ConfigResult result;
  if (!assets.find("/index.html")) {
    result.error.message = "the embedded web client has no index.html";
    return result;
  }
  Configuration config;
  config.assets = assets;

  // An explicit address wins over FERROWIN_DEV, which is then not even read.
  if (auto url = env("FERROWIN_DEV_URL")) {
    auto checked = checked_dev_url(*url);
    if (!checked) {
      result.error.message = "FERROWIN_DEV_URL must be an http address on localhost, not " + *url;
      return result;
    }
    config.dev_url = *checked;
  } else if (auto dev = env("FERROWIN_DEV"); dev && *dev != "0") {
    config.dev_url = "http://localhost:" + std::to_string(kDevServerPort) + "/";
  }

  if (auto accel = env("FERROWIN_HARDWARE_ACCELERATION")) {
    if (*accel == "never") {
      config.acceleration = HardwareAcceleration::kNever;
    } else if (*accel == "always") {
      config.acceleration = HardwareAcceleration::kAlways;
    } else {
      result.error.message =
          "FERROWIN_HARDWARE_ACCELERATION must be \"never\" or \"always\", not " + *accel;
      return result;
    }
  }
  if (auto cloud = env("FERROWIN_CLOUD_URL")) {
    auto checked = checked_cloud_url(*cloud);
    if (!checked) {
      result.error.message =
          "FERROWIN_CLOUD_URL must be an https address, or an http address on this machine "
          "(localhost, 127.0.0.1 or [::1]), not " +
          *cloud;
      return result;
    }
    config.cloud_url = *checked;
  }

  result.config = std::move(config);
  return result;
}

}  // namespace ferrowin
