#pragma once
#include <functional>
#include <optional>
#include <string>

#include "http/router.hpp"
#include "store/sqlite.hpp"
#include "tasks/task_service.hpp"

namespace ferrowin::cloud::tasks {

// /api/tasks, /api/tasklists and /api/habits for the signed-in user.
void add_routes(http::Router& router, TaskService& tasks);

// The TickTick consent page stand-in: GET /auth/ticktick/start and its form.
// `cookie_user` names the browser's own signed-in user in web mode.
void add_public_routes(http::Router& router, store::Database& db, const ServiceClock& clock,
                       TaskService& tasks,
                       std::function<std::optional<std::string>(const http::Request&)> cookie_user);

}  // namespace ferrowin::cloud::tasks
