#pragma once

// Plugs the host's services into the shell: the single-instance guard before GTK starts,
// the command router with the operations the page may invoke, the menu, the global
// shortcut, the title-bar inset, and the page-side facility scripts.

#include "lib/shell_hooks.hpp"

namespace ferrowin {

void install_host_services(ShellHooks& hooks);

// The script that adds the notification, deep-link, opener, updater, process and window
// facilities to the injected API object, over its command channel.
std::string facilities_script();
// Routes clicks on new-window links to the system browser, as the opener facility does.
std::string link_routing_script();

}  // namespace ferrowin
