#pragma once
// The demo fixture: a user with two Google accounts and calendars of every kind,
// a second user for the move and other-user cases, known identities and contacts.
// Its events come from the events module.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "core/clock.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::demo {

inline constexpr const char* kDemoEmail = "alex.morgan@example.com";

struct DemoIds {
  std::string user_id;
  std::string other_user_id;
  nlohmann::json accounts;   // e-mail -> account id
  nlohmann::json calendars;  // role name -> calendar id
};

bool is_seeded(store::Database& db);
// Seeds accounts, calendars, identities and contacts in one transaction, then hands
// the calendars to `seed_events` (may be empty) for the event part.
DemoIds seed(store::Database& db, const ServiceClock& clock,
             const std::function<void(const DemoIds&)>& seed_events);
// Deletes every row of every table but the schema record.
void wipe(store::Database& db);

}  // namespace ferrowin::cloud::demo
