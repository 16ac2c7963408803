#pragma once
#include <string>

namespace ferrowin::cloud::places {

// The gazetteer's rows and the log of place look-ups (session and bias per call).
const std::string& schema_v1();

}  // namespace ferrowin::cloud::places
