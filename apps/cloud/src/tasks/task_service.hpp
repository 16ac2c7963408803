#pragma once
// Task connections, lists, tasks, completions, habits and check-ins of a user, with
// the local database standing in for Google Tasks and TickTick: a "provider sync"
// only stamps the connections and logs completions made outside.
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/knobs.hpp"
#include "core/result.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::tasks {

struct TaskKnobs {
  // How long a fresh connection waits for its first sync.
  std::int64_t first_sync_delay_ms = 3000;
  // "ok", "async-fail" (refused after the 202, over live sync) or "sync-fail".
  std::string create_mode = "ok";
  // How long after the 202 a created task lands.
  std::int64_t create_delay_ms = 300;
};

class TaskService {
 public:
  TaskService(store::Database& db, ServiceClock& clock, ChangeSink& sink)
      : db_(db), clock_(clock), sink_(sink) {}

  // GET /api/tasks: the whole snapshot as JSON text; `refresh` syncs the
  // providers first.
  Result<std::string> snapshot(const std::string& user, bool refresh);
  // POST /api/tasks: validates and answers at once; the task lands a moment later.
  Status create(const std::string& user, const nlohmann::json& body);
  // PATCH /api/tasks/{id} with `status`.
  Status set_status(const std::string& user, std::string_view id, const nlohmann::json& body);
  // PATCH /api/tasklists/{id} with `hidden`.
  Status set_list_hidden(const std::string& user, std::string_view id, const nlohmann::json& body);
  // POST /api/habits/{id}/checkin.
  Status checkin(const std::string& user, std::string_view id, const nlohmann::json& body);

  // The user's completions with `at` in [from_ms, to_ms), oldest first, in the
  // events reply's form.
  nlohmann::json completions_between(const std::string& user, std::int64_t from_ms,
                                     std::int64_t to_ms);

  // Creates or re-grants the user's TickTick connection; a new one gets its Inbox
  // and sample lists and waits for its first sync. Returns the connection id.
  std::string connect_ticktick(const std::string& user, bool read_only);
  // Completes the connection's first sync after the knob's delay, with a notice,
  // unless it has happened by then.
  void schedule_first_sync(const std::string& user, const std::string& connection_id);
  // Gives a Google Tasks connection its default list when it has none yet.
  void ensure_google_lists(const std::string& user);
  // Demo tasks and habits for the demo user's two Google accounts and TickTick.
  void seed_demo(const std::string& user, const std::string& account1, const std::string& account2);

  // The test surface under /_local/tasks/: knobs, connection states, list
  // test rules and completions made outside. `path` is what follows "tasks/".
  Result<nlohmann::json> local(const std::string& method, const std::string& path,
                               const nlohmann::json& body);

  TaskKnobs knobs;

 private:
  // A change made at the provider, waiting for its connection's next sync.
  struct QueuedChange {
    std::string connection_id;
    nlohmann::json change;
  };

  // The test surface's "external" hook: a task or habit changed at the provider.
  Result<nlohmann::json> external(const nlohmann::json& body);
  // Writes one accepted external change; the connection is `connection_id`.
  void apply_external(const std::string& connection_id, const nlohmann::json& change);
  // Applies the changes queued for the connection, oldest first; true when any.
  bool apply_queued(const std::string& connection_id);
  // Stores a check-in's effect on the day `stamp`: the caller has checked the
  // habit exists and may be written, and holds the transaction.
  void record_checkin(const std::string& user, std::string_view id, std::int64_t stamp, bool done,
                      bool skip, const std::string& name, const std::string& provider);
  // Stamps a connection as synced now (strictly later than its last stamp) and
  // logs the TickTick completions made outside since.
  void sync_connection(const std::string& connection_id);
  void land_task(const std::string& user, const nlohmann::json& task, const std::string& pending);

  store::Database& db_;
  ServiceClock& clock_;
  ChangeSink& sink_;
  // Request handlers may run on several threads; the queue is shared by them.
  std::mutex queue_mutex_;
  std::vector<QueuedChange> queued_;
};

}  // namespace ferrowin::cloud::tasks
