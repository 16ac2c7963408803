#pragma once
// Instants as the service prints and reads them: "YYYY-MM-DDTHH:MM:SSZ".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrowin::cloud::instant {

std::string format_ms(std::int64_t epoch_ms);
// Accepts "YYYY-MM-DDTHH:MM:SSZ" with optional fractions, or epoch ms digits.
std::optional<std::int64_t> parse_ms(std::string_view text);

}  // namespace ferrowin::cloud::instant
