#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/assets.hpp"
#include "lib/version.hpp"

namespace ferrowin {

struct Identity {
  std::string product_name = "Ferrowin";
  std::string version{kCurrentVersion};
  std::string identifier = "me.sorrelquint.ferrowin";
  std::string description = "Ferrowin \u2014 the calendar that knows the way";
};

struct WindowDefinition {
  std::string label = "main";
  std::string title = "Ferrowin";
  int width = 1280;  // logical pixels
  int height = 840;
  int min_width = 800;
  int min_height = 560;
  // Window buttons over the page's top-left corner: the close button's left
  // edge `button_x` from the window's left edge, the button area `button_y`
  // taller than a button.
  int button_x = 16;
  int button_y = 26;
};

// The page's origin keys its local storage: never change these two.
inline constexpr std::string_view kAppScheme = "ferrowin-app";
inline constexpr std::string_view kAppHost = "localhost";
inline constexpr std::string_view kDeepLinkScheme = "ferrowin";
inline constexpr int kDevServerPort = 5100;

// The cloud service the page talks to when the app is given none: the local
// service, where its systemd socket listens. A macro, so that texts can name it.
#define FERROWIN_LOCAL_CLOUD_URL "http://127.0.0.1:8787"
inline constexpr std::string_view kLocalCloudUrl = FERROWIN_LOCAL_CLOUD_URL;

enum class LaunchMode { kNormal, kSelfTest, kAutomation, kBenchStartup, kHelp, kVersion };

enum class HardwareAcceleration { kNever, kAlways };

struct LaunchOptions {
  LaunchMode mode = LaunchMode::kNormal;
  std::vector<std::string> passthrough;  // everything else (deep links, ...)
};

struct Configuration {
  Identity identity;
  std::vector<WindowDefinition> windows{WindowDefinition{}};
  AssetTable assets;
  // Where the page comes from: the asset table, or the development server.
  std::optional<std::string> dev_url;
  HardwareAcceleration acceleration = HardwareAcceleration::kNever;
  // The cloud service the page talks to, when set at run time; the page's own
  // build-time address otherwise.
  std::optional<std::string> cloud_url;

  const WindowDefinition& main_window() const { return windows.front(); }
  std::string app_origin() const;  // "ferrowin-app://localhost"
  std::string start_url() const;   // the development server or the embedded index
};

// The value of one environment variable; empty when unset.
using EnvLookup = std::optional<std::string> (*)(const char* name);
std::optional<std::string> process_env(const char* name);

struct ConfigError {
  std::string message;
};

// Builds the configuration from the embedded table and the environment:
// FERROWIN_DEV_URL (or FERROWIN_DEV=1 for the default development server) and
// FERROWIN_HARDWARE_ACCELERATION ("never" or "always") and FERROWIN_CLOUD_URL
// (the cloud service's address).
struct ConfigResult {
  std::optional<Configuration> config;
  ConfigError error;
};
ConfigResult build_configuration(const AssetTable& assets, EnvLookup env = process_env);

// Accepts only http(s) addresses on this machine: the page gets the native
// command channel, so it must never come from elsewhere.
std::optional<std::string> checked_dev_url(std::string_view url);

// The page hands its session token to this address, so plain http is accepted
// only on this machine; https anywhere. No credentials, query or fragment; the
// result has no trailing slash.
std::optional<std::string> checked_cloud_url(std::string_view url);

}  // namespace ferrowin
