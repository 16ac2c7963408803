#pragma once

// Opening addresses outside the application. Only web, mail and phone addresses are
// handed to the desktop's default handler; anything else (file:, javascript:, custom
// schemes that could start programs) is refused.

#include <string>
#include <string_view>

#include "lib/commands_outcome.hpp"

namespace ferrowin {

// The address's scheme, lower-cased, when it has a well-formed one.
std::string address_scheme(std::string_view address);
bool is_openable_address(std::string_view address);
std::string refused_address_text(std::string_view address);

// Opens the address with the desktop's default handler.
Status open_address(const std::string& address);
// Shows the folder holding `path` in the file manager.
Status reveal_in_folder(const std::string& path);

}  // namespace ferrowin
