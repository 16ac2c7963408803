/*
 * Picks deep links and calendar files out of launch arguments and delivers them to the page as
 * JSON lists. A calendar file is read here and rewritten as an import link, so later steps handle
 * a single kind of text. Links of the first launch are kept for start_links; those of later
 * launches go through forward, which queues them under the mutex until set_emitter supplies a
 * receiver.
 */
#include "lib/deep_links.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "lib/json_text.hpp"
#include "lib/opener.hpp"

namespace ferrowin {

// The scheme alone is not enough: "ferrowin:" has nothing after the colon and is refused.
bool is_deep_link(std::string_view argument) {
  return address_scheme(argument) == kDeepLinkScheme &&
         argument.substr(kDeepLinkScheme.size() + 1).size() > 0;
}

namespace {

std::string percent_encode(std::string_view in) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(in.size() * 3 / 2);
  for (unsigned char c : in) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High half first: a space, 0x20, becomes "%20". The unsigned loop variable keeps bytes from
      // 0x80 up from giving a negative index.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The local path of a file:// address, or the argument itself.
std::optional<std::string> local_path(std::string_view argument) {
  constexpr std::string_view kFile = "file://";
  if (argument.substr(0, kFile.size()) != kFile) return std::string(argument);
  std::string_view rest = argument.substr(kFile.size());
  if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/') return std::nullopt;  // another machine's file
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A percent sign without two hex digits after it stays as it is; "%20" becomes 2 * 16 + 0 =
    // 32, a space.
    if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 &&
        hex_value(rest[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2])));
      i += 2;
    } else {
      out.push_back(rest[i]);
    }
  }
  return out;
}

bool has_calendar_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ics" || ext == ".ical" || ext == ".icalendar";
}

}  // namespace

std::optional<std::string> calendar_file_link(std::string_view argument, const std::string& cwd) {
  // A leading dash marks an option, and a link of our scheme needs no file, so neither reaches the
  // file system.
  if (argument.empty() || argument.front() == '-' || is_deep_link(argument)) return std::nullopt;
  auto local = local_path(argument);
  if (!local) return std::nullopt;
  std::filesystem::path path(*local);
  if (!has_calendar_extension(path)) return std::nullopt;
  if (path.is_relative() && !cwd.empty()) path = std::filesystem::path(cwd) / path;
  std::error_code ec;
  // Taken before reading, so the limit holds without loading the file. It also fixes the buffer: a
  // file that shrinks meanwhile fails the read and gives nothing.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || !std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  if (size > kMaxCalendarFileBytes) {
    std::cerr << "ferrowin: " << path.string() << " is larger than 50 MB; not opened\n";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return std::nullopt;
  return std::string(kDeepLinkScheme) +
         "://import?name=" + percent_encode(path.filename().string()) +
         "&ics=" + percent_encode(text);
}

std::vector<std::string> deep_links_in(const std::vector<std::string>& arguments,
                                       const std::string& cwd) {
  std::vector<std::string> links;
  for (const auto& argument : arguments) {
    // Arguments are bytes; the page receives them as JSON text.
    if (is_deep_link(argument)) {
      links.push_back(valid_utf8(argument));
    } else if (auto file = calendar_file_link(argument, cwd)) {
      // Needs no UTF-8 repair: percent-encoding leaves only ASCII.
      links.push_back(std::move(*file));
    }
  }
  return links;
}

DeepLinks::DeepLinks(std::vector<std::string> start_arguments) {
  std::error_code ec;
  const auto here = std::filesystem::current_path(ec);
  // If the working directory cannot be read, the empty text leaves relative paths as they are.
  start_ = deep_links_in(start_arguments, ec ? std::string() : here.string());
}

std::vector<std::string> DeepLinks::start_links() const {
  std::lock_guard lock(mutex_);
  return start_;
}

std::size_t DeepLinks::forward(const std::vector<std::string>& arguments, const std::string& cwd) {
  auto links = deep_links_in(arguments, cwd);
  if (links.empty()) return 0;
  Emit emit;
  {
    std::lock_guard lock(mutex_);
    // Links that arrive before the page can listen wait rather than get lost.
    if (!emit_) {
      waiting_.push_back(links);
      return links.size();
    }
    // Copied so that the call happens outside the lock; an emitter that calls back into this
    // object would otherwise deadlock on the mutex.
    emit = emit_;
  }
  emit(json_text(nlohmann::json(links)));
  return links.size();
}

void DeepLinks::set_emitter(Emit emit) {
  std::vector<std::vector<std::string>> waiting;
  {
    std::lock_guard lock(mutex_);
    emit_ = std::move(emit);
    // Emptied under the same lock that installs the emitter, so once there is a receiver no later
    // batch can be queued and left behind.
    waiting.swap(waiting_);
  }
  for (const auto& links : waiting) emit_(json_text(nlohmann::json(links)));
}

}  // namespace ferrowin
