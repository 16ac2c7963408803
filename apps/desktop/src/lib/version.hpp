#pragma once

#include <string_view>

namespace ferrowin {

// The release this build is; the updater compares offers against it.
inline constexpr std::string_view kCurrentVersion = "0.1.3";

}  // namespace ferrowin
