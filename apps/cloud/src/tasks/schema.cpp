/*
 * Returns the SQL that creates the tables and indexes for tasks and habits as one script. Deletes
 * cascade from a connection to its lists and habits, and from those to tasks and check-ins. The
 * script refers to `users` and `task_connections` without creating them, so they belong in the
 * database first.
 */
#include "tasks/schema.hpp"

namespace ferrowin::cloud::tasks {

std::string schema_v1() {
  // In completions, task_id and checkin_id carry no foreign key, so a log row outlives its task,
  // and code that takes back a completion deletes the row itself. Checkins has no unique key on
  // (habit_id, stamp); one row per day is kept by deleting before inserting. A completed task with
  // a null completed_at is one not yet logged.
  return R"sql(
CREATE TABLE task_lists (
  id TEXT PRIMARY KEY,
  connection_id TEXT NOT NULL REFERENCES task_connections(id) ON DELETE CASCADE,
  provider_list_id TEXT NOT NULL,
  title TEXT NOT NULL,
  hidden INTEGER NOT NULL DEFAULT 0,
  position INTEGER NOT NULL DEFAULT 0,
  fail_creates INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX task_lists_connection ON task_lists(connection_id);
CREATE TABLE tasks (
  id TEXT PRIMARY KEY,
  list_id TEXT NOT NULL REFERENCES task_lists(id) ON DELETE CASCADE,
  provider_task_id TEXT NOT NULL,
  parent_provider_task_id TEXT,
  title TEXT NOT NULL DEFAULT '',
  notes TEXT,
  tags_json TEXT,
  priority INTEGER NOT NULL DEFAULT 0,
  due TEXT,
  due_has_time INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'needsAction',
  completed_at INTEGER,
  sort_order TEXT,
  repeat_rule TEXT,
  subtask_done INTEGER,
  subtask_total INTEGER,
  created_at INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX tasks_list ON tasks(list_id);
CREATE TABLE completions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  at INTEGER NOT NULL,
  source TEXT NOT NULL,
  list_name TEXT,
  notes TEXT,
  inferred INTEGER NOT NULL DEFAULT 0,
  task_id TEXT,
  checkin_id TEXT
);
CREATE INDEX completions_user_at ON completions(user_id, at);
CREATE INDEX completions_task ON completions(task_id);
CREATE TABLE habits (
  id TEXT PRIMARY KEY,
  connection_id TEXT NOT NULL REFERENCES task_connections(id) ON DELETE CASCADE,
  provider_habit_id TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  type TEXT NOT NULL DEFAULT 'Boolean',
  goal REAL,
  unit TEXT,
  total_checkins INTEGER NOT NULL DEFAULT 0,
  repeat_rule TEXT,
  target_start_date TEXT,
  ex_dates_json TEXT,
  position INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX habits_connection ON habits(connection_id);
CREATE TABLE checkins (
  id TEXT PRIMARY KEY,
  habit_id TEXT NOT NULL REFERENCES habits(id) ON DELETE CASCADE,
  stamp INTEGER NOT NULL,
  at INTEGER NOT NULL,
  value REAL NOT NULL DEFAULT 0,
  skipped INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX checkins_habit ON checkins(habit_id, stamp);
)sql";
}

}  // namespace ferrowin::cloud::tasks
