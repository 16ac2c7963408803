/*
 * Finds a newer release, downloads its archive and puts it in place of the running executable.
 * check() fetches and parses the manifest and stores an offer in offered_, which
 * download_and_install() later copies and works from, so a successful check has to come first. The
 * mutex guards offered_ and is not held during downloads. Installing leaves the running process on
 * its old code; relaunch_self() is the separate step that starts the new file.
 */
#include "lib/updater.hpp"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "lib/executable_path.hpp"
#include "lib/write_all.hpp"

namespace ferrowin {

namespace {

constexpr std::size_t kManifestLimit = 1 << 20;
constexpr std::size_t kArchiveLimit = std::size_t{512} << 20;

#ifndef FERROWIN_UPDATE_ENDPOINT
#define FERROWIN_UPDATE_ENDPOINT ""
#endif
#ifndef FERROWIN_UPDATE_PUBKEY
#define FERROWIN_UPDATE_PUBKEY ""
#endif

// A variable that is set but empty counts as unset, so the built-in value applies.
std::string setting(const char* variable, const char* built) {
  const char* value = std::getenv(variable);
  return value && *value ? value : built;
}

bool web_address(const std::string& url) {
  return url.starts_with("https://") || url.starts_with("http://");
}

// Blocks the calling thread until the answer arrives. A response with an error status still has a
// body, hence the status test apart from the null test. Paths past the message's creation meet at
// the bottom, where body, error, message and session are released.
Outcome<std::string> soup_fetch(const std::string& url, std::size_t limit) {
  if (!web_address(url)) return fail("not a web address: " + url);
  SoupSession* session = soup_session_new();
  soup_session_set_timeout(session, 60);
  SoupMessage* message = soup_message_new("GET", url.c_str());
  if (!message) {
    g_object_unref(session);
    return fail("bad address: " + url);
  }
  GError* error = nullptr;
  GBytes* body = soup_session_send_and_read(session, message, nullptr, &error);
  guint status = soup_message_get_status(message);
  Outcome<std::string> result = fail("");
  if (!body) {
    result = fail("download failed: " + std::string(error ? error->message : "no answer"));
  } else if (status < 200 || status >= 300) {
    result = fail("download failed: HTTP " + std::to_string(status) + " for " + url);
  } else {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
    if (size > limit) {
      result = fail("download too large: " + url);
    } else {
      result = std::string(data, size);
    }
  }
  if (body) g_bytes_unref(body);
  g_clear_error(&error);
  g_object_unref(message);
  g_object_unref(session);
  return result;
}

}  // namespace

UpdaterSettings UpdaterSettings::from_environment() {
  return UpdaterSettings{setting("FERROWIN_UPDATE_ENDPOINT", FERROWIN_UPDATE_ENDPOINT),
                         setting("FERROWIN_UPDATE_PUBKEY", FERROWIN_UPDATE_PUBKEY),
                         executable_path()};
}

Updater::Updater(UpdaterSettings settings, Fetch fetch)
    : settings_(std::move(settings)), fetch_(fetch ? std::move(fetch) : Fetch(soup_fetch)) {}

Outcome<std::optional<AvailableUpdate>> Updater::check() {
  if (settings_.endpoint.empty() || settings_.public_key.empty()) {
    return fail("updates are not configured for this build");
  }
  // Trailing slashes go because kManifestPath starts with one: "host//" would otherwise give
  // "host///updates/latest.json".
  std::string endpoint = settings_.endpoint;
  while (endpoint.ends_with('/')) endpoint.pop_back();
  if (!secure_update_address(endpoint)) return fail("updates need an https address: " + endpoint);
  auto body = fetch_(endpoint + std::string(kManifestPath), kManifestLimit);
  if (!body) return fail(body.error());
  auto manifest = parse_manifest(body.value());
  if (!manifest) return fail(manifest.error());
  std::lock_guard lock(mutex_);
  // Failures above leave an earlier offer standing; from here on, a manifest with no newer version
  // or no archive for this platform clears it.
  offered_.reset();
  if (!is_newer(manifest.value().version, kCurrentVersion)) {
    return std::optional<AvailableUpdate>();
  }
  auto entry = manifest.value().platforms.find(platform_key());
  if (entry == manifest.value().platforms.end()) {
    return fail("the update has no archive for " + platform_key());
  }
  offered_ = AvailableUpdate{manifest.value().version, manifest.value().notes,
                             manifest.value().pub_date, entry->second};
  return offered_;
}

Status Updater::download_and_install() {
  std::optional<AvailableUpdate> update;
  {
    // Works on a copy, so a check() on another thread may replace the offer during the long
    // download.
    std::lock_guard lock(mutex_);
    update = offered_;
  }
  if (!update) return fail("no update was offered");
  if (!is_newer(update->version, kCurrentVersion)) {
    return fail("update rejected: " + update->version + " is not newer than " +
                std::string(kCurrentVersion));
  }
  if (!secure_update_address(update->entry.url)) {
    return fail("update rejected: not an https address: " + update->entry.url);
  }
  // Parsed before the download so that an unusable key fails without fetching the archive.
  auto key = parse_public_key(settings_.public_key);
  if (!key) return fail(key.error());
  auto archive = fetch_(update->entry.url, kArchiveLimit);
  if (!archive) return fail(archive.error());
  // Nothing is written before the archive proves to come from the release key, as the
  // very version and file the manifest offered.
  auto verified = verify_signature(archive.value(), update->entry.signature, key.value());
  if (!verified) return fail("update rejected: " + verified.error());
  auto bound = check_release_comment(verified.value(), update->version,
                                     address_file_name(update->entry.url));
  if (!bound) return fail("update rejected: " + bound.error());
  if (settings_.executable.empty()) return fail("cannot find the running executable");
  return replace_file_atomically(settings_.executable, archive.value());
}

Status replace_file_atomically(const std::string& target, std::string_view contents) {
  std::filesystem::path path(target);
  // The same directory keeps the rename within one file system, which it needs to be atomic.
  // mkstemp fills in the X's inside temp itself, so the later unlink and rename use the real name.
  std::string temp =
      (path.parent_path() / ("." + path.filename().string() + ".update-XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail("cannot write next to " + target + ": " + std::strerror(errno));
  if (auto reason = write_all(fd, contents)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail("cannot write the update: " + *reason);
  }
  // mkstemp creates the file with mode 0600, which could not be executed. The fsync comes before
  // the rename so that a crash does not leave the target name on unwritten contents.
  if (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0) {
    // Saved first, since close and unlink may overwrite errno.
    std::string reason = std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return fail("cannot finish the update: " + reason);
  }
  ::close(fd);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    return fail("cannot replace " + target + ": " + reason);
  }
  // Syncs the directory entry so that the rename survives a power loss. The target is already
  // replaced here, so a failure is not reported.
  int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return succeed();
}

Status relaunch_self() {
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  // Arguments in this file end in a NUL: "app\0--x\0" is 8 bytes and yields "app" from 0 and "--x"
  // from 4, then start is 8 and the loop ends. Empty arguments are kept.
  for (std::size_t start = 0; start < raw.size();) {
    auto end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.emplace_back(raw.substr(start, end - start));
    start = end + 1;
  }
  auto exe = executable_path();
  if (args.empty() || exe.empty()) return fail("cannot find the running executable");
  std::vector<char*> argv;
  // The pointers refer into args, which must not change before execv; the null entry marks the
  // end.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(exe.c_str(), argv.data());
  return fail(std::string("relaunch failed: ") + std::strerror(errno));
}

}  // namespace ferrowin
