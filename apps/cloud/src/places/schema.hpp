#pragma once
#include <string>

namespace ferrowin::cloud::places {

// The gazetteer's rows.
const std::string& schema_v1();

}  // namespace ferrowin::cloud::places
