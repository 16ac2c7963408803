// Changes made at the providers themselves (in Google Tasks, in the TickTick app,
// on another device), injected through the test surface. The local database is
// the provider, so a change either lands at once, as a provider's push would,
// with a notice; or waits in a queue for the connection's next sync
// (GET /api/tasks?refresh=1, or the first sync). While the connection needs
// re-authorisation its changes stay queued.
#include <algorithm>
#include <optional>

#include "core/crypto.hpp"
#include "core/instant.hpp"
#include "core/text.hpp"
#include "tasks/repeat.hpp"
#include "tasks/task_service.hpp"

namespace ferrowin::cloud::tasks {
namespace {

using nlohmann::json;
using store::Statement;

// Counted by text::utf8_length, not in bytes. Both field checks use it for titles, habit names and
// habit types, and their messages spell out 1024, so the number and the messages change together.
constexpr std::size_t kMaxTitle = 1024;

bool is_text_or_null(const json& v) { return v.is_string() || v.is_null(); }

// Turns a JSON null into an empty optional, so that null clears a column while text fills it. Any
// value other than text or null makes get throw, so the field checks must have run first.
std::optional<std::string> text_field(const json& v) {
  if (v.is_null()) return std::nullopt;
  return v.get<std::string>();
}

// What a provider may say about a task; every field optional. Nothing when it
// reads well, else the sentence for the 400.
std::optional<std::string> task_fields_problem(const json& t) {
  if (!t.is_object()) return "task must be an object of task fields.";
  // The first field that fails decides the message. An unknown key is refused rather than ignored,
  // while an empty object passes, so a create has to check for its title separately.
  for (const auto& [key, v] : t.items()) {
    if (key == "title") {
      if (!v.is_string() || !text::valid_text(v.get<std::string>()) ||
          text::utf8_length(v.get<std::string>()) > kMaxTitle) {
        return "title must be text of at most 1024 characters.";
      }
    } else if (key == "notes" || key == "sortOrder" || key == "parentId") {
      if (!is_text_or_null(v)) return key + " must be text or null.";
    } else if (key == "due") {
      if (v.is_null()) continue;
      // A plain date such as 2026-03-02 passes the first test; anything else must parse as an
      // instant. The same date test later decides whether the task counts as having a time.
      if (!v.is_string() ||
          (!valid_date(v.get<std::string>()) && !instant::parse_ms(v.get<std::string>()))) {
        return "due must be a date YYYY-MM-DD, an instant such as 2026-03-02T09:00:00Z, or null.";
      }
    } else if (key == "priority") {
      if (!v.is_number_integer()) return "priority must be 0, 1, 3 or 5.";
      const auto p = v.get<std::int64_t>();
      if (p != 0 && p != 1 && p != 3 && p != 5) return "priority must be 0, 1, 3 or 5.";
    } else if (key == "tags") {
      if (v.is_null()) continue;
      if (!v.is_array() ||
          !std::all_of(v.begin(), v.end(), [](const json& s) { return s.is_string(); })) {
        return "tags must be a list of texts or null.";
      }
    } else if (key == "subtaskProgress") {
      if (v.is_null()) continue;
      // Both keys must be known to exist before they are read, because operator[] on a const json
      // object may not be given a missing key. The unsigned test turns away -1 and 2.5.
      if (!v.is_object() || !v.contains("done") || !v.contains("total") ||
          !v["done"].is_number_unsigned() || !v["total"].is_number_unsigned()) {
        return "subtaskProgress must be {done, total} or null.";
      }
    } else {
      return "task has no field " + key + ".";
    }
  }
  return std::nullopt;
}

// Follows the contract of task_fields_problem: nothing when every field reads well, else the
// sentence for the 400. write_habit_fields converts without checking again and relies on this.
std::optional<std::string> habit_fields_problem(const json& h) {
  if (!h.is_object()) return "habit must be an object of habit fields.";
  for (const auto& [key, v] : h.items()) {
    if (key == "name" || key == "type") {
      if (!v.is_string() || !text::valid_text(v.get<std::string>()) ||
          text::utf8_length(v.get<std::string>()) > kMaxTitle) {
        return key + " must be text of at most 1024 characters.";
      }
    } else if (key == "unit" || key == "repeatRule") {
      if (!is_text_or_null(v)) return key + " must be text or null.";
    } else if (key == "goal") {
      if (!v.is_number() && !v.is_null()) return "goal must be a number or null.";
    } else if (key == "totalCheckIns") {
      if (!v.is_number_unsigned()) return "totalCheckIns must be a whole number.";
    } else if (key == "targetStartDate") {
      // Only the JSON type is checked here, not whether the value is a real day, since it is
      // stored in the form it was sent.
      if (!v.is_null() && !v.is_string() && !v.is_number_integer()) {
        return "targetStartDate must be a date text, an 8-digit number or null.";
      }
    } else if (key == "exDates") {
      if (v.is_null()) continue;
      if (!v.is_array() || !std::all_of(v.begin(), v.end(), [](const json& d) {
            return d.is_string() || d.is_number_integer();
          })) {
        return "exDates must be a list of date texts or 8-digit numbers, or null.";
      }
    } else {
      return "habit has no field " + key + ".";
    }
  }
  return std::nullopt;
}

// Rebuilds the number as a date and lets valid_date judge it: 20260302 becomes 2026-03-02 and
// passes, 20260230 becomes 2026-02-30 and fails, and 202632 fails for having six digits.
bool valid_stamp(std::int64_t stamp) {
  const std::string s = std::to_string(stamp);
  return s.size() == 8 && valid_date(s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2));
}

// The connection (and user) a task, list or habit belongs to.
struct Owner {
  // Decides which connection a waiting change is filed under and which one is synced after a
  // change that lands at once.
  std::string connection_id;
  // The user who gets the notice once a change has landed.
  std::string user_id;
};

// The statement must take one id as its only parameter and return the connection id first and the
// user id second, as the four queries below do. Nothing comes back when the row itself or a row it
// joins to is missing.
std::optional<Owner> owner_of(store::Database& db, const char* sql, std::string_view id) {
  Statement q(db, sql);
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return Owner{q.text(0), q.text(1)};
}

// A task row does not name its connection; it is reached through the task's list.
constexpr const char* kTaskOwner =
    "SELECT c.id, c.user_id FROM tasks t JOIN task_lists l ON l.id = t.list_id JOIN "
    "task_connections c ON c.id = l.connection_id WHERE t.id = ?";
constexpr const char* kListOwner =
    "SELECT c.id, c.user_id FROM task_lists l JOIN task_connections c ON "
    "c.id = l.connection_id WHERE l.id = ?";
constexpr const char* kHabitOwner =
    "SELECT c.id, c.user_id FROM habits h JOIN task_connections c ON "
    "c.id = h.connection_id WHERE h.id = ?";
constexpr const char* kConnectionOwner = "SELECT id, user_id FROM task_connections WHERE id = ?";

// Writes the given task fields into the row `id`.
void write_task_fields(store::Database& db, const std::string& id, const json& t) {
  // A placeholder cannot stand for a column name, so the name is joined into the statement. It
  // must stay one of the literals below; whatever the caller sent goes in through bind. Each field
  // is an UPDATE of its own, so fields that were not sent keep their value.
  auto set = [&](const char* column, auto value) {
    Statement(db, std::string("UPDATE tasks SET ") + column + " = ? WHERE id = ?")
        .bind(1, value)
        .bind(2, id)
        .run();
  };
  // Expects fields that task_fields_problem accepted, because get throws on a value of the wrong
  // type.
  for (const auto& [key, v] : t.items()) {
    if (key == "title") set("title", v.get<std::string>());
    if (key == "notes") set("notes", text_field(v));
    if (key == "sortOrder") set("sort_order", text_field(v));
    if (key == "parentId") set("parent_provider_task_id", text_field(v));
    if (key == "priority") set("priority", v.get<std::int64_t>());
    // The list is kept as its JSON text. An empty list is stored as [], which differs from null,
    // which clears the column.
    if (key == "tags") set("tags_json", v.is_null() ? std::nullopt : std::optional(v.dump()));
    if (key == "due") {
      set("due", text_field(v));
      // A date is all-day; an instant carries its time.
      set("due_has_time", std::int64_t{v.is_string() && !valid_date(v.get<std::string>())});
    }
    // The two columns move together: {done: 2, total: 5} writes 2 and 5, and null clears both, so
    // that one is not left without the other.
    if (key == "subtaskProgress") {
      set("subtask_done",
          v.is_null() ? std::nullopt : std::optional(v["done"].get<std::int64_t>()));
      set("subtask_total",
          v.is_null() ? std::nullopt : std::optional(v["total"].get<std::int64_t>()));
    }
  }
}

// Works like write_task_fields, one UPDATE for each field sent, and likewise expects fields that
// habit_fields_problem accepted.
void write_habit_fields(store::Database& db, const std::string& id, const json& h) {
  auto set = [&](const char* column, auto value) {
    Statement(db, std::string("UPDATE habits SET ") + column + " = ? WHERE id = ?")
        .bind(1, value)
        .bind(2, id)
        .run();
  };
  for (const auto& [key, v] : h.items()) {
    if (key == "name") set("name", v.get<std::string>());
    if (key == "type") set("type", v.get<std::string>());
    if (key == "unit") set("unit", text_field(v));
    if (key == "repeatRule") set("repeat_rule", text_field(v));
    // Whole numbers are widened as well, so a goal of 3 is stored as 3.0.
    if (key == "goal") set("goal", v.is_null() ? std::nullopt : std::optional(v.get<double>()));
    if (key == "totalCheckIns") set("total_checkins", v.get<std::int64_t>());
    // Stored as the provider sends them: text or number, the client reads both.
    if (key == "targetStartDate") {
      set("target_start_date", v.is_null() ? std::nullopt : std::optional(v.dump()));
    }
    if (key == "exDates") {
      set("ex_dates_json", v.is_null() ? std::nullopt : std::optional(v.dump()));
    }
  }
}

}  // namespace

