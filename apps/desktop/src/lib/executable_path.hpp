#pragma once

#include <string>

namespace ferrowin {

// The running executable's path, or empty when the system will not say.
std::string executable_path();

}  // namespace ferrowin
