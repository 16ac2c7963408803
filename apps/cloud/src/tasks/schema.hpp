#pragma once
#include <string>

namespace ferrowin::cloud::tasks {

// Task lists, tasks, completions, habits and check-ins. Lists, tasks, habits and
// check-ins go with their connection; completions stay with the user, because a
// disconnect keeps what was already logged.
std::string schema_v1();

}  // namespace ferrowin::cloud::tasks
