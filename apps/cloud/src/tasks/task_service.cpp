/*
 * Keeps tasks, habits and their completion log in the database and answers the app's requests
 * about them. The request methods check the body first, then find the row through its connection
 * so that it must belong to the user; task and habit changes are also refused when the connection
 * does not allow writes. New tasks take a detour: `create` only validates and hands the work to
 * the sink, and `land_task` checks again and inserts. `connect_ticktick` seeds a connection and
 * schedules its first sync, while `snapshot` syncs connections that need it before writing the
 * whole state as JSON.
 */
#include "tasks/task_service.hpp"

#include <algorithm>
#include <optional>

#include "core/crypto.hpp"
#include "core/instant.hpp"
#include "core/json_text.hpp"
#include "core/text.hpp"
#include "tasks/repeat.hpp"

namespace ferrowin::cloud::tasks {
namespace {

using nlohmann::json;
using store::Statement;

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
constexpr std::int64_t kRecentMs = 14 * kDayMs;
constexpr std::size_t kMaxTitle = 1024;
constexpr std::size_t kMaxNotes = 8192;

json nullable_text(const Statement& q, int col) {
  return q.is_null(col) ? json(nullptr) : json(q.text(col));
}

// A list of the user with what its connection allows.
struct ListInfo {
  std::string id;
  std::string title;
  std::string connection_id;
  std::string provider;
  bool needs_reauth = false;
  // Filled from the connection's needs_write_scope, which `connect_ticktick` sets when the user
  // grants read-only access.
  bool read_only = false;
  bool fail_creates = false;
};

// Joins through the connection so that another user's list id gives nothing, just like an unknown
// one.
std::optional<ListInfo> find_list(store::Database& db, std::string_view user, std::string_view id) {
  Statement q(db,
              "SELECT l.id, l.title, c.id, c.provider, c.needs_reauth, c.needs_write_scope, "
              "l.fail_creates FROM task_lists l JOIN task_connections c ON c.id = l.connection_id "
              "WHERE l.id = ? AND c.user_id = ?");
  q.bind(1, id).bind(2, user);
  if (!q.step()) return std::nullopt;
  // The values fill the fields by position, so this list and the struct's fields must stay in the
  // same order. The flags are stored as integers and count as true when not 0.
  return ListInfo{q.text(0),       q.text(1),       q.text(2),      q.text(3),
                  q.int64(4) != 0, q.int64(5) != 0, q.int64(6) != 0};
}

// A provider refuses writes through an expired or read-only grant alike.
std::optional<ApiError> write_refusal(bool needs_reauth, bool read_only) {
  if (needs_reauth || read_only) return forbidden("read_only_connection");
  return std::nullopt;
}

// Three outcomes in one value: nothing for a missing or null field, the text for a string, and the
// one-character string \x01 for any other type. Callers compare with that marker and reply with a
// bad request. `contains` has to come first because indexing a const json with a missing key is
// undefined.
std::optional<std::string> opt_string_field(const json& body, const char* key) {
  if (!body.contains(key) || body[key].is_null()) return std::nullopt;
  if (!body[key].is_string()) return std::string("\x01");
  return body[key].get<std::string>();
}

}  // namespace

// Applies queued changes, moves the sync time and logs tasks that are completed but have no
// completion time. One transaction covers it all, so a failure part way does not leave a task
// stamped without its log row. An unknown connection is left without any change.
void TaskService::sync_connection(const std::string& connection_id) {
  const std::int64_t now = clock_.now_ms();
  store::Transaction tx(db_);
  Statement q(
      db_, "SELECT c.user_id, c.provider, c.last_synced_at FROM task_connections c WHERE id = ?");
  q.bind(1, connection_id);
  if (!q.step()) return;
  const std::string user = q.text(0);
  const std::string provider = q.text(1);
  // Sync times strictly increase for a connection even if the clock stands still or runs back:
  // with a last sync at 5000 and a clock at 4990, the stamp is 5001. A first sync takes the clock
  // as it is.
  const std::int64_t stamp = q.is_null(2) ? now : std::max(now, q.int64(2) + 1);
  const bool applied = apply_queued(connection_id);
  Statement(db_,
            "UPDATE task_connections SET last_synced_at = ?, first_sync_due_at = NULL WHERE id = ?")
      .bind(1, stamp)
      .bind(2, connection_id)
      .run();
  // TickTick reports no completion time: what was finished outside is logged as
  // noticed now, marked inferred.
  Statement done(db_,
                 "SELECT t.id, t.title, t.notes, l.title FROM tasks t JOIN task_lists l ON "
                 "l.id = t.list_id WHERE l.connection_id = ? AND t.status = 'completed' AND "
                 "t.completed_at IS NULL");
  done.bind(1, connection_id);
  // The rows are collected before any update, because setting completed_at takes a task out of the
  // set this query is reading. The columns are id, title, notes and list title; only notes may be
  // missing.
  std::vector<std::array<std::optional<std::string>, 4>> found;
  while (done.step()) {
    found.push_back({done.text(0), done.text(1), done.opt_text(2), done.text(3)});
  }
  for (const auto& f : found) {
    Statement(db_, "UPDATE tasks SET completed_at = ? WHERE id = ?")
        .bind(1, stamp)
        .bind(2, *f[0])
        .run();
    Statement(db_,
              "INSERT INTO completions (id, user_id, kind, title, at, source, list_name, notes, "
              "inferred, task_id) VALUES (?, ?, 'task', ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, crypto::new_id("cp_"))
        .bind(2, user)
        .bind(3, *f[1])
        .bind(4, stamp)
        .bind(5, provider)
        .bind(6, *f[3])
        .bind(7, f[2])
        .bind(8, provider == "ticktick")
        .bind(9, *f[0])
        .run();
  }
  tx.commit();
  if (applied) sink_.changed(user);
}

void TaskService::schedule_first_sync(const std::string& user, const std::string& connection_id) {
  // A negative delay counts as 0. The ids are captured by value because the callback runs after
  // this method has returned; it also uses `this`, so the service must still exist then.
  sink_.later(std::chrono::milliseconds(std::max<std::int64_t>(0, knobs.first_sync_delay_ms)),
              [this, user, connection_id] {
                // The state is read again when the timer fires: the connection may have gone, may
                // need a new sign-in, or may have been synced by a `snapshot` in the meantime, and
                // then nothing is left to do.
                Statement q(db_,
                            "SELECT 1 FROM task_connections WHERE id = ? AND last_synced_at IS "
                            "NULL AND needs_reauth = 0");
                q.bind(1, connection_id);
                if (!q.step()) return;
                sync_connection(connection_id);
                sink_.changed(user);
              });
}

// Brings the user's connections up to date, then writes habits, lists, recent activity and tasks
// as one JSON text. A connection that was never synced is synced on this read; one synced before
// is synced again only with `refresh`. Connections that need a new sign-in are not synced, but
// their stored rows are still sent.
Result<std::string> TaskService::snapshot(const std::string& user, bool refresh) {
  ensure_google_lists(user);
  const std::int64_t now = clock_.now_ms();
  {
    std::vector<std::string> due;
    Statement q(db_,
                "SELECT id, last_synced_at, first_sync_due_at FROM task_connections "
                "WHERE user_id = ? AND needs_reauth = 0");
    q.bind(1, user);
    while (q.step()) {
      // With a first sync due at 11,500, a snapshot at 11,000 leaves the connection alone even
      // with `refresh`, while one at 11,500 syncs it. That sync clears the due time, and the timer
      // then finds nothing to do.
      const bool pending = !q.is_null(2) && q.int64(2) > now;
      if (pending) continue;  // its first sync is still on the way
      if (refresh || q.is_null(1)) due.push_back(q.text(0));
    }
    for (const auto& id : due) sync_connection(id);
  }

  // The reply runs to megabytes for a big account: it is written straight into
  // its text, keys in the order nlohmann's sorted objects would print them.
  JsonText out(std::size_t{64} * 1024);
  auto text_or_null = [&out](const Statement& q, int col) -> JsonText& {
    return q.is_null(col) ? out.null() : out.string(q.text(col));
  };
  // A new key must go in at its sorted place, because the keys are written straight into the text
  // in the order of these calls.
  out.begin_object();

  out.key("habits").begin_array();
  {
    Statement q(db_,
                "SELECT h.id, h.connection_id, h.provider_habit_id, h.name, h.type, h.goal, "
                "h.unit, h.total_checkins, h.repeat_rule, h.target_start_date, h.ex_dates_json "
                "FROM habits h JOIN task_connections c ON c.id = h.connection_id WHERE "
                "c.user_id = ? ORDER BY c.provider, c.id, h.position, h.id");
    q.bind(1, user);
    while (q.step()) {
      // Stored JSON goes out in the printer's own form; an unreadable one as null.
      auto raw_json = [&](int col) -> JsonText& {
        if (q.is_null(col)) return out.null();
        // The false argument makes a parse error return a discarded value instead of throwing, and
        // the replace handler keeps the dump from throwing on bad UTF-8, so one unreadable value
        // does not fail the whole snapshot.
        auto v = json::parse(q.text(col), nullptr, false);
        if (v.is_discarded()) return out.null();
        return out.raw(v.dump(-1, ' ', false, json::error_handler_t::replace));
      };
      out.begin_object();
      out.key("connectionId").string(q.text(1));
      out.key("exDates");
      raw_json(10);
      out.key("goal");
      if (q.is_null(5)) {
        out.null();
      } else {
        out.real(q.real(5));
      }
      out.key("id").string(q.text(0));
      out.key("name").string(q.text(3));
      out.key("providerHabitId").string(q.text(2));
      out.key("repeatRule");
      text_or_null(q, 8);
      out.key("targetStartDate");
      raw_json(9);
      out.key("totalCheckIns").integer(q.int64(7));
      out.key("type").string(q.text(4));
      out.key("unit");
      text_or_null(q, 6);
      out.end_object();
    }
  }
  out.end_array();

  out.key("lastSyncedAt");
  {
    Statement q(db_, "SELECT MAX(last_synced_at) FROM task_connections WHERE user_id = ?");
    q.bind(1, user);
    if (q.step() && !q.is_null(0)) {
      out.integer(q.int64(0));
    } else {
      out.null();
    }
  }

  out.key("lists").begin_array();
  {
    Statement q(db_,
                "SELECT l.id, l.connection_id, l.title, l.hidden, l.provider_list_id FROM "
                "task_lists l JOIN task_connections c ON c.id = l.connection_id WHERE "
                "c.user_id = ? ORDER BY c.provider, c.id, l.position, l.id");
    q.bind(1, user);
    while (q.step()) {
      out.begin_object();
      out.key("connectionId").string(q.text(1));
      out.key("hidden").boolean(q.int64(3) != 0);
      out.key("id").string(q.text(0));
      out.key("providerListId").string(q.text(4));
      out.key("title").string(q.text(2));
      out.end_object();
    }
  }
  out.end_array();

  out.key("recentCheckins").begin_array();
  {
    Statement q(db_,
                "SELECT h.connection_id, h.provider_habit_id, k.at, k.value, k.skipped FROM "
                "checkins k JOIN habits h ON h.id = k.habit_id JOIN task_connections c ON "
                "c.id = h.connection_id WHERE c.user_id = ? AND k.at >= ? "
                "ORDER BY k.at DESC, k.rowid DESC");
    q.bind(1, user).bind(2, now - kRecentMs);
    while (q.step()) {
      out.begin_object();
      out.key("at").string(instant::format_ms(q.int64(2)));
      out.key("connectionId").string(q.text(0));
      // This is the provider's habit id, so it matches `providerHabitId` in the habits above, not
      // their `id`.
      out.key("habitId").string(q.text(1));
      if (q.int64(4) != 0) out.key("skipped").boolean(true);
      out.key("value").real(q.real(3));
      out.end_object();
    }
  }
  out.end_array();

  out.key("recentCompletions").begin_array();
  {
    // The LEFT JOIN keeps a completion whose task has been deleted; t.id is then NULL and `taskId`
    // is left out below. Habit completions are not listed here; check-ins appear in
    // recentCheckins.
    Statement q(db_,
                "SELECT cp.id, cp.kind, cp.title, cp.at, cp.source, cp.list_name, cp.notes, "
                "cp.inferred, t.id FROM completions cp LEFT JOIN tasks t ON t.id = cp.task_id "
                "WHERE cp.user_id = ? AND cp.kind = 'task' AND cp.at >= ? "
                "ORDER BY cp.at DESC, cp.rowid DESC");
    q.bind(1, user).bind(2, now - kRecentMs);
    while (q.step()) {
      out.begin_object();
      out.key("at").string(instant::format_ms(q.int64(3)));
      out.key("id").string(q.text(0));
      out.key("inferred").boolean(q.int64(7) != 0);
      out.key("kind").string(q.text(1));
      out.key("listName");
      text_or_null(q, 5);
      out.key("notes");
      text_or_null(q, 6);
      out.key("source").string(q.text(4));
      if (!q.is_null(8)) out.key("taskId").string(q.text(8));
      out.key("title").string(q.text(2));
      out.end_object();
    }
  }
  out.end_array();

  out.key("tasks").begin_array();
  {
    // Open tasks are sent whatever their age. Completed ones drop out once their completion is
    // more than 14 days old, and one without a completion time stays in until a sync stamps it.
    Statement q(db_,
                "SELECT t.id, t.list_id, l.connection_id, t.provider_task_id, "
                "t.parent_provider_task_id, t.title, t.notes, t.tags_json, t.priority, t.due, "
                "t.due_has_time, t.status, t.completed_at, t.sort_order, t.subtask_done, "
                "t.subtask_total FROM tasks t JOIN task_lists l ON l.id = t.list_id JOIN "
                "task_connections c ON c.id = l.connection_id WHERE c.user_id = ? AND "
                "(t.status <> 'completed' OR t.completed_at IS NULL OR t.completed_at >= ?) "
                "ORDER BY t.created_at, t.id");
    q.bind(1, user).bind(2, now - kRecentMs);
    while (q.step()) {
      out.begin_object();
      out.key("completedAt");
      if (q.is_null(12)) {
        out.null();
      } else {
        out.string(instant::format_ms(q.int64(12)));
      }
      out.key("connectionId").string(q.text(2));
      out.key("due");
      text_or_null(q, 9);
      out.key("dueHasTime").boolean(q.int64(10) != 0);
      out.key("id").string(q.text(0));
      out.key("listId").string(q.text(1));
      out.key("notes");
      text_or_null(q, 6);
      out.key("parentId");
      text_or_null(q, 4);
      out.key("priority").integer(q.int64(8));
      out.key("providerTaskId").string(q.text(3));
      out.key("sortOrder");
      text_or_null(q, 13);
      out.key("status").string(q.text(11));
      out.key("subtaskProgress");
      if (!q.is_null(14) && !q.is_null(15)) {
        out.begin_object();
        out.key("done").integer(q.int64(14));
        out.key("total").integer(q.int64(15));
        out.end_object();
      } else {
        out.null();
      }
      out.key("tags");
      // Tags go out as a string holding the stored text, unlike `exDates`, which is embedded as
      // JSON.
      text_or_null(q, 7);
      out.key("title").string(q.text(5));
      out.end_object();
    }
  }
  out.end_array();

  out.end_object();
  return out.take();
}

// Checks the request and puts the insert off to `land_task`, so success means accepted, not
// stored. Problems that can be seen now are returned to the caller; a refusal after the delay
// reaches the user as a message carrying `pendingId`.
Status TaskService::create(const std::string& user, const json& body) {
  if (!body.is_object()) return bad_request("The request body must be a JSON object.");
  auto list_id = opt_string_field(body, "listId");
  if (!list_id || *list_id == "\x01") return bad_request("listId must name a task list.");
  if (!body.contains("title") || !body["title"].is_string()) {
    return bad_request("title must be text.");
  }
  // Trimmed before the checks, so a title of spaces counts as empty and the limit is measured on
  // what gets stored.
  const std::string title = text::trim(body["title"].get<std::string>());
  if (title.empty()) return bad_request("The task needs a title.");
  if (!text::valid_text(title))
    return bad_request("The title contains characters that are not allowed.");
  if (text::utf8_length(title) > kMaxTitle) {
    return bad_request("The title is too long; keep it under 1024 characters.");
  }
  auto due = opt_string_field(body, "due");
  if (due && (*due == "\x01" || !valid_date(*due))) {
    return bad_request("due must be a date written YYYY-MM-DD.");
  }
  auto repeat = opt_string_field(body, "repeat");
  if (repeat && *repeat == "\x01") return bad_request("repeat must be a repeat rule.");
  auto pending = opt_string_field(body, "pendingId");
  if (pending && (*pending == "\x01" || pending->size() > 200)) {
    return bad_request("pendingId must be short text.");
  }
  auto tz = opt_string_field(body, "timeZone");
  if (tz && *tz == "\x01") return bad_request("timeZone must be text.");

  auto list = find_list(db_, user, *list_id);
  if (!list) return not_found();
  if (auto refusal = write_refusal(list->needs_reauth, list->read_only)) return *refusal;
  // A blank rule counts as no rule: a few spaces are accepted even for a list whose provider takes
  // no repeats, and are left out of the task below.
  if (repeat && !text::trim(*repeat).empty()) {
    if (list->provider != "ticktick") {
      return bad_request("Only TickTick tasks can repeat.");
    }
    if (auto why = rule_problem(*repeat)) return bad_request(*why);
  }
  if (knobs.create_mode == "sync-fail") return ApiError{502, "provider_refused"};

  json task{{"listId", list->id}, {"title", title}};
  if (due) task["due"] = *due;
  if (repeat && !text::trim(*repeat).empty()) task["repeat"] = text::trim(*repeat);
  const std::string pending_id = pending.value_or("");
  sink_.later(std::chrono::milliseconds(knobs.create_delay_ms),
              [this, user, task, pending_id] { land_task(user, task, pending_id); });
  return ok();
}

void TaskService::land_task(const std::string& user, const json& task, const std::string& pending) {
  auto list = find_list(db_, user, task["listId"].get<std::string>());
  // The list may have been removed or its grant lost during the delay, so the conditions `create`
  // tested are tested again. `!list` stands first because the later tests dereference it.
  const bool refuse = !list || list->fail_creates || list->needs_reauth || list->read_only ||
                      knobs.create_mode == "async-fail";
  if (refuse) {
    sink_.send(user, json{{"type", "task-create-failed"}, {"pendingId", pending}}.dump());
    return;
  }
  Statement(db_,
            "INSERT INTO tasks (id, list_id, provider_task_id, title, due, due_has_time, status, "
            "repeat_rule, created_at) VALUES (?, ?, ?, ?, ?, 0, 'needsAction', ?, ?)")
      .bind(1, crypto::new_id("tk_"))
      .bind(2, list->id)
      .bind(3, crypto::new_id("p"))
      .bind(4, task["title"].get<std::string>())
      .bind(5, task.contains("due") ? std::optional<std::string>(task["due"].get<std::string>())
                                    : std::nullopt)
      .bind(6, task.contains("repeat")
                   ? std::optional<std::string>(task["repeat"].get<std::string>())
                   : std::nullopt)
      .bind(7, clock_.now_ms())
      .run();
  sink_.changed(user);
}

// Completes or reopens a task and keeps the completion log in step, in one transaction. Completing
// writes the task, a log row and perhaps a follow-up task; reopening clears the time and removes
// the log rows. The early returns leave before anything is written.
Status TaskService::set_status(const std::string& user, std::string_view id, const json& body) {
  if (!body.is_object() || !body.contains("status") || !body["status"].is_string()) {
    return bad_request("status must be \"completed\" or \"needsAction\".");
  }
  const std::string status = body["status"].get<std::string>();
  if (status != "completed" && status != "needsAction") {
    return bad_request("status must be \"completed\" or \"needsAction\".");
  }
  store::Transaction tx(db_);
  Statement q(db_,
              "SELECT t.list_id, t.status, t.title, t.notes, t.due, t.due_has_time, "
              "t.repeat_rule, t.parent_provider_task_id, t.tags_json, t.priority, t.sort_order "
              "FROM tasks t JOIN task_lists l ON l.id = t.list_id JOIN task_connections c ON "
              "c.id = l.connection_id WHERE t.id = ? AND c.user_id = ?");
  q.bind(1, id).bind(2, user);
  if (!q.step()) return not_found();
  auto list = find_list(db_, user, q.text(0));
  if (!list) return not_found();
  if (auto refusal = write_refusal(list->needs_reauth, list->read_only)) return *refusal;
  const bool was_done = q.text(1) == "completed";
  const std::int64_t now = clock_.now_ms();
  if (status == "completed") {
    // Completing twice is a success without effect, which keeps a repeated request from adding a
    // second log row or a second follow-up.
    if (was_done) return ok();
    Statement(db_, "UPDATE tasks SET status = 'completed', completed_at = ? WHERE id = ?")
        .bind(1, now)
        .bind(2, id)
        .run();
    Statement(db_,
              "INSERT INTO completions (id, user_id, kind, title, at, source, list_name, notes, "
              "inferred, task_id) VALUES (?, ?, 'task', ?, ?, ?, ?, ?, 0, ?)")
        .bind(1, crypto::new_id("cp_"))
        .bind(2, user)
        .bind(3, q.text(2))
        .bind(4, now)
        .bind(5, list->provider)
        .bind(6, list->title)
        .bind(7, q.opt_text(3))
        .bind(8, id)
        .run();
    // A repeating TickTick task continues as a new open task on its next date.
    if (list->provider == "ticktick" && !q.is_null(6) && !q.is_null(4)) {
      const std::string due = q.text(4);
      if (auto next = next_due(q.text(6), due)) {
        std::string next_due_text = *next;
        // Puts back the time part, everything after the ten characters of the date: a due of
        // "2024-05-01T09:00" with a next date of 2024-05-08 becomes "2024-05-08T09:00".
        if (q.int64(5) != 0 && due.size() > 10) next_due_text += due.substr(10);
        Statement(db_,
                  "INSERT INTO tasks (id, list_id, provider_task_id, parent_provider_task_id, "
                  "title, notes, tags_json, priority, due, due_has_time, status, sort_order, "
                  "repeat_rule, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                  "'needsAction', ?, ?, ?)")
            .bind(1, crypto::new_id("tk_"))
            .bind(2, list->id)
            .bind(3, crypto::new_id("p"))
            .bind(4, q.opt_text(7))
            .bind(5, q.text(2))
            .bind(6, q.opt_text(3))
            .bind(7, q.opt_text(8))
            .bind(8, q.int64(9))
            .bind(9, next_due_text)
            .bind(10, q.int64(5))
            .bind(11, q.opt_text(10))
            .bind(12, q.text(6))
            .bind(13, now)
            .run();
        // The rule now lives on the next occurrence.
        Statement(db_, "UPDATE tasks SET repeat_rule = NULL WHERE id = ?").bind(1, id).run();
      }
    }
  } else {
    // Reopening does not remove a follow-up task made by the completion. The rule moved to that
    // task, so completing this one again adds no second follow-up.
    Statement(db_, "UPDATE tasks SET status = 'needsAction', completed_at = NULL WHERE id = ?")
        .bind(1, id)
        .run();
    Statement(db_, "DELETE FROM completions WHERE task_id = ? AND user_id = ?")
        .bind(1, id)
        .bind(2, user)
        .run();
  }
  tx.commit();
  return ok();
}

Status TaskService::set_list_hidden(const std::string& user, std::string_view id,
                                    const json& body) {
  if (!body.is_object() || !body.contains("hidden") || !body["hidden"].is_boolean()) {
    return bad_request("hidden must be true or false.");
  }
  // Hiding changes only the local row, so there is no `write_refusal`: a list on an expired or
  // read-only connection can be hidden too.
  if (!find_list(db_, user, id)) return not_found();
  Statement(db_, "UPDATE task_lists SET hidden = ? WHERE id = ?")
      .bind(1, body["hidden"].get<bool>())
      .bind(2, id)
      .run();
  return ok();
}

// Records a habit as done, not done or skipped for one day. `skipped: true` wins over `done`,
// which may then be absent; in the other cases `done` is required.
Status TaskService::checkin(const std::string& user, std::string_view id, const json& body) {
  if (!body.is_object()) return bad_request("The request body must be a JSON object.");
  if (!body.contains("stamp") || !body["stamp"].is_number_integer()) {
    return bad_request("stamp must be the day as a number YYYYMMDD.");
  }
  const std::int64_t stamp = body["stamp"].get<std::int64_t>();
  const std::string stamp_text = std::to_string(stamp);
  // 20240105 is cut into 2024, 01 and 05 and checked as "2024-01-05". The length test comes first,
  // so the cuts stay inside the text.
  if (stamp_text.size() != 8 ||
      !valid_date(stamp_text.substr(0, 4) + "-" + stamp_text.substr(4, 2) + "-" +
                  stamp_text.substr(6, 2))) {
    return bad_request("stamp must be the day as a number YYYYMMDD.");
  }
  const bool skip = body.contains("skipped") && body["skipped"] == true;
  if (body.contains("skipped") && !body["skipped"].is_boolean()) {
    return bad_request("skipped must be true or false.");
  }
  if (!skip && (!body.contains("done") || !body["done"].is_boolean())) {
    return bad_request("Send done (true or false) or skipped: true.");
  }
  const bool done = !skip && body["done"].get<bool>();

  store::Transaction tx(db_);
  Statement h(db_,
              "SELECT h.name, c.provider, c.needs_reauth, c.needs_write_scope FROM habits h "
              "JOIN task_connections c ON c.id = h.connection_id WHERE h.id = ? AND c.user_id = ?");
  h.bind(1, id).bind(2, user);
  if (!h.step()) return not_found();
  if (auto refusal = write_refusal(h.int64(2) != 0, h.int64(3) != 0)) return *refusal;
  record_checkin(user, id, stamp, done, skip, h.text(0), h.text(1));
  tx.commit();
  return ok();
}

// Replaces whatever the day holds, so sending the same check-in twice leaves one row and an
// unchanged total. It opens no transaction itself; `checkin` calls it inside its own.
void TaskService::record_checkin(const std::string& user, std::string_view id, std::int64_t stamp,
                                 bool done, bool skip, const std::string& name,
                                 const std::string& provider) {
  // Did a counted (not skipped) check-in exist for that day?
  bool had_done = false;
  {
    Statement q(db_, "SELECT 1 FROM checkins WHERE habit_id = ? AND stamp = ? AND skipped = 0");
    q.bind(1, id).bind(2, stamp);
    had_done = q.step();
  }
  {
    Statement gone(db_, "SELECT id FROM checkins WHERE habit_id = ? AND stamp = ?");
    gone.bind(1, id).bind(2, stamp);
    std::vector<std::string> ids;
    while (gone.step()) ids.push_back(gone.text(0));
    // The log rows are found by check-in id, and those ids are gone once the check-ins are
    // deleted, so this order matters.
    for (const auto& c : ids) {
      Statement(db_, "DELETE FROM completions WHERE checkin_id = ?").bind(1, c).run();
    }
    Statement(db_, "DELETE FROM checkins WHERE habit_id = ? AND stamp = ?")
        .bind(1, id)
        .bind(2, stamp)
        .run();
  }
  // A first done gives +1, done again 0, and a done day turned into skipped or not done gives -1.
  // A skipped day turned into not done gives 0.
  const std::int64_t delta = (done ? 1 : 0) - (had_done ? 1 : 0);
  // SQLite's MAX with two arguments picks the larger value, while PostgreSQL has GREATEST for that
  // and uses MAX as an aggregate only. Either way the total stops at 0.
  Statement(db_, db_.is_postgres()
                     ? "UPDATE habits SET total_checkins = GREATEST(0, total_checkins + ?) "
                       "WHERE id = ?"
                     : "UPDATE habits SET total_checkins = MAX(0, total_checkins + ?) WHERE id = ?")
      .bind(1, delta)
      .bind(2, id)
      .run();
  // Not done leaves no row at all, so it works as an undo. A skipped day gets a row with value 0
  // and no log entry.
  if (done || skip) {
    const std::string checkin_id = crypto::new_id("ci_");
    Statement(db_,
              "INSERT INTO checkins (id, habit_id, stamp, at, value, skipped) "
              "VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, checkin_id)
        .bind(2, id)
        .bind(3, stamp)
        .bind(4, clock_.now_ms())
        .bind(5, done ? 1.0 : 0.0)
        .bind(6, skip)
        .run();
    if (done) {
      // The logged time is that of the request, not the day in `stamp`, so a check-in for last
      // week is logged as of now.
      Statement(db_,
                "INSERT INTO completions (id, user_id, kind, title, at, source, inferred, "
                "checkin_id) VALUES (?, ?, 'habit', ?, ?, ?, 0, ?)")
          .bind(1, crypto::new_id("cp_"))
          .bind(2, user)
          .bind(3, name)
          .bind(4, clock_.now_ms())
          .bind(5, provider)
          .bind(6, checkin_id)
          .run();
    }
  }
}

// `from_ms` is included and `to_ms` is not, so neighbouring ranges share no row and miss none.
// Tasks and habits are both returned, oldest first, and no match gives an empty array.
json TaskService::completions_between(const std::string& user, std::int64_t from_ms,
                                      std::int64_t to_ms) {
  json out = json::array();
  Statement q(db_,
              "SELECT id, kind, title, at, source, list_name, notes, inferred FROM completions "
              "WHERE user_id = ? AND at >= ? AND at < ? ORDER BY at, rowid");
  q.bind(1, user).bind(2, from_ms).bind(3, to_ms);
  while (q.step()) {
    out.push_back({{"id", q.text(0)},
                   {"kind", q.text(1)},
                   {"title", q.text(2)},
                   {"at", instant::format_ms(q.int64(3))},
                   {"source", q.text(4)},
                   {"listName", nullable_text(q, 5)},
                   {"notes", nullable_text(q, 6)},
                   {"inferred", q.int64(7) != 0}});
  }
  return out;
}

// Gives each google-tasks connection without a list a default one. `snapshot` calls this every
// time; once a connection has a list, the query no longer finds it.
void TaskService::ensure_google_lists(const std::string& user) {
  Statement q(db_,
              "SELECT c.id FROM task_connections c WHERE c.user_id = ? AND c.provider = "
              "'google-tasks' AND NOT EXISTS (SELECT 1 FROM task_lists l WHERE "
              "l.connection_id = c.id)");
  q.bind(1, user);
  std::vector<std::string> bare;
  while (q.step()) bare.push_back(q.text(0));
  for (const auto& c : bare) {
    Statement(db_,
              "INSERT INTO task_lists (id, connection_id, provider_list_id, title, position) "
              "VALUES (?, ?, '@default', 'My Tasks', 0)")
        .bind(1, crypto::new_id("tl_"))
        .bind(2, c)
        .run();
  }
}

// Creates the user's TickTick connection, or renews the one that exists. Renewing only clears the
// sign-in flag and sets the access level; lists, tasks and sync times stay. Returns the connection
// id either way.
std::string TaskService::connect_ticktick(const std::string& user, bool read_only) {
  store::Transaction tx(db_);
  Statement q(db_, "SELECT id FROM task_connections WHERE user_id = ? AND provider = 'ticktick'");
  q.bind(1, user);
  if (q.step()) {
    const std::string id = q.text(0);
    Statement(db_,
              "UPDATE task_connections SET needs_reauth = 0, needs_write_scope = ? WHERE id = ?")
        .bind(1, read_only)
        .bind(2, id)
        .run();
    tx.commit();
    return id;
  }
  const std::string id = crypto::new_id("con_");
  // The due time uses the same delay as `schedule_first_sync`, so `snapshot` holds back until
  // about when the timer fires.
  Statement(db_,
            "INSERT INTO task_connections (id, user_id, provider, display_name, needs_reauth, "
            "needs_write_scope, first_sync_due_at) VALUES (?, ?, 'ticktick', 'TickTick', 0, ?, ?)")
      .bind(1, id)
      .bind(2, user)
      .bind(3, read_only)
      .bind(4, clock_.now_ms() + std::max<std::int64_t>(0, knobs.first_sync_delay_ms))
      .run();
  int pos = 0;
  // The first pair names its type because the loop deduces the element type from it; the bare
  // braces after it could not supply one. `pos` puts Inbox at 0 and Personal at 1.
  for (const auto& [provider_id, title] :
       {std::pair<const char*, const char*>{"inbox", "Inbox"}, {"personal", "Personal"}}) {
    Statement(db_,
              "INSERT INTO task_lists (id, connection_id, provider_list_id, title, position) "
              "VALUES (?, ?, ?, ?, ?)")
        .bind(1, crypto::new_id("tl_"))
        .bind(2, id)
        .bind(3, provider_id)
        .bind(4, title)
        .bind(5, pos++)
        .run();
  }
  Statement(db_,
            "INSERT INTO habits (id, connection_id, provider_habit_id, name, type, "
            "total_checkins, repeat_rule, position) VALUES (?, ?, ?, 'Stretch', 'Boolean', 0, "
            "'RRULE:FREQ=DAILY;INTERVAL=1', 0)")
      .bind(1, crypto::new_id("hb_"))
      .bind(2, id)
      .bind(3, crypto::new_id("h"))
      .run();
  tx.commit();
  // Scheduled after the commit, so the callback can find the connection even with a delay of 0.
  schedule_first_sync(user, id);
  return id;
}

}  // namespace ferrowin::cloud::tasks
