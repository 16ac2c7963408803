#include "lib/commands_services.hpp"
#include "lib/shell_hooks.hpp"

namespace ferrowin {

// Facilities attach here, in their registration order.
ShellHooks make_shell_hooks() {
  ShellHooks hooks;
  install_host_services(hooks);
  return hooks;
}

}  // namespace ferrowin
