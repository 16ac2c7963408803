#pragma once
#include <string>

namespace ferrowin::cloud::journal {

// Annotations (day moods and notes, week notes), stored narratives and the
// per-day narrative quota.
const std::string& schema_v1();
const std::string& schema_v10();

}  // namespace ferrowin::cloud::journal
