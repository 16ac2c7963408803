#pragma once
// The repeat rules a task can carry: checked on the way in, and stepped to the
// next due date when a repeating task is completed.
#include <optional>
#include <string>
#include <string_view>

namespace ferrowin::cloud::tasks {

// Nothing when the rule reads well, else a sentence saying what is wrong.
std::optional<std::string> rule_problem(std::string_view rule);
// The first date after `due` ("YYYY-MM-DD") on which the rule falls, counting
// the rule from `due` itself; nothing when there is none within two years.
std::optional<std::string> next_due(std::string_view rule, std::string_view due);
// "YYYY-MM-DD" that names a real day.
bool valid_date(std::string_view text);

}  // namespace ferrowin::cloud::tasks