// Checks the request in full before anything is changed, then finds the owning connection, then
// either queues the change or applies it. apply_external trusts these checks and reads its fields
// without repeating them, so a new op or field needs its check here too.
Result<json> TaskService::external(const json& body) {
  if (!body.contains("kind") || (body["kind"] != "task" && body["kind"] != "habit")) {
    return bad_request(R"(kind must be "task" or "habit".)");
  }
  const bool is_task = body["kind"] == "task";
  if (!body.contains("op") || !body["op"].is_string()) return bad_request("op must be text.");
  const std::string op = body["op"].get<std::string>();
  // Comparing JSON with true gives false for a value of another type instead of throwing; the next
  // check then refuses such a value.
  const bool queue = body.contains("queue") && body["queue"] == true;
  if (body.contains("queue") && !body["queue"].is_boolean()) {
    return bad_request("queue must be true or false.");
  }
  // A missing key and a value that is not text both give nothing, which leaves each op to word its
  // own 400.
  auto id_of = [&](const char* key) -> std::optional<std::string> {
    if (!body.contains(key) || !body[key].is_string()) return std::nullopt;
    return body[key].get<std::string>();
  };

  // A working copy that gains the new ids and is what gets queued or applied. The queue flag only
  // says how to deliver the change, so it is dropped.
  json change = body;
  change.erase("queue");
  std::optional<Owner> owner;
  if (is_task) {
    if (op == "create") {
      auto list = id_of("listId");
      if (!list) return bad_request("listId must name a task list.");
      // A missing task counts as an empty object and is then refused for having no title; an
      // explicit null is refused as not being an object.
      const json fields = body.value("task", json::object());
      if (auto why = task_fields_problem(fields)) return bad_request(*why);
      if (!fields.contains("title")) return bad_request("A new task needs a title.");
      owner = owner_of(db_, kListOwner, *list);
      // The ids are fixed now, so the caller can refer to the task while queued.
      change["id"] = crypto::new_id("tk_");
      change["providerTaskId"] = crypto::new_id("p");
    } else if (op == "update" || op == "complete" || op == "reopen" || op == "delete") {
      auto id = id_of("id");
      if (!id) return bad_request("id must name a task.");
      if (op == "update") {
        if (!body.contains("task")) return bad_request("task must hold the changed fields.");
        if (auto why = task_fields_problem(body["task"])) return bad_request(*why);
      }
      // May find nothing even for a good id, when the task's create is still queued. That case is
      // settled after the branches.
      owner = owner_of(db_, kTaskOwner, *id);
    } else {
      return bad_request("op must be create, update, complete, reopen or delete.");
    }
  } else {
    if (op == "create") {
      auto connection = id_of("connectionId");
      if (!connection) return bad_request("connectionId must name a task connection.");
      const json fields = body.value("habit", json::object());
      if (auto why = habit_fields_problem(fields)) return bad_request(*why);
      if (!fields.contains("name")) return bad_request("A new habit needs a name.");
      owner = owner_of(db_, kConnectionOwner, *connection);
      change["id"] = crypto::new_id("hb_");
      change["providerHabitId"] = crypto::new_id("h");
    } else if (op == "update" || op == "delete" || op == "checkin") {
      auto id = id_of("id");
      if (!id) return bad_request("id must name a habit.");
      if (op == "update") {
        if (!body.contains("habit")) return bad_request("habit must hold the changed fields.");
        if (auto why = habit_fields_problem(body["habit"])) return bad_request(*why);
      }
      if (op == "checkin") {
        if (!body.contains("stamp") || !body["stamp"].is_number_integer() ||
            !valid_stamp(body["stamp"].get<std::int64_t>())) {
          return bad_request("stamp must be the day as a number YYYYMMDD.");
        }
        // skipped: true stands on its own and needs no done. Without it done must be a boolean,
        // which apply_external relies on when it reads the value.
        const bool skip = body.contains("skipped") && body["skipped"] == true;
        if (!skip && (!body.contains("done") || !body["done"].is_boolean())) {
          return bad_request("Send done (true or false) or skipped: true.");
        }
      }
      owner = owner_of(db_, kHabitOwner, *id);
    } else {
      return bad_request("op must be create, update, delete or checkin.");
    }
  }
  // A change may name what a queued create will make: it waits behind it.
  std::optional<std::string> queued_on;
  // A create is left out because it names a list or a connection, and those are not made through
  // the queue.
  if (!owner && op != "create") {
    {
      std::scoped_lock lock(queue_mutex_);
      for (const auto& q : queued_) {
        // The kind has to match as well as the id, so a habit change cannot attach itself to a
        // queued task. body["id"] can be read here because every op but create has already
        // required it.
        if (q.change.value("op", "") == "create" && q.change.value("kind", "") == body["kind"] &&
            q.change.value("id", "") == body["id"]) {
          queued_on = q.connection_id;
        }
      }
    }
    // The task or habit has no row yet, so the owner comes from the connection its create waits
    // for. If that connection is gone too, the answer is not_found.
    if (queued_on) owner = owner_of(db_, kConnectionOwner, *queued_on);
  }
  if (!owner) return not_found();

  bool needs_reauth = false;
  {
    Statement q(db_, "SELECT needs_reauth FROM task_connections WHERE id = ?");
    q.bind(1, owner->connection_id);
    needs_reauth = q.step() && q.int64(0) != 0;
  }
  json reply = json::object();
  // Copied before the change is moved into the queue. For a create this is how the caller learns
  // the new id.
  if (change.contains("id")) reply["id"] = change["id"];
  // Any one of three reasons makes a change wait: the caller asked for it, the connection needs
  // re-authorisation, or the create it depends on is itself still waiting.
  if (queue || needs_reauth || queued_on) {
    std::scoped_lock lock(queue_mutex_);
    // Changes for connections that are gone (a reset, a disconnect) never land.
    std::erase_if(queued_, [this](const QueuedChange& q) {
      Statement s(db_, "SELECT 1 FROM task_connections WHERE id = ?");
      s.bind(1, q.connection_id);
      return !s.step();
    });
    // Added at the end, because apply_queued replays in this order and an update must come after
    // its create.
    queued_.push_back({owner->connection_id, std::move(change)});
    reply["queued"] = true;
    return reply;
  }
  {
    // A create is an INSERT followed by one UPDATE per field, so the transaction lets them land
    // together. It is committed before the sync and the notice below.
    store::Transaction tx(db_);
    apply_external(owner->connection_id, change);
    tx.commit();
  }
  // A provider's push is a sync of its own: what was finished outside is logged now,
  // unless the connection's first sync is still on its way.
  Statement synced(db_, "SELECT last_synced_at FROM task_connections WHERE id = ?");
  synced.bind(1, owner->connection_id);
  // last_synced_at is null until the first sync, and then only the notice is sent.
  if (synced.step() && !synced.is_null(0)) sync_connection(owner->connection_id);
  sink_.changed(owner->user_id);
  reply["queued"] = false;
  return reply;
}

