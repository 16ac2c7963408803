#include "lib/executable_path.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace ferrowin {

std::string executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  // After an install or update replaced the file, the link names the old one as deleted.
  std::string text = path.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return text;
}

}  // namespace ferrowin
