/*
 * Fills a user's journal with sample day entries and one older week note, all dated back from
 * today in UTC. The rows go through store_annotation in one transaction, so they appear together,
 * and a second run on the same date overwrites them instead of adding more.
 */
#include "journal/annotations.hpp"
#include "journal/routes.hpp"

namespace ferrowin::cloud::journal {

void seed_demo(store::Database& db, std::string_view user_id, const ServiceClock& clock) {
  const Day today = local_day(clock.now(), *date::locate_zone("UTC"));
  const Day monday = today - date::days{weekday_index(today)};
  struct Entry {
    int days_ago;
    std::optional<int> mood;
    const char* note;
  };
  // Today stays open for the user to wrap; last week is left without a week note
  // so that the review has something to offer.
  const Entry entries[] = {
      {1, 4, "Long walk after work; finally fixed the bike."},
      {2, 3, nullptr},
      {4, 5, "Demo went well. Celebrated with ramen."},
      {5, std::nullopt, "Rainy. Read most of the afternoon."},
      {7, 2, "Too many meetings back to back."},
      {8, 4, nullptr},
      {10, 3, "Quiet day, inbox zero by four."},
      {12, 4, nullptr},
  };
  const std::int64_t now = clock.now_ms();
  store::Transaction tx(db);
  for (const auto& e : entries) {
    Annotation a{format_day(today - date::days{e.days_ago}), e.mood, std::nullopt};
    // A null note stays unset, since a string cannot be assigned from a null pointer.
    if (e.note != nullptr) a.note = e.note;
    store_annotation(db, user_id, Kind::kDay, a, now);
  }
  // store_annotation checks nothing, so the date must already be a Monday; 14 days before this
  // week's Monday is one.
  store_annotation(db, user_id, Kind::kWeek,
                   {format_day(monday - date::days{14}), std::nullopt,
                    "A steady week. Next time I'd block mornings for deep work."},
                   now);
  tx.commit();
}

}  // namespace ferrowin::cloud::journal
