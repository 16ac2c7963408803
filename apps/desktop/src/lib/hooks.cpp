#include "lib/shell_hooks.hpp"

namespace ferrowin {

// Facilities attach here, in their registration order.
ShellHooks make_shell_hooks() {
  ShellHooks hooks;
  hooks.make_router = [](HostContext&) -> std::unique_ptr<CommandRouter> {
    return std::make_unique<RefusingRouter>();
  };
  return hooks;
}

}  // namespace ferrowin
