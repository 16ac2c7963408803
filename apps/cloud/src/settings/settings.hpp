#pragma once
// The per-user cloud settings record: validated on write, stored whole.
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/result.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::settings {

// Keeps the known fields of `body` (unknown ones are dropped) after checking each;
// the first invalid one refuses the whole object with a readable sentence.
Result<nlohmann::json> validate(const nlohmann::json& body);
bool is_valid_zone(std::string_view zone);

nlohmann::json load(store::Database& db, std::string_view user_id);
Status save(store::Database& db, std::string_view user_id, const nlohmann::json& body);

}  // namespace ferrowin::cloud::settings
