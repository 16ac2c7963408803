// The tasks part of the local test surface.
#include "core/text.hpp"
#include "tasks/task_service.hpp"

namespace ferrowin::cloud::tasks {
namespace {

using nlohmann::json;
using store::Statement;

// Keeps three cases apart: true, false, and not sent. A value that is not a boolean counts as not
// sent, so callers either leave the setting alone or answer with their own 400.
std::optional<bool> flag(const json& body, const char* key) {
  if (!body.contains(key) || !body[key].is_boolean()) return std::nullopt;
  return body[key].get<bool>();
}

}  // namespace

// Each path handles its own body and returns; a path that matches none ends in not_found. The
// method is checked first, so a GET gets the 405 even on an unknown path.
Result<json> TaskService::local(const std::string& method, const std::string& path,
                                const json& body) {
  if (method != "POST") return ApiError{405, "method_not_allowed"};
  // Keys that are absent leave their knob as it is, and the reply lists all three, so an empty
  // body simply reads the current values.
  if (path == "knobs") {
    if (body.contains("firstSyncDelayMs")) {
      if (!body["firstSyncDelayMs"].is_number_integer())
        return bad_request("firstSyncDelayMs must be a whole number.");
      knobs.first_sync_delay_ms = body["firstSyncDelayMs"].get<std::int64_t>();
    }
    if (body.contains("createDelayMs")) {
      if (!body["createDelayMs"].is_number_integer())
        return bad_request("createDelayMs must be a whole number.");
      knobs.create_delay_ms = body["createDelayMs"].get<std::int64_t>();
    }
    if (body.contains("taskCreateMode")) {
      const auto& v = body["taskCreateMode"];
      if (!v.is_string() || (v != "ok" && v != "async-fail" && v != "sync-fail")) {
        return bad_request("taskCreateMode must be \"ok\", \"async-fail\" or \"sync-fail\".");
      }
      knobs.create_mode = v.get<std::string>();
    }
    return json{{"firstSyncDelayMs", knobs.first_sync_delay_ms},
                {"createDelayMs", knobs.create_delay_ms},
                {"taskCreateMode", knobs.create_mode}};
  }
  if (path == "connection") {
    // {id} or {userId, provider}: needsReauth, needsWriteScope, unsynced.
    std::string id;
    if (body.contains("id") && body["id"].is_string()) {
      id = body["id"].get<std::string>();
    } else if (body.contains("provider") && body["provider"].is_string()) {
      // An empty user matches every user, so {provider} alone picks the connection with the lowest
      // id for that provider. Sending userId narrows the choice to that user.
      Statement q(db_,
                  "SELECT id FROM task_connections WHERE provider = ? AND (? = '' OR user_id = ?) "
                  "ORDER BY id LIMIT 1");
      const std::string user = body.value("userId", std::string());
      q.bind(1, body["provider"].get<std::string>()).bind(2, user).bind(3, user);
      if (q.step()) id = q.text(0);
    }
    Statement own(db_, "SELECT user_id FROM task_connections WHERE id = ?");
    own.bind(1, id);
    // Covers both ways of naming a connection: neither form was sent, the provider lookup found no
    // row, or the id is unknown.
    if (id.empty() || !own.step()) return not_found();
    const std::string user = own.text(0);
    // Setting this makes external() queue the connection's changes instead of applying them.
    if (auto v = flag(body, "needsReauth")) {
      Statement(db_, "UPDATE task_connections SET needs_reauth = ? WHERE id = ?")
          .bind(1, *v)
          .bind(2, id)
          .run();
    }
    if (auto v = flag(body, "needsWriteScope")) {
      Statement(db_, "UPDATE task_connections SET needs_write_scope = ? WHERE id = ?")
          .bind(1, *v)
          .bind(2, id)
          .run();
    }
    // Only true acts; false is the same as leaving it out. The connection goes back to the state
    // before its first sync, due after the delay knob: with 5000, five seconds from now. While
    // last_synced_at is null, external() applies changes without a sync of its own.
    if (flag(body, "unsynced").value_or(false)) {
      Statement(db_,
                "UPDATE task_connections SET last_synced_at = NULL, first_sync_due_at = ? "
                "WHERE id = ?")
          .bind(1, clock_.now_ms() + knobs.first_sync_delay_ms)
          .bind(2, id)
          .run();
      schedule_first_sync(user, id);
    }
    sink_.changed(user);
    return json{{"id", id}};
  }
  if (path == "list") {
    if (!body.contains("id") || !body["id"].is_string()) return bad_request("id must name a list.");
    auto fail = flag(body, "failCreates");
    // Required here, unlike the connection flags, since it is the one thing this path can change.
    if (!fail) return bad_request("failCreates must be true or false.");
    Statement(db_, "UPDATE task_lists SET fail_creates = ? WHERE id = ?")
        .bind(1, *fail)
        .bind(2, body["id"].get<std::string>())
        .run();
    // No row changed means that no list has this id.
    if (db_.changes() == 0) return not_found();
    return json::object();
  }
  if (path == "external") return external(body);
  if (path == "complete-outside") {
    // As if the task were ticked off in the provider's own app: the next sync logs it.
    if (!body.contains("taskId") || !body["taskId"].is_string())
      return bad_request("taskId must name a task.");
    Statement(db_,
              "UPDATE tasks SET status = 'completed', completed_at = NULL WHERE id = ? AND "
              "status <> 'completed'")
        .bind(1, body["taskId"].get<std::string>())
        .run();
    // A task that is already completed is not touched by the UPDATE either, so it gets the same
    // not_found as an unknown id.
    if (db_.changes() == 0) return not_found();
    return json::object();
  }
  return not_found();
}

}  // namespace ferrowin::cloud::tasks
