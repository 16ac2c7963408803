# The header-only --help and manual-page formatting that ferrowin and
# ferrowin-cloud share. Included by both CMake projects (apps/cloud is also
# built on its own), so it defines its target once.
if(NOT TARGET ferrowin_command_help)
  add_library(ferrowin_command_help INTERFACE)
  target_include_directories(ferrowin_command_help INTERFACE "${CMAKE_CURRENT_LIST_DIR}/..")
endif()
