/*
 * Keeps the rows for users, accounts, calendars, task connections and contacts, and shapes them as
 * JSON for the client. The patch and disconnect functions that change a user's data open a
 * transaction, confirm that the row belongs to the user, write, and commit last; an early return
 * leaves before the commit. The plain helpers open none, so a caller can group several into one
 * unit. Adding, moving, patching and disconnecting accounts all touch one shared flag, the primary
 * account, and clear or hand it on as they go. What patch_calendar writes, profile reads back laid
 * over the provider's values.
 */
#include "accounts/accounts.hpp"

#include <algorithm>
#include <array>
#include <tuple>

#include "accounts/calendar_colors.hpp"
#include "core/crypto.hpp"
#include "core/text.hpp"
#if FERROWIN_WITH_EVENTS
#include "events/reminders.hpp"
#endif

namespace ferrowin::cloud::accounts {
namespace {

using nlohmann::json;
using store::Statement;

// Starting colours for calendars added without one. None of them is in kCalendarColors, the table
// patch_calendar checks a user's choice against, so the two lists serve different steps.
constexpr std::array<const char*, 8> kPalette = {"#4f7cff", "#2fa36b", "#e0803a", "#a05ad8",
                                                 "#d8485f", "#1a9fb0", "#c9a227", "#6b7a8f"};

// Hashes the seed and takes the remainder by the palette size, so the index stays in range and
// equal seeds give equal colours within a run. A hash of 19 gives 19 % 8 = 3, which is "#a05ad8".
const char* palette_color(std::string_view seed) {
  std::size_t h = std::hash<std::string_view>{}(seed);
  return kPalette[h % kPalette.size()];
}

// Keeps "never happened" apart from time zero: SQL NULL becomes JSON null. Both branches are
// wrapped in json because the two arms of ?: need a common type.
json nullable_ms(const Statement& q, int col) {
  return q.is_null(col) ? json(nullptr) : json(q.int64(col));
}

}  // namespace

bool table_exists(store::Database& db, std::string_view name) { return db.has_table(name); }

// The row gets just an id and a creation time; e-mail and display name belong to accounts. The
// returned id is what add_account takes as its user_id.
std::string create_user(store::Database& db, std::int64_t now_ms) {
  std::string id = crypto::new_id("usr_");
  Statement(db, "INSERT INTO users (id, created_at) VALUES (?, ?)")
      .bind(1, id)
      .bind(2, now_ms)
      .run();
  return id;
}

std::string add_calendar(store::Database& db, std::string_view account_id,
                         const CalendarSpec& spec) {
  std::string id = crypto::new_id("cal_");
  Statement(db,
            "INSERT INTO calendars (id, account_id, summary, color, access_role, is_primary, "
            "hidden, informational) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(1, id)
      .bind(2, account_id)
      .bind(3, spec.summary)
      .bind(4, spec.color.empty() ? std::string(palette_color(spec.summary)) : spec.color)
      .bind(5, spec.access_role)
      .bind(6, spec.is_primary)
      .bind(7, spec.hidden)
      .bind(8, spec.informational)
      .run();
  return id;
}

// Inserts the account, then its primary calendar through add_calendar, and returns the account id.
// The order matters because the calendar row carries the new account's id. A new account starts
// with needs_reauth 0 and a NULL last_synced_at, which profile reports as null until mark_synced
// stamps it.
std::string add_account(store::Database& db, std::string_view user_id, std::string_view email,
                        std::string_view display_name, bool primary, std::string_view grants,
                        std::int64_t now_ms) {
  std::string id = crypto::new_id("acc_");
  const std::string folded = text::ascii_lower(email);
  // The old primary is cleared before the insert. Clearing it afterwards, with the same WHERE,
  // would take the flag off the new account too.
  if (primary) {
    Statement(db, "UPDATE accounts SET is_primary = 0 WHERE user_id = ?").bind(1, user_id).run();
  }
  Statement(db,
            "INSERT INTO accounts (id, user_id, email, display_name, is_primary, needs_reauth, "
            "last_synced_at, grants, added_at) VALUES (?, ?, ?, ?, ?, 0, NULL, ?, ?)")
      .bind(1, id)
      .bind(2, user_id)
      .bind(3, folded)
      .bind(4, display_name)
      .bind(5, primary)
      .bind(6, grants)
      .bind(7, now_ms)
      .run();
  add_calendar(db, id,
               {.summary = folded, .access_role = "owner", .is_primary = true, .color = ""});
  return id;
}

// Looks across all users, so the result's user_id tells the caller whose account it is. An unknown
// address gives nullopt.
std::optional<AccountRow> account_by_email(store::Database& db, std::string_view email) {
  Statement q(db, "SELECT id, user_id, email, is_primary FROM accounts WHERE email = ?");
  q.bind(1, text::ascii_lower(email));
  if (!q.step()) return std::nullopt;
  return AccountRow{q.text(0), q.text(1), q.text(2), q.int64(3) != 0};
}

// Doesn't check ownership: callers acting for a user must compare user_id themselves, as
// patch_account and disconnect_account do.
std::optional<AccountRow> account_by_id(store::Database& db, std::string_view id) {
  Statement q(db, "SELECT id, user_id, email, is_primary FROM accounts WHERE id = ?");
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return AccountRow{q.text(0), q.text(1), q.text(2), q.int64(3) != 0};
}

// COUNT(*) yields one row even when nothing matches, so the result of step needs no check and a
// user without accounts gets 0.
int account_count(store::Database& db, std::string_view user_id) {
  Statement q(db, "SELECT COUNT(*) FROM accounts WHERE user_id = ?");
  q.bind(1, user_id);
  q.step();
  return static_cast<int>(q.int64(0));
}

// Inserts or updates in one statement, keyed by e-mail. In the conflict branch, excluded is the
// row that was about to be inserted: an empty incoming name keeps the stored one, and a non-empty
// name replaces it.
void remember_identity(store::Database& db, std::string_view email, std::string_view name) {
  Statement(db,
            "INSERT INTO identities (email, display_name) VALUES (?, ?) "
            "ON CONFLICT(email) DO UPDATE SET display_name = CASE WHEN excluded.display_name = '' "
            "THEN identities.display_name ELSE excluded.display_name END")
      .bind(1, email)
      .bind(2, name)
      .run();
}

std::vector<std::pair<std::string, std::string>> identities(store::Database& db) {
  std::vector<std::pair<std::string, std::string>> out;
  Statement q(db, "SELECT email, display_name FROM identities ORDER BY email");
  while (q.step()) out.emplace_back(q.text(0), q.text(1));
  return out;
}

// Clears the reauth flag, then handles the task connection when asked. Without tasks, an existing
// connection is left as it was. Running it twice updates the same connection, since the row is
// looked up by provider and account before one is inserted.
void reconnect_account(store::Database& db, std::string_view account_id, std::string_view grants,
                       bool tasks, bool tasks_read_only) {
  Statement(db, "UPDATE accounts SET needs_reauth = 0, grants = ? WHERE id = ?")
      .bind(1, grants)
      .bind(2, account_id)
      .run();
  if (!tasks) return;
  auto account = account_by_id(db, account_id);
  // The UPDATE above matches no row for an unknown id and raises no complaint, so this is where
  // such an id stops. The account is also needed for the user_id and e-mail of a new connection.
  if (!account) return;
  Statement q(db,
              "SELECT id FROM task_connections WHERE provider = 'google-tasks' AND account_id = ?");
  q.bind(1, account_id);
  if (q.step()) {
    Statement(db,
              "UPDATE task_connections SET needs_reauth = 0, needs_write_scope = ? WHERE id = ?")
        .bind(1, tasks_read_only)
        .bind(2, q.text(0))
        .run();
  } else {
    Statement(db,
              "INSERT INTO task_connections (id, user_id, provider, account_id, display_name, "
              "needs_reauth, needs_write_scope) VALUES (?, ?, 'google-tasks', ?, ?, 0, ?)")
        .bind(1, crypto::new_id("con_"))
        .bind(2, account->user_id)
        .bind(3, account_id)
        .bind(4, account->email)
        .bind(5, tasks_read_only)
        .run();
  }
}

// The account arrives as non-primary, so the receiver's own primary stays in place. An unknown
// account changes nothing.
void move_account(store::Database& db, std::string_view account_id, std::string_view to_user) {
  auto account = account_by_id(db, account_id);
  if (!account) return;
  Statement(db, "UPDATE accounts SET user_id = ?, is_primary = 0 WHERE id = ?")
      .bind(1, to_user)
      .bind(2, account_id)
      .run();
  // Task connections carry their own user_id besides the account_id, so they must be moved too.
  // Calendars are tied to the account alone and follow without an update.
  Statement(db, "UPDATE task_connections SET user_id = ? WHERE account_id = ?")
      .bind(1, to_user)
      .bind(2, account_id)
      .run();
  // The flag comes from the row read before the update. By now the moved account has the new
  // user_id, so the subquery can't pick it again: the giver's earliest added account wins, with id
  // breaking ties. If none is left, the subquery is NULL and no row changes.
  if (account->is_primary) {
    Statement(db,
              "UPDATE accounts SET is_primary = 1 WHERE id = (SELECT id FROM accounts WHERE "
              "user_id = ? ORDER BY added_at, id LIMIT 1)")
        .bind(1, account->user_id)
        .run();
  }
}

namespace {

// A stored JSON list of reminders; none stored reads as an empty list.
json stored_list(const Statement& st, int col) {
  if (st.is_null(col)) return json::array();
  // The false argument turns parse exceptions off. Malformed text then gives a discarded value,
  // which isn't an array and so ends up as an empty list on the next line.
  auto parsed = json::parse(st.text(col), nullptr, false);
  return parsed.is_array() ? parsed : json::array();
}

}  // namespace

// Builds the whole profile in one pass: accounts with nested calendars, then task connections. The
// primary account and each account's primary calendar come first, and the id closes each ordering
// so that ties keep a fixed order.
json profile(store::Database& db, std::string_view user_id, const Knobs& knobs) {
  json accounts = json::array();
  Statement qa(db,
               "SELECT id, email, display_name, is_primary, needs_reauth, last_synced_at FROM "
               "accounts WHERE user_id = ? ORDER BY is_primary DESC, added_at, id");
  qa.bind(1, user_id);
  // COALESCE lets the user's own name and colour win, while the plain summary and color columns
  // are sent as well, so the client can show what a reset would bring back. Sorting uses the
  // provider's summary, so renaming a calendar doesn't move it.
  Statement qc(db,
               "SELECT id, COALESCE(user_summary, summary), COALESCE(user_color, color), "
               "access_role, is_primary, hidden, informational, summary, color, "
               "default_reminders, default_all_day_reminders FROM "
               "calendars WHERE account_id = ? ORDER BY is_primary DESC, summary, id");
  while (qa.step()) {
    json calendars = json::array();
    // One prepared statement serves all accounts; it must be reset before it is bound to the next
    // account id.
    qc.reset();
    qc.bind(1, qa.text(0));
    while (qc.step()) {
      calendars.push_back({{"id", qc.text(0)},
                           {"summary", qc.text(1)},
                           {"color", qc.text(2)},
                           {"accessRole", qc.text(3)},
                           {"isPrimary", qc.int64(4) != 0},
                           {"hidden", qc.int64(5) != 0},
                           {"informational", qc.int64(6) != 0},
                           {"providerSummary", qc.text(7)},
                           {"providerColor", qc.text(8)},
                           {"defaultReminders", stored_list(qc, 9)},
                           {"defaultAllDayReminders", stored_list(qc, 10)}});
    }
    accounts.push_back({{"id", qa.text(0)},
                        {"email", qa.text(1)},
                        {"displayName", qa.text(2)},
                        {"isPrimary", qa.int64(3) != 0},
                        {"needsReauth", qa.int64(4) != 0},
                        {"lastSyncedAt", nullable_ms(qa, 5)},
                        {"calendars", std::move(calendars)}});
  }
  json connections = json::array();
  Statement qn(db,
               "SELECT id, provider, account_id, display_name, needs_reauth, needs_write_scope, "
               "last_synced_at FROM task_connections WHERE user_id = ? ORDER BY provider, id");
  qn.bind(1, user_id);
  while (qn.step()) {
    json c{{"id", qn.text(0)},
           {"provider", qn.text(1)},
           {"displayName", qn.text(3)},
           {"needsReauth", qn.int64(4) != 0},
           {"needsWriteScope", qn.int64(5) != 0},
           {"lastSyncedAt", nullable_ms(qn, 6)}};
    c["accountId"] = qn.is_null(2) ? json(nullptr) : json(qn.text(2));
    connections.push_back(std::move(c));
  }
  return {{"userId", user_id},
          {"push", knobs.push},
          {"degraded", knobs.degraded},
          {"maps", knobs.maps},
          {"jpTransit", knobs.jp_transit},
          {"accounts", std::move(accounts)},
          {"connections", std::move(connections)}};
}

// Checks the whole body before opening the transaction, so a bad primary also stops a valid
// displayName from being saved. Another user's account is answered like a missing one, which
// doesn't reveal that the id exists.
Status patch_account(store::Database& db, std::string_view user_id, std::string_view id,
                     const json& body) {
  if (!body.is_object()) return bad_request("The request body must be a JSON object.");
  bool has_name = body.contains("displayName");
  bool has_primary = body.contains("primary");
  if (!has_name && !has_primary) {
    return bad_request("Nothing to change: send displayName or primary.");
  }
  std::string name;
  if (has_name) {
    if (!body["displayName"].is_string()) return bad_request("displayName must be text.");
    name = text::trim(body["displayName"].get<std::string>());
    // Measured after trimming, and in characters, not bytes: forty "é" take 80 bytes and still
    // pass. An empty name passes as well.
    if (text::utf8_length(name) > 40) {
      return bad_request("An account name can be at most 40 characters.");
    }
  }
  // Accepting false would leave the user with no primary account. The flag moves only by naming
  // its new holder.
  if (has_primary && !(body["primary"].is_boolean() && body["primary"].get<bool>())) {
    return bad_request("primary can only be set to true; make another account primary instead.");
  }
  store::Transaction tx(db);
  auto account = account_by_id(db, id);
  if (!account || account->user_id != user_id) return not_found();
  if (has_name) {
    Statement(db, "UPDATE accounts SET display_name = ? WHERE id = ?")
        .bind(1, name)
        .bind(2, id)
        .run();
  }
  if (has_primary) {
    // One statement sets the chosen account to 1 and the user's other accounts to 0. The ownership
    // check above must come first: with a foreign id, this would clear the user's flags and set
    // none.
    Statement(
        db, "UPDATE accounts SET is_primary = CASE WHEN id = ? THEN 1 ELSE 0 END WHERE user_id = ?")
        .bind(1, id)
        .bind(2, user_id)
        .run();
  }
  tx.commit();
  return ok();
}

// Refuses to remove the last account, so a user keeps at least one and the promotion further down
// has a candidate. The count is taken inside the transaction, together with the delete it guards.
Status disconnect_account(store::Database& db, std::string_view user_id, std::string_view id) {
  store::Transaction tx(db);
  auto account = account_by_id(db, id);
  if (!account || account->user_id != user_id) return not_found();
  if (account_count(db, user_id) <= 1) return ApiError{409, "last_account"};
  Statement(db, "DELETE FROM task_connections WHERE provider = 'google-tasks' AND account_id = ?")
      .bind(1, id)
      .run();
  // Guests are shared by every copy of a meeting, so they are swept only for
  // meetings whose last copy lived in this account.
  std::vector<std::string> meetings;
  {
    // The uids must be collected before the account is deleted, because the join needs the
    // calendars and events that go with it. DISTINCT keeps a meeting with several rows here from
    // being swept repeatedly.
    Statement q(db,
                "SELECT DISTINCT e.ical_uid FROM events e JOIN calendars c ON c.id = e.calendar_id "
                "WHERE c.account_id = ?");
    q.bind(1, id);
    while (q.step()) meetings.push_back(q.text(0));
  }
  // Calendars, and with them their events, go by cascade.
  Statement(db, "DELETE FROM accounts WHERE id = ?").bind(1, id).run();
  // Runs after the delete, so that NOT EXISTS sees only the copies that remain. If a meeting is
  // also in another account's calendar, an events row still holds its uid and the guests stay. ?1
  // appears twice but takes a single bind.
  Statement sweep(db,
                  "DELETE FROM attendees WHERE ical_uid = ?1 AND NOT EXISTS "
                  "(SELECT 1 FROM events WHERE ical_uid = ?1)");
  for (const auto& uid : meetings) {
    sweep.reset();
    sweep.bind(1, uid);
    sweep.run();
  }
  // The deleted row can no longer be chosen, so the earliest added of the remaining accounts
  // becomes primary.
  if (account->is_primary) {
    Statement(db,
              "UPDATE accounts SET is_primary = 1 WHERE id = (SELECT id FROM accounts WHERE "
              "user_id = ? ORDER BY added_at, id LIMIT 1)")
        .bind(1, user_id)
        .run();
  }
  tx.commit();
  return ok();
}

// Gathers the requested changes into optionals first and writes afterwards, so one invalid field
// means that none are stored. An empty outer optional means the key wasn't sent, and its column is
// left alone.
Status patch_calendar(store::Database& db, std::string_view user_id, std::string_view id,
                      const json& body) {
  if (!body.is_object()) return bad_request("The request body must be a JSON object.");
  std::optional<bool> hidden;
  std::optional<bool> informational;
  for (const auto& [key, target] : {std::pair<const char*, std::optional<bool>*>{"hidden", &hidden},
                                    {"informational", &informational}}) {
    if (!body.contains(key)) continue;
    if (!body[key].is_boolean()) return bad_request(std::string(key) + " must be true or false.");
    *target = body[key].get<bool>();
  }
  // Default reminders, checked and stored in their sent form; null clears them.
  std::optional<std::optional<std::string>> defaults, all_day_defaults;
#if FERROWIN_WITH_EVENTS
  // The flag in each tuple says which kind of reminder the key takes, so a timed reminder sent
  // under defaultAllDayReminders is refused. Built without events, this block is absent and a body
  // with just these keys ends at "Nothing to change".
  for (const auto& [key, target, all_day] :
       {std::tuple{"defaultReminders", &defaults, false},
        std::tuple{"defaultAllDayReminders", &all_day_defaults, true}}) {
    if (!body.contains(key)) continue;
    if (body[key].is_null()) {
      *target = std::optional<std::string>{};
      continue;
    }
    auto list = events::parse_reminders(body[key], key);
    if (!list.ok()) return list.error();
    if (auto why = events::reminder_kind_mismatch(list.value(), all_day)) {
      return bad_request(std::string(key) + ": " + *why);
    }
    *target = events::reminders_text(list.value());
  }
#endif
  // The user's own name and colour; null goes back to the provider's.
  std::optional<std::optional<std::string>> name;
  // Two levels hold three cases: outer empty for not sent, inner empty for null, and a value for a
  // new choice. A bare emplace() makes the middle case, which still counts as a change below.
  std::optional<std::optional<std::string>> color;
  if (body.contains("name")) {
    const json& v = body["name"];
    if (v.is_null()) {
      name.emplace();
    } else {
      if (!v.is_string()) return bad_request("name must be a text or null.");
      const std::string trimmed = text::trim(v.get<std::string>());
      if (trimmed.empty()) return bad_request("name must not be empty; send null to reset it.");
      // This limit is in bytes, unlike the character limit in patch_account: 100 two-byte letters
      // fit exactly, and one more is refused.
      if (trimmed.size() > 200) return bad_request("name must be at most 200 bytes long.");
      name = trimmed;
    }
  }
  if (body.contains("color")) {
    const json& v = body["color"];
    if (v.is_null()) {
      color.emplace();
    } else {
      // A value that isn't a string takes the same path as an unknown colour. A match is stored in
      // the palette's upper-case spelling, so "#d81b60" is saved as "#D81B60".
      auto hex = v.is_string() ? palette_hex(v.get<std::string>()) : std::nullopt;
      if (!hex) return bad_request("color must be one of the calendar palette's colours, or null.");
      color = *hex;
    }
  }
  if (!hidden && !informational && !defaults && !all_day_defaults && !name && !color) {
    return bad_request(
        "Nothing to change: send hidden, informational, name, color, defaultReminders or "
        "defaultAllDayReminders.");
  }
  store::Transaction tx(db);
  // Calendars hold no user_id, so ownership is found through their account. The updates below
  // filter by calendar id alone and rely on this check.
  Statement own(db,
                "SELECT 1 FROM calendars c JOIN accounts a ON a.id = c.account_id "
                "WHERE c.id = ? AND a.user_id = ?");
  own.bind(1, id).bind(2, user_id);
  if (!own.step()) return not_found();
  if (hidden)
    Statement(db, "UPDATE calendars SET hidden = ? WHERE id = ?")
        .bind(1, *hidden)
        .bind(2, id)
        .run();
  if (informational) {
    Statement(db, "UPDATE calendars SET informational = ? WHERE id = ?")
        .bind(1, *informational)
        .bind(2, id)
        .run();
  }
  if (defaults) {
    Statement(db, "UPDATE calendars SET default_reminders = ? WHERE id = ?")
        .bind(1, *defaults)
        .bind(2, id)
        .run();
  }
  if (all_day_defaults) {
    Statement(db, "UPDATE calendars SET default_all_day_reminders = ? WHERE id = ?")
        .bind(1, *all_day_defaults)
        .bind(2, id)
        .run();
  }
  if (name) {
    Statement(db, "UPDATE calendars SET user_summary = ? WHERE id = ?")
        .bind(1, *name)
        .bind(2, id)
        .run();
  }
  if (color) {
    Statement(db, "UPDATE calendars SET user_color = ? WHERE id = ?")
        .bind(1, *color)
        .bind(2, id)
        .run();
  }
  tx.commit();
  return ok();
}

// Ownership is part of the DELETE itself, so a missing connection and another user's both remove
// nothing and give the same answer.
Status disconnect_connection(store::Database& db, std::string_view user_id, std::string_view id) {
  store::Transaction tx(db);
  Statement q(db, "DELETE FROM task_connections WHERE id = ? AND user_id = ?");
  q.bind(1, id).bind(2, user_id).run();
  // Must be read straight after the DELETE, since another change in between would replace the
  // count.
  if (db.changes() == 0) return not_found();
  tx.commit();
  return ok();
}

// Finds contacts where the query begins the address or any word of the name, ignoring ASCII case,
// and returns at most eight. An empty query, or no account with the contacts grant, gives an empty
// list instead of an error.
json search_contacts(store::Database& db, std::string_view user_id, std::string_view q_raw) {
  json out = json::array();
  std::string q = text::ascii_lower(text::trim(q_raw));
  if (q.empty()) return {{"contacts", out}};
  // Commas are put around the list so that whole entries are matched: "calendar,contacts" becomes
  // ",calendar,contacts," and matches, while "mycontacts" doesn't. One granted account is enough.
  Statement granted(db,
                    "SELECT 1 FROM accounts WHERE user_id = ? AND (',' || grants || ',') LIKE "
                    "'%,contacts,%'");
  granted.bind(1, user_id);
  if (!granted.step()) return {{"contacts", out}};

  struct Hit {
    std::string email, name;
    bool name_match;
    std::int64_t last_used;
  };
  std::vector<Hit> hits;
  // The user's own account addresses are left out of the suggestions.
  Statement all(db,
                "SELECT email, name, last_used FROM contacts WHERE user_id = ? AND email NOT IN "
                "(SELECT email FROM accounts WHERE user_id = ?)");
  all.bind(1, user_id).bind(2, user_id);
  while (all.step()) {
    std::string email = all.text(0);
    std::string name = all.text(1);
    std::string folded = text::ascii_lower(name);
    bool name_match = false;
    // Tries the query at the start and after each space. For "ada marie lovelace" and "lov" the
    // positions are 0, 4 and 10, where it matches. The comparison runs on past spaces, so "marie
    // lo" matches at 4. After a trailing space pos equals the size, which compare still accepts.
    for (std::size_t pos = 0; pos <= folded.size();) {
      if (folded.compare(pos, q.size(), q) == 0) {
        name_match = true;
        break;
      }
      auto next = folded.find(' ', pos);
      if (next == std::string::npos) break;
      pos = next + 1;
    }
    // Searching backwards from position 0 can only match there, so this is a prefix test that
    // doesn't scan the rest.
    bool email_match = text::ascii_lower(email).rfind(q, 0) == 0;
    if (!name_match && !email_match) continue;
    hits.push_back({email, name.empty() ? email : name, name_match, all.int64(2)});
  }
  // Name matches come before address-only matches, then the most recently used, then by address.
  // The cut to eight must follow the sort, because the query sets no order.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.name_match != b.name_match) return a.name_match;
    if (a.last_used != b.last_used) return a.last_used > b.last_used;
    return a.email < b.email;
  });
  for (std::size_t i = 0; i < hits.size() && i < 8; ++i) {
    out.push_back({{"email", hits[i].email}, {"name", hits[i].name}});
  }
  return {{"contacts", out}};
}

// Takes the later of now and the last stamp plus one, so the value grows even if the clock stands
// still or goes back: with 1000 stored and now at 990, it becomes 1001. Accounts awaiting
// reauthorisation keep their old stamp. PostgreSQL needs GREATEST because its MAX is only an
// aggregate, while SQLite's MAX also takes two values.
void mark_synced(store::Database& db, std::string_view user_id, std::int64_t now_ms) {
  Statement(db,
            db.is_postgres()
                ? "UPDATE accounts SET last_synced_at = GREATEST(?, COALESCE(last_synced_at, "
                  "0) + 1) WHERE user_id = ? AND needs_reauth = 0"
                : "UPDATE accounts SET last_synced_at = MAX(?, COALESCE(last_synced_at, 0) + 1) "
                  "WHERE user_id = ? AND needs_reauth = 0")
      .bind(1, now_ms)
      .bind(2, user_id)
      .run();
}

}  // namespace ferrowin::cloud::accounts
