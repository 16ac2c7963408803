#pragma once
// Guest lists as the event form writes them, and the contacts they leave behind.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "events/event_store.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::events {

// Turns the form's guest entries into guests: e-mails as typed, names resolved
// through the user's contacts when exactly one matches, else kept as names.
// Known guests keep their answers; the organizer stays first.
std::vector<Guest> build_guests(const store::Database& db, std::string_view user_id,
                                const std::vector<std::string>& entries,
                                const std::vector<Guest>& existing,
                                const std::string& account_email);

// Remembers every e-mail guest written to one of the user's events (organizers
// included) as a contact, so that the guest field can suggest them; the user's
// own accounts are never their own contacts.
void remember_contacts(store::Database& db, std::string_view user_id,
                       const std::vector<Guest>& guests, const std::vector<CalendarInfo>& cals,
                       std::int64_t now_ms);

}  // namespace ferrowin::cloud::events