// Takes this connection's changes out of the queue and applies them in the order they were
// accepted. The result says whether any were waiting, not whether they altered a row, since
// apply_external may find nothing left to do.
bool TaskService::apply_queued(const std::string& connection_id) {
  std::vector<json> mine;
  {
    // The lock is held only while the changes are moved out, so the database work below does not
    // block a request that wants to queue another one.
    std::scoped_lock lock(queue_mutex_);
    for (auto it = queued_.begin(); it != queued_.end();) {
      if (it->connection_id == connection_id) {
        mine.push_back(std::move(it->change));
        // erase returns the element after the removed one, so the iterator advances by itself only
        // in the other branch.
        it = queued_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& change : mine) apply_external(connection_id, change);
  return !mine.empty();
}

// Carries out one change that external() has accepted, at once or later from the queue. It reports
// nothing back: when the connection, list, task or habit no longer exists it returns quietly.
void TaskService::apply_external(const std::string& connection_id, const json& change) {
  const std::string op = change["op"].get<std::string>();
  const std::string id = change.value("id", std::string());
  Statement conn(db_, "SELECT user_id, provider FROM task_connections WHERE id = ?");
  conn.bind(1, connection_id);
  if (!conn.step()) return;
  const std::string user = conn.text(0);
  const std::string provider = conn.text(1);

  // What was named when the change was accepted may be gone by now: then the
  // change has nothing left to do.
  if (change["kind"] == "task") {
    if (op == "create") {
      auto list = owner_of(db_, kListOwner, change["listId"].get<std::string>());
      // The list must still exist and still belong to the connection whose changes are being
      // applied.
      if (!list || list->connection_id != connection_id) return;
      // Only the ids, the status and the creation time go in here; the title and the other fields
      // follow as updates through write_task_fields. The ids are those external() already gave
      // out, so changes queued behind this one find the row.
      Statement(db_,
                "INSERT INTO tasks (id, list_id, provider_task_id, status, created_at) VALUES "
                "(?, ?, ?, 'needsAction', ?)")
          .bind(1, id)
          .bind(2, change["listId"].get<std::string>())
          .bind(3, change["providerTaskId"].get<std::string>())
          .bind(4, clock_.now_ms())
          .run();
      write_task_fields(db_, id, change.value("task", json::object()));
      return;
    }
    if (!owner_of(db_, kTaskOwner, id)) return;
    if (op == "update") {
      write_task_fields(db_, id, change["task"]);
    } else if (op == "complete") {
      // The provider reports no completion time: the next sync logs it as noticed.
      Statement(db_,
                "UPDATE tasks SET status = 'completed', completed_at = NULL WHERE id = ? AND "
                "status <> 'completed'")
          .bind(1, id)
          .run();
    } else if (op == "reopen") {
      Statement(db_, "UPDATE tasks SET status = 'needsAction', completed_at = NULL WHERE id = ?")
          .bind(1, id)
          .run();
      // Reopening takes back what was logged for the task, unlike deleting it, which leaves the
      // log alone.
      Statement(db_, "DELETE FROM completions WHERE task_id = ?").bind(1, id).run();
    } else if (op == "delete") {
      // Completions already logged stay in the log, without a task to reopen.
      Statement(db_, "DELETE FROM tasks WHERE id = ?").bind(1, id).run();
    }
    return;
  }

  if (op == "create") {
    const json fields = change.value("habit", json::object());
    // A new habit goes to the end of its connection's habits: after positions 0, 1 and 2 it gets
    // 3. With no habits yet, MAX is null, COALESCE makes it -1, and the first position is 0.
    Statement(db_,
              "INSERT INTO habits (id, connection_id, provider_habit_id, position) VALUES "
              "(?, ?, ?, (SELECT COALESCE(MAX(position), -1) + 1 FROM habits WHERE "
              "connection_id = ?))")
        .bind(1, id)
        .bind(2, connection_id)
        .bind(3, change["providerHabitId"].get<std::string>())
        .bind(4, connection_id)
        .run();
    write_habit_fields(db_, id, fields);
    return;
  }
  // Checks that the habit is still there under this connection and fetches its name, which
  // record_checkin is given below.
  Statement h(db_, "SELECT name FROM habits WHERE id = ? AND connection_id = ?");
  h.bind(1, id).bind(2, connection_id);
  if (!h.step()) return;
  const std::string name = h.text(0);
  if (op == "update") {
    write_habit_fields(db_, id, change["habit"]);
  } else if (op == "delete") {
    // Its check-ins go with it; what was logged from them stays in the log.
    Statement(db_, "DELETE FROM checkins WHERE habit_id = ?").bind(1, id).run();
    Statement(db_, "DELETE FROM habits WHERE id = ?").bind(1, id).run();
  } else if (op == "checkin") {
    // A skip wins over done and is recorded as not done. done is read only when there is no skip,
    // because the request may then have left it out.
    const bool skip = change.contains("skipped") && change["skipped"] == true;
    const bool done = !skip && change["done"].get<bool>();
    record_checkin(user, id, change["stamp"].get<std::int64_t>(), done, skip, name, provider);
  }
}

}  // namespace ferrowin::cloud::tasks
