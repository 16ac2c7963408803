#pragma once

// Updates: a manifest at "<endpoint>/updates/latest.json", a newer semantic version than
// the running one, an archive for this platform, and a minisign (Ed25519) signature over
// the archive checked against the configured public key before anything is written. The
// endpoint and the key are settings; without both the updater offers nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/commands_outcome.hpp"
#include "lib/version.hpp"

namespace ferrowin {

inline constexpr std::string_view kManifestPath = "/updates/latest.json";

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers after "-"
};

std::optional<Version> parse_version(std::string_view text);
// <0, 0 or >0 by semantic-version precedence (build metadata ignored).
int compare_versions(const Version& a, const Version& b);
// True when `candidate` is a valid version newer than `current`.
bool is_newer(std::string_view candidate, std::string_view current);

// "<os>-<arch>" of this build, e.g. "linux-x86_64".
std::string platform_key();

struct UpdateEntry {
  std::string url;
  std::string signature;
};

struct Manifest {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::map<std::string, UpdateEntry> platforms;
};

Outcome<Manifest> parse_manifest(std::string_view text);

struct PublicKey {
  std::uint8_t key_id[8];
  std::uint8_t key[32];
};

// The setting: Base64 of the two-line minisign public-key text (152 characters).
Outcome<PublicKey> parse_public_key(std::string_view setting);

// Checks a minisign signature (the .sig text, or Base64 of it) over `data`, including
// the signature of its trusted comment; yields that comment.
Outcome<std::string> verify_signature(std::string_view data, std::string_view signature,
                                      const PublicKey& key);

// A release's trusted comment binds the signature to what the manifest offers: tab-
// separated fields, among them "version:<version>" and "file:<archive file name>", e.g.
// "timestamp:1765778400\tfile:ferrowin-0.2.0-linux-x86_64\tversion:0.2.0". Without
// them, an old build's valid signature could be offered as a new version.
Status check_release_comment(std::string_view comment, std::string_view version,
                             std::string_view file_name);

// The last path segment of an address, without query or fragment.
std::string address_file_name(std::string_view url);

// HTTPS, or plain HTTP to this machine only (localhost, 127.0.0.0/8, [::1]).
bool secure_update_address(std::string_view url);

// Replaces `target` with `contents` atomically: a sibling temporary file, synced, made
// executable, renamed over the target.
Status replace_file_atomically(const std::string& target, std::string_view contents);

// Replaces this process with a fresh start of the same executable and arguments; returns
// only on failure.
Status relaunch_self();

struct UpdaterSettings {
  std::string endpoint;    // the product's web host, e.g. "https://ferrowin.app"
  std::string public_key;  // Base64 minisign public key
  std::string executable;  // the file an install replaces

  // FERROWIN_UPDATE_ENDPOINT and FERROWIN_UPDATE_PUBKEY, else the build's settings.
  static UpdaterSettings from_environment();
};

struct AvailableUpdate {
  std::string version;
  std::string notes;
  std::string pub_date;
  UpdateEntry entry;
};

class Updater {
 public:
  // Fetches a URL's body, or the failure's text.
  using Fetch = std::function<Outcome<std::string>(const std::string& url, std::size_t limit)>;

  explicit Updater(UpdaterSettings settings, Fetch fetch = {});

  // The update offered for this platform, or nothing when the running version is current.
  Outcome<std::optional<AvailableUpdate>> check();
  // Downloads, verifies and installs the update found by the last check.
  Status download_and_install();

 private:
  UpdaterSettings settings_;
  Fetch fetch_;
  std::mutex mutex_;
  std::optional<AvailableUpdate> offered_;
};

}  // namespace ferrowin
