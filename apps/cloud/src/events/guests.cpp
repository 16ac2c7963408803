/*
 * Builds the guest list of a meeting from typed entries and the list before, then files the
 * addresses as contacts. Guests are compared by one key, the lowercased e-mail or "name:" plus the
 * lowercased name; it drops duplicates and finds the earlier answer to carry over. Without a
 * contacts table, names stay unresolved and nothing is remembered.
 */
#include "events/guests.hpp"

#include <algorithm>
#include <set>

#include "events/event_lookup.hpp"

namespace ferrowin::cloud::events {
namespace {

using store::Statement;

bool has_table(const store::Database& db, const char* name) { return db.has_table(name); }

}  // namespace

std::vector<Guest> build_guests(const store::Database& db, std::string_view user_id,
                                const std::vector<std::string>& entries,
                                const std::vector<Guest>& existing,
                                const std::string& account_email) {
  std::vector<Guest> out;
  std::set<std::string> seen;
  for (const Guest& g : existing) {
    if (g.organizer) {
      out.push_back(g);
      if (g.email) seen.insert(lower(*g.email));
    }
  }
  // A first guest list is headed by the account itself, already accepted. Its address goes into
  // `seen`, so typing it as a guest adds nothing.
  if (out.empty() && !entries.empty()) {
    out.push_back({account_email, account_email, "accepted", true});
    seen.insert(lower(account_email));
  }
  const bool contacts = has_table(db, "contacts");
  for (const std::string& entry : entries) {
    Guest g;
    if (entry.find('@') != std::string::npos) {
      g.email = entry;
      g.name = entry;
    } else {
      g.name = entry;
      if (contacts) {
        // Two rows are enough to tell a single match from an ambiguous one.
        Statement st(db,
                     "SELECT email, name FROM contacts WHERE user_id = ?1 AND lower(name) = "
                     "lower(?2) LIMIT 2");
        st.bind(1, user_id).bind(2, entry);
        if (st.step()) {
          // The columns are read before the second step, which moves on to the next row. If there
          // is one, the typed name stays.
          Guest match{st.text(0), st.text(1)};
          if (!st.step()) g = match;
        }
      }
    }
    const std::string key = g.email ? lower(*g.email) : "name:" + lower(g.name);
    // The first of several equal entries wins.
    if (!seen.insert(key).second) continue;
    for (const Guest& old : existing) {
      const std::string old_key = old.email ? lower(*old.email) : "name:" + lower(old.name);
      if (old_key == key) {
        g.status = old.status;
        if (!old.name.empty()) g.name = old.name;
      }
    }
    out.push_back(std::move(g));
  }
  // Without entries a lone organizer is no meeting, so the list becomes empty.
  if (out.size() == 1 && out.front().organizer && entries.empty()) out.clear();
  return out;
}

void remember_contacts(store::Database& db, std::string_view user_id,
                       const std::vector<Guest>& guests, const std::vector<CalendarInfo>& cals,
                       std::int64_t now_ms) {
  if (!has_table(db, "contacts")) return;
  for (const Guest& g : guests) {
    if (!g.email) continue;
    const std::string email = lower(*g.email);
    if (std::any_of(cals.begin(), cals.end(),
                    [&](const CalendarInfo& c) { return lower(c.account_email) == email; })) {
      continue;
    }
    Statement up(db, "UPDATE contacts SET last_used = ?3 WHERE user_id = ?1 AND lower(email) = ?2");
    up.bind(1, user_id).bind(2, email).bind(3, now_ms).run();
    // Must directly follow the UPDATE, whose row count it reads. Only an address not yet known is
    // inserted; a known contact keeps its name.
    if (db.changes() > 0) continue;
    Statement ins(db,
                  "INSERT INTO contacts (user_id, email, name, source, last_used) "
                  "VALUES (?1, ?2, ?3, 'attendee', ?4)");
    // build_guests uses a typed address as the name too; that is stored as no name.
    ins.bind(1, user_id).bind(2, email).bind(3, lower(g.name) == email ? "" : g.name);
    ins.bind(4, now_ms).run();
  }
}

}  // namespace ferrowin::cloud::events
