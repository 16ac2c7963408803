// The demo account's tasks and habits: every kind of row the rail can show.
#include <date/date.h>

#include "core/crypto.hpp"
#include "core/instant.hpp"
#include "tasks/task_service.hpp"

namespace ferrowin::cloud::tasks {
namespace {

using store::Statement;

// The defaults let each entry name only what it needs. Null pointers and an absent due_days are
// stored as NULL, except that a missing key gets a generated provider id.
struct SeedTask {
  const char* title = "";
  std::optional<int> due_days = std::nullopt;  // from today; none: no due date
  const char* time = nullptr;                  // "HH:MM" in UTC for a timed due
  int priority = 0;
  const char* tags = nullptr;
  const char* sort = nullptr;
  const char* notes = nullptr;
  const char* key = nullptr;     // provider id, for sub-tasks to name
  const char* parent = nullptr;  // provider id of the parent
  const char* repeat = nullptr;
};

// Returns the new row's id for list() to refer to. read_only is stored as needs_write_scope,
// synced is in epoch milliseconds, and an absent account becomes NULL.
std::string connection(store::Database& db, const std::string& user, const char* provider,
                       const std::optional<std::string>& account, const char* name, bool read_only,
                       std::int64_t synced) {
  const std::string id = crypto::new_id("con_");
  Statement(db,
            "INSERT INTO task_connections (id, user_id, provider, account_id, display_name, "
            "needs_reauth, needs_write_scope, last_synced_at) VALUES (?, ?, ?, ?, ?, 0, ?, ?)")
      .bind(1, id)
      .bind(2, user)
      .bind(3, provider)
      .bind(4, account)
      .bind(5, name)
      .bind(6, read_only)
      .bind(7, synced)
      .run();
  return id;
}

// provider_id need not be unique across connections: "@default" is used under both Google ones.
// The returned row id is what tells lists apart.
std::string list(store::Database& db, const std::string& connection_id, const char* provider_id,
                 const char* title, int position) {
  const std::string id = crypto::new_id("tl_");
  Statement(db,
            "INSERT INTO task_lists (id, connection_id, provider_list_id, title, position) "
            "VALUES (?, ?, ?, ?, ?)")
      .bind(1, id)
      .bind(2, connection_id)
      .bind(3, provider_id)
      .bind(4, title)
      .bind(5, position)
      .run();
  return id;
}

}  // namespace

// Writes the whole demo set in one transaction, parents before the rows that refer to them, so a
// failure leaves none of it. It neither looks for nor removes rows from an earlier call.
void TaskService::seed_demo(const std::string& user, const std::string& account1,
                            const std::string& account2) {
  const std::int64_t now = clock_.now_ms();
  // Day offsets count from the start of the current UTC day, while completion and sync times count
  // back from now in milliseconds.
  const auto today = date::floor<date::days>(clock_.now());
  // With today 2024-03-01, an offset of -1 gives "2024-02-29".
  auto day_text = [&](int offset) { return date::format("%F", today + date::days(offset)); };
  store::Transaction tx(db_);
  const std::string g1 = connection(db_, user, "google-tasks", account1, "alex.morgan@example.com",
                                    false, now - 5 * 60 * 1000);
  // The only connection seeded as lacking write scope.
  const std::string g2 = connection(db_, user, "google-tasks", account2, "alex@workmail.example",
                                    true, now - 5 * 60 * 1000);
  // This provider's connection has no account row behind it, so account_id stays NULL.
  const std::string tt =
      connection(db_, user, "ticktick", std::nullopt, "TickTick", false, now - 5 * 60 * 1000);
  const std::string my_tasks = list(db_, g1, "@default", "My Tasks", 0);
  const std::string errands = list(db_, g1, "errands", "Errands", 1);
  const std::string work = list(db_, g2, "@default", "Work tasks", 0);
  const std::string inbox = list(db_, tt, "inbox", "Inbox", 0);
  const std::string home = list(db_, tt, "home", "Home", 1);
  const std::string archive = list(db_, tt, "someday", "Someday", 2);
  // list() does not set hidden, so the flag is added afterwards.
  Statement(db_, "UPDATE task_lists SET hidden = 1 WHERE id = ?").bind(1, archive).run();

  // Inserts one open task and returns its row id. Sub-tasks point at their parent by provider id,
  // so parent must equal the key of a task in the same list.
  auto add = [&](const std::string& list_id, const SeedTask& t) {
    std::optional<std::string> due;
    // An offset of 0 on 2024-03-01 gives "2024-03-01", or "2024-03-01T10:00:00Z" with time
    // "10:00". Without due_days the time is not stored, yet due_has_time is still set from it, so
    // give time only together with due_days.
    if (t.due_days) {
      due = day_text(*t.due_days);
      if (t.time) *due += std::string("T") + t.time + ":00Z";
    }
    const std::string id = crypto::new_id("tk_");
    // A task without a key gets a random provider id, as no other entry needs to name it. Tags,
    // sort and repeat are stored as given, without being parsed.
    Statement(db_,
              "INSERT INTO tasks (id, list_id, provider_task_id, parent_provider_task_id, title, "
              "notes, tags_json, priority, due, due_has_time, status, sort_order, repeat_rule, "
              "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'needsAction', ?, ?, ?)")
        .bind(1, id)
        .bind(2, list_id)
        .bind(3, t.key ? std::string(t.key) : crypto::new_id("p"))
        .bind(4, t.parent ? std::optional<std::string>(t.parent) : std::nullopt)
        .bind(5, t.title)
        .bind(6, t.notes ? std::optional<std::string>(t.notes) : std::nullopt)
        .bind(7, t.tags ? std::optional<std::string>(t.tags) : std::nullopt)
        .bind(8, t.priority)
        .bind(9, due)
        .bind(10, t.time != nullptr)
        .bind(11, t.sort ? std::optional<std::string>(t.sort) : std::nullopt)
        .bind(12, t.repeat ? std::optional<std::string>(t.repeat) : std::nullopt)
        .bind(13, now)
        .run();
    return id;
  };

  // Negative offsets make overdue tasks, 0 is due today and positive ones are upcoming.
  add(my_tasks, {.title = "Renew passport", .due_days = -14, .priority = 5});
  add(my_tasks, {.title = "Return library books", .due_days = -13});
  add(my_tasks, {.title = "Call the dentist", .due_days = -1, .time = "16:30", .priority = 3});
  add(my_tasks, {.title = "Book train tickets", .due_days = 0, .notes = "Window seat if possible"});
  add(errands, {.title = "Pick up dry cleaning", .due_days = 2});
  add(errands, {.title = "Buy a birthday card", .due_days = 9});
  add(work, {.title = "Review the Q3 budget", .due_days = 0, .time = "10:00", .priority = 5});
  add(work, {.title = "Send the offsite agenda", .due_days = 3});

  // The sort values are text: compared as strings "10" comes before "9", compared as numbers after
  // it. The key is what the next two entries name as their parent.
  add(inbox, {.title = "Plan the weekend hike",
              .due_days = 0,
              .priority = 3,
              .tags = R"(["outdoors","weekend"])",
              .sort = "10",
              .key = "tt-hike"});
  add(inbox, {.title = "Pack the first-aid kit",
              .due_days = 0,
              .sort = "1",
              .key = "tt-kit",
              .parent = "tt-hike"});
  // Due four days after its parent, so a view of today's tasks has the parent without this child.
  add(inbox, {.title = "Check the trail map", .due_days = 4, .key = "tt-map", .parent = "tt-hike"});
  add(inbox, {.title = "Water the plants",
              .due_days = 0,
              .priority = 1,
              .sort = "9",
              .repeat = "RRULE:FREQ=DAILY"});
  // No due_days, so due is NULL; the next two entries are undated as well, one with a sort value
  // and one without.
  add(inbox, {.title = "Read a chapter", .priority = 1, .tags = R"(["reading"])"});
  add(inbox, {.title = "Sort old photos", .sort = "2"});
  add(inbox, {.title = "Learn a new recipe"});
  // These tags are not JSON, so a reader of tags_json has to cope with text that does not parse.
  add(home, {.title = "Fix the leaky tap", .due_days = -3, .priority = 5, .tags = "not json"});
  add(home, {.title = "Yoga class", .due_days = 1, .time = "18:00", .repeat = "RRULE:FREQ=WEEKLY"});
  // Sits in the hidden list, so it shows whether readers honour that flag.
  add(archive, {.title = "Learn the ukulele"});

  // What was finished today and earlier, one of them only noticed at a sync.
  const std::string done_id = add(my_tasks, {.title = "Pay the electricity bill", .due_days = -1});
  // add() writes every task as 'needsAction', so completion is a second step. The time, 7,200,000
  // ms or two hours ago, matches the completion row below.
  Statement(db_, "UPDATE tasks SET status = 'completed', completed_at = ? WHERE id = ?")
      .bind(1, now - 2 * 3600 * 1000)
      .bind(2, done_id)
      .run();
  // Title, source and list name are copied as text, so a history row can stand without a task;
  // task_id is given only where a seeded task exists.
  auto completion = [&](const char* title, std::int64_t at, const char* source,
                        const char* list_name, bool inferred,
                        const std::optional<std::string>& task_id) {
    Statement(db_,
              "INSERT INTO completions (id, user_id, kind, title, at, source, list_name, inferred, "
              "task_id) VALUES (?, ?, 'task', ?, ?, ?, ?, ?, ?)")
        .bind(1, crypto::new_id("cp_"))
        .bind(2, user)
        .bind(3, title)
        .bind(4, at)
        .bind(5, source)
        .bind(6, list_name)
        .bind(7, inferred)
        .bind(8, task_id)
        .run();
  };
  completion("Pay the electricity bill", now - 2 * 3600 * 1000, "google-tasks", "My Tasks", false,
             done_id);
  // The one inferred row. At 26 hours back it falls before today's start whatever the time of day.
  completion("Clean the fridge", now - 26 * 3600 * 1000, "ticktick", "Home", true, std::nullopt);
  completion("Order printer ink", now - 3 * 24 * 3600 * 1000, "google-tasks", "Errands", false,
             std::nullopt);

  // Holds bare pointers, so the strings built below must stay alive until the insert loop ends.
  struct SeedHabit {
    const char* name;
    const char* type;
    std::optional<double> goal;
    const char* unit;
    int total;
    const char* rule;
    const char* start;  // raw JSON
    const char* ex_dates;
  };
  // Start dates come in three JSON shapes. With today 2024-03-31 they are "2024-03-01" in quotes,
  // 20240322 as a bare number, and "20240322" in quotes.
  const std::string start_text = "\"" + day_text(-30) + "\"";
  const std::string start_digits = date::format("%Y%m%d", today - date::days(9));
  const std::string start_digits_text = "\"" + start_digits + "\"";
  const std::string yesterday_digits = date::format("%Y%m%d", today - date::days(1));
  // Mixes a number and a string in one array: on 2024-03-31 it is [20240330,"2024-03-11"]. A
  // reader of ex_dates_json must accept both forms.
  const std::string ex = "[" + yesterday_digits + ",\"" + day_text(-20) + "\"]";
  // Array order becomes the stored position. Rules appear with and without the "RRULE:" prefix,
  // and two habits have no start date. The every-third-day habit began nine days ago, so counting
  // 0, 3, 6, 9 makes it due today.
  const SeedHabit habits[] = {
      {"Stretch", "Boolean", std::nullopt, nullptr, 4, "RRULE:FREQ=DAILY", start_text.c_str(),
       ex.c_str()},
      {"Run", "Boolean", std::nullopt, nullptr, 12, "FREQ=WEEKLY;BYDAY=MO,WE,FR,SA,SU;INTERVAL=2",
       start_text.c_str(), nullptr},
      {"Water the herbs", "Boolean", std::nullopt, nullptr, 7, "FREQ=DAILY;INTERVAL=3",
       start_digits_text.c_str(), nullptr},
      {"Meditate", "Boolean", std::nullopt, nullptr, 3, "FREQ=DAILY;COUNT=10", nullptr, nullptr},
      {"Review goals", "Boolean", std::nullopt, nullptr, 1, "FREQ=YEARLY", nullptr, nullptr},
      {"Drink water", "Real", 8.0, "glasses", 40, "FREQ=DAILY", start_digits.c_str(), nullptr},
  };
  int pos = 0;
  std::string stretch_id;
  for (const auto& h : habits) {
    const std::string id = crypto::new_id("hb_");
    if (pos == 0) stretch_id = id;
    // The last bind stores pos and then advances it, giving positions 0 to 5. total_checkins is
    // just a stored number here; no matching check-in rows are made for it.
    Statement(db_,
              "INSERT INTO habits (id, connection_id, provider_habit_id, name, type, goal, unit, "
              "total_checkins, repeat_rule, target_start_date, ex_dates_json, position) VALUES "
              "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, tt)
        .bind(3, crypto::new_id("h"))
        .bind(4, h.name)
        .bind(5, h.type)
        .bind(6, h.goal)
        .bind(7, h.unit ? std::optional<std::string>(h.unit) : std::nullopt)
        .bind(8, h.total)
        .bind(9, h.rule)
        .bind(10, h.start ? std::optional<std::string>(h.start) : std::nullopt)
        .bind(11, h.ex_dates ? std::optional<std::string>(h.ex_dates) : std::nullopt)
        .bind(12, pos++)
        .run();
    // Compared as a string, since comparing the pointers would test addresses. Renaming the habit
    // in the table without changing this text would drop its check-in. The stamp is the day as a
    // number, such as 20240331, and the value 5 leaves the goal of 8 partly met.
    if (std::string(h.name) == "Drink water") {
      Statement(db_,
                "INSERT INTO checkins (id, habit_id, stamp, at, value, skipped) "
                "VALUES (?, ?, ?, ?, 5, 0)")
          .bind(1, crypto::new_id("ci_"))
          .bind(2, id)
          .bind(3, static_cast<std::int64_t>(std::stoll(date::format("%Y%m%d", today))))
          .bind(4, now - 60 * 1000)
          .run();
    }
  }
  // Must follow the last insert: leaving the function without it rolls everything back.
  tx.commit();
}

}  // namespace ferrowin::cloud::tasks
