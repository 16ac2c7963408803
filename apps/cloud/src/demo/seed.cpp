#include "demo/seed.hpp"

#include <vector>

#include "accounts/accounts.hpp"

namespace ferrowin::cloud::demo {
namespace {

using store::Statement;

struct Contact {
  const char* email;
  const char* name;
};

// The order matters: seed gives earlier entries a more recent last use. One entry has an empty
// name, for contacts known only by address.
constexpr Contact kContacts[] = {
    {"priya.natarajan@example.com", "Priya Natarajan"},
    {"tom.becker@example.com", "Tom Becker"},
    {"yuki.tanaka@example.jp", "田中 由紀"},
    {"maria.gonzalez@example.com", "María González"},
    {"oliver.smith@example.co.uk", "Oliver Smith"},
    {"chen.wei@example.com", "Chen Wei"},
    {"fatima.zahra@example.com", "Fatima Zahra"},
    {"jordan.lee@example.com", "Jordan Lee"},
    {"noname@example.org", ""},
    {"sam.rivera@example.net", "Sam Rivera"},
};

}  // namespace

bool is_seeded(store::Database& db) {
  return accounts::account_by_email(db, kDemoEmail).has_value();
}

void wipe(store::Database& db) {
  std::vector<std::string> tables;
  {
    Statement q(db, db.is_postgres()
                        ? "SELECT tablename FROM pg_tables WHERE schemaname = current_schema() "
                          "AND tablename <> 'schema_version'"
                        // A full-text table's shadow tables are its own business.
                        : "SELECT name FROM pragma_table_list WHERE schema = 'main' AND "
                          "type IN ('table', 'virtual') AND name NOT LIKE 'sqlite_%' AND "
                          "name <> 'schema_version'");
    while (q.step()) tables.push_back(q.text(0));
  }
  store::Transaction tx(db);
  // PostgreSQL: every reference deletes along with what it refers to, so any
  // order works.
  if (!db.is_postgres()) db.exec("PRAGMA defer_foreign_keys = ON");
  for (const auto& t : tables) db.exec("DELETE FROM \"" + t + "\"");
  tx.commit();
}

DemoIds seed(store::Database& db, const ServiceClock& clock,
             const std::function<void(const DemoIds&)>& seed_events) {
  const std::int64_t now = clock.now_ms();
  DemoIds ids;
  ids.accounts = nlohmann::json::object();
  ids.calendars = nlohmann::json::object();
  {
    store::Transaction tx(db);
    const std::string grants = "calendar,contacts,offline";
    ids.user_id = accounts::create_user(db, now);
    std::string personal =
        accounts::add_account(db, ids.user_id, kDemoEmail, "Personal", true, grants, now);
    // The second account's time is one millisecond later, so the two do not tie.
    std::string work = accounts::add_account(db, ids.user_id, "alex@workmail.example", "Work",
                                             false, grants, now + 1);
    ids.accounts[kDemoEmail] = personal;
    ids.accounts["alex@workmail.example"] = work;
    // Makes both accounts look synced three minutes ago (180,000 ms). The second user does not
    // exist yet, and the user_id filter would leave their accounts alone anyway.
    Statement(db, "UPDATE accounts SET last_synced_at = ? WHERE user_id = ?")
        .bind(1, now - 3 * 60 * 1000)
        .bind(2, ids.user_id)
        .run();

    // Looks up a calendar that must already exist for the account, so it is called only after
    // add_account.
    auto primary_of = [&](const std::string& account) {
      Statement q(db, "SELECT id FROM calendars WHERE account_id = ? AND is_primary = 1");
      q.bind(1, account);
      q.step();
      return q.text(0);
    };
    ids.calendars["primary"] = primary_of(personal);
    ids.calendars["second"] = primary_of(work);
    // Together the calendars added here cover writer, reader and owner access, plus an
    // informational and a hidden one. The keys are roles that the event part can use without
    // knowing the ids.
    ids.calendars["team"] = accounts::add_calendar(
        db, work, {.summary = "Team", .access_role = "writer", .color = "#1a9fb0"});
    ids.calendars["colleague"] = accounts::add_calendar(
        db, work, {.summary = "Jordan Lee", .access_role = "reader", .color = "#6b7a8f"});
    ids.calendars["holidays"] = accounts::add_calendar(
        db, personal, {.summary = "Holidays", .access_role = "reader", .color = "#2fa36b"});
    ids.calendars["family"] = accounts::add_calendar(
        db, personal,
        {.summary = "Family", .access_role = "owner", .informational = true, .color = "#c9a227"});
    ids.calendars["hidden"] = accounts::add_calendar(
        db, personal,
        {.summary = "Birthdays", .access_role = "reader", .hidden = true, .color = "#d8485f"});

    // A second user: the anchor can only be refused, the side account can be moved.
    ids.other_user_id = accounts::create_user(db, now);
    ids.accounts["sam.rivera@example.net"] = accounts::add_account(
        db, ids.other_user_id, "sam.rivera@example.net", "", true, grants, now);
    ids.accounts["sam.side@example.net"] = accounts::add_account(
        db, ids.other_user_id, "sam.side@example.net", "Side", false, grants, now + 1);

    accounts::remember_identity(db, kDemoEmail, "Alex Morgan");
    accounts::remember_identity(db, "alex@workmail.example", "Alex Morgan (Work)");
    accounts::remember_identity(db, "sam.rivera@example.net", "Sam Rivera");
    accounts::remember_identity(db, "sam.side@example.net", "Sam Rivera");
    // This identity has no account here, so it can stand for someone who signs in for the first
    // time.
    accounts::remember_identity(db, "new.person@example.com", "New Person");

    int rank = 0;
    for (const auto& c : kContacts) {
      // Contact number n was last used n hours ago: the first one hour back, the tenth ten hours.
      // A contact that already exists is kept as it is.
      Statement(db,
                "INSERT INTO contacts (user_id, email, name, source, last_used) "
                "VALUES (?, ?, ?, 'seed', ?) ON CONFLICT DO NOTHING")
          .bind(1, ids.user_id)
          .bind(2, c.email)
          .bind(3, c.name)
          .bind(4, now - (++rank) * 3600 * 1000)
          .run();
    }
    tx.commit();
  }
  // Runs after the commit, so the callback can open its own transaction and already finds the
  // calendars. If it fails, the accounts and calendars stay.
  if (seed_events) seed_events(ids);
  return ids;
}

}  // namespace ferrowin::cloud::demo
