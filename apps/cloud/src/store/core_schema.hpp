#pragma once
#include <string>
#include <vector>

#include "store/migrations.hpp"

namespace ferrowin::cloud::store {

// Users, sessions, sign-in bookkeeping, accounts, calendars, contacts, settings and
// task-service connections.
std::string core_schema_v1();
// Every migration of the service in order, the events domain's included when built.
std::vector<Migration> all_migrations();

}  // namespace ferrowin::cloud::store
