/*
 * Turns a remote iCalendar feed into a local read-only calendar and keeps the two in step.
 * Subscribing fetches and checks the feed, creates the calendar and subscription rows, then stores
 * the events. Later refreshes, asked for by a user or run by a background thread, go through
 * refresh_row, which fetches, hands a changed body to store_feed and records the outcome. The
 * database holds the state of a subscription; the mutex guards just the stop flag shared by that
 * thread and the destructor.
 */
#include "exchange/subscriptions.hpp"

#include "core/crypto.hpp"
#include "core/text.hpp"
#include "events/event_store.hpp"
#include "events/time_forms.hpp"
#include "exchange/records.hpp"
#include "ical/alarms.hpp"
#include "ical/calendar.hpp"

namespace ferrowin::cloud::exchange {
namespace {

using nlohmann::json;
using store::Statement;

// The order is a contract: read_row picks these up by position, and the query in list repeats the
// same nine before adding its own column.
constexpr const char* kColumns =
    "calendar_id, user_id, url, etag, last_modified, refreshed_at, good_at, error, tz";

// Floating times of a feed are the subscriber's wall clock.
const date::time_zone& floating_zone(const std::string& tz) {
  // An empty or unknown zone name falls back to UTC, so a reference can be returned in either
  // case.
  const date::time_zone* zone = tz.empty() ? nullptr : events::find_zone(tz);
  return zone != nullptr ? *zone : *events::find_zone("UTC");
}

// With a five-letter scheme and a four-letter host, the colon is at 5 and the next slash at 12, so
// the result is 4 characters from position 8. A port stays in, since a colon does not end the
// search.
std::string host_of(const std::string& url) {
  const std::size_t from = url.find("://");
  if (from == std::string::npos) return url;
  const std::size_t to = url.find_first_of("/?#", from + 3);
  return url.substr(from + 3, to == std::string::npos ? std::string::npos : to - from - 3);
}

// The id is "ev" plus 18 letters or digits. Other characters of a token are skipped, and further
// tokens are drawn until the length reaches 20.
std::string new_event_id() {
  std::string id = "ev";
  while (id.size() < 20) {
    for (char c : crypto::random_token()) {
      if (id.size() < 20 && std::isalnum(static_cast<unsigned char>(c))) id += c;
    }
  }
  return id;
}

}  // namespace

SubscriptionService::SubscriptionService(store::Database& db, ServiceClock& clock,
                                         FeedPolicy policy, Changed changed)
    : db_(db), clock_(clock), policy_(std::move(policy)), changed_(std::move(changed)) {}

SubscriptionService::~SubscriptionService() {
  {
    // Setting the flag under the mutex keeps the thread from testing it and then going to sleep
    // just as the notification passes.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The thread uses this object's members, so it must end before they are destroyed. It is not
  // joinable if start_refreshing was never called.
  if (refresher_.joinable()) refresher_.join();
}

// Call at most once: assigning to a thread that is still joinable terminates the process.
void SubscriptionService::start_refreshing() {
  refresher_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      // Wakes often enough that a subscription is never much more than 30
      // minutes old, and at once when the service ends.
      wake_.wait_for(lock, std::chrono::minutes(1), [this] { return stopping_; });
      if (stopping_) break;
      // refresh_due locks the same non-recursive mutex, and the destructor needs it to set the
      // flag while a slow fetch is running.
      lock.unlock();
      // An exception leaving a thread function would end the process. Here it ends just this
      // round; rows not yet reached remain due at the next wake-up.
      try {
        refresh_due();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "ferrowin-cloud: subscription refresh failed: %s\n", e.what());
      }
      lock.lock();
    }
  });
}

void SubscriptionService::refresh_due() {
  // Due rows are collected first, so the query is finished before the fetching and writing begin.
  std::vector<Row> due;
  {
    Statement st(db_, std::string("SELECT ") + kColumns +
                          " FROM subscriptions WHERE refreshed_at <= ?1 ORDER BY refreshed_at");
    st.bind(1, clock_.now_ms() - kRefreshEveryMs);
    while (st.step()) due.push_back(read_row(st));
  }
  for (Row& row : due) {
    {
      // Checked between feeds, so shutdown waits for at most the refresh already under way.
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    const Row after = refresh_row(std::move(row));
    // Runs after failed refreshes too, since the error and the refresh time shown to the user have
    // changed.
    if (changed_) changed_(after.user_id);
  }
}

json SubscriptionService::to_json(const Row& row, const std::string& name) {
  // Zero stands for "never" and becomes null; other times lose their milliseconds, so 1999 is
  // shown as second 1.
  const auto when = [](std::int64_t ms) -> json {
    if (ms == 0) return nullptr;
    return events::format_instant(events::Seconds{
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::milliseconds(ms))});
  };
  return json{{"calendarId", row.calendar_id},
              {"name", name},
              {"url", row.url},
              {"lastRefreshAt", when(row.refreshed_at)},
              {"lastGoodAt", when(row.good_at)},
              {"error", row.error ? json(*row.error) : json()}};
}

SubscriptionService::Row SubscriptionService::read_row(const Statement& st) {
  Row row{st.text(0),  st.text(1),  st.text(2),     st.text(3), st.text(4),
          st.int64(5), st.int64(6), st.opt_text(7), st.text(8)};
  return row;
}

std::optional<SubscriptionService::Row> SubscriptionService::load(std::string_view user_id,
                                                                  std::string_view calendar_id) {
  // Matching the user as well makes another user's subscription look like a missing one; refresh
  // and remove rely on this as their ownership check.
  Statement st(db_, std::string("SELECT ") + kColumns +
                        " FROM subscriptions WHERE calendar_id = ?1 AND user_id = ?2");
  st.bind(1, calendar_id).bind(2, user_id);
  if (!st.step()) return std::nullopt;
  return read_row(st);
}

void SubscriptionService::store_feed(const std::string& calendar_id, const std::string& body,
                                     const date::time_zone& floating) {
  // Parsing comes before the transaction, so a body that makes it throw leaves the stored events
  // untouched.
  ical::Parsed parsed = ical::parse_calendar(body, floating);
  store::Transaction tx(db_);
  std::vector<events::EventRow> old;
  {
    Statement st(db_, std::string("SELECT ") + events::kEventColumns +
                          " FROM events WHERE calendar_id = ?1");
    st.bind(1, calendar_id);
    while (st.step()) old.push_back(events::read_event(st));
  }
  // Deletes and inserts share one transaction, so no half-replaced calendar is committed. Every
  // event gets a new id, so ids do not outlast a replacement.
  for (const auto& row : old) delete_event(db_, row);
  const std::string now = events::format_instant(date::floor<std::chrono::seconds>(clock_.now()));
  for (ical::Event& e : parsed.events) {
    // A feed's alarms are its publisher's: they travel on, but what reminds the
    // user is the calendar's defaults, which the user chose.
    ical::keep_as_alarms(e.main);
    write_record(db_, e, calendar_id, new_event_id(), now);
  }
  tx.commit();
}

SubscriptionService::Row SubscriptionService::refresh_row(Row row) {
  auto fetched = fetch_feed({row.url, row.etag, row.last_modified}, policy_);
  const std::int64_t now = clock_.now_ms();
  // Set on failure as well, so the background thread leaves a failing feed alone for 30 minutes
  // instead of trying it every minute.
  row.refreshed_at = now;
  if (fetched.ok()) {
    if (!fetched->not_modified) {
      // Events are committed before the new etag is saved. If the process stops in between, the
      // old etag remains and the feed is simply compared against that next time.
      store_feed(row.calendar_id, fetched->body, floating_zone(row.tz));
      row.etag = fetched->etag;
      row.last_modified = fetched->last_modified;
    }
    // An unmodified feed counts as a good refresh and clears an earlier error, though no events
    // are written.
    row.good_at = now;
    row.error.reset();
  } else {
    row.error = fetched.error().error;
  }
  store::Transaction tx(db_);
  Statement(db_,
            "UPDATE subscriptions SET etag = ?2, last_modified = ?3, refreshed_at = ?4, "
            "good_at = ?5, error = ?6 WHERE calendar_id = ?1")
      .bind(1, row.calendar_id)
      .bind(2, row.etag)
      .bind(3, row.last_modified)
      .bind(4, row.refreshed_at)
      .bind(5, row.good_at)
      .bind(6, row.error)
      .run();
  tx.commit();
  return row;
}

Result<json> SubscriptionService::subscribe(std::string_view user_id, const json& body) {
  if (!body.is_object() || !body.contains("url") || !body["url"].is_string()) {
    return bad_request("Give the address of the calendar to subscribe to.");
  }
  std::string name;
  if (body.contains("name") && !body["name"].is_null()) {
    if (!body["name"].is_string()) return bad_request("The name must be text.");
    name = text::trim(body["name"].get<std::string>());
  }
  std::string tz;
  if (body.contains("tz") && !body["tz"].is_null()) {
    if (!body["tz"].is_string() || events::find_zone(body["tz"].get<std::string>()) == nullptr) {
      return bad_request("The time zone is not a known time zone.");
    }
    tz = body["tz"].get<std::string>();
  }
  FW_TRY(url, normalise_feed_url(body["url"].get<std::string>(), policy_));
  std::string account_id;
  {
    // The calendar needs an owning account: a primary one if there is one, otherwise the one added
    // first.
    Statement st(db_,
                 "SELECT id FROM accounts WHERE user_id = ?1 ORDER BY is_primary DESC, added_at "
                 "LIMIT 1");
    st.bind(1, user_id);
    if (!st.step()) return bad_request("Connect an account before subscribing to a calendar.");
    account_id = st.text(0);
  }
  // The first copy decides whether there is a calendar at all.
  FW_TRY(first, fetch_feed({url, "", ""}, policy_));
  ical::Parsed parsed = ical::parse_calendar(first.body, floating_zone(tz));
  // A valid calendar may have no events, so an empty result is refused only when the calendar
  // marker is absent too, as with an ordinary web page.
  if (parsed.events.empty() && first.body.find("BEGIN:VCALENDAR") == std::string::npos) {
    return bad_request("The address does not lead to a calendar feed.");
  }
  if (name.empty()) name = parsed.name.empty() ? host_of(url) : parsed.name;
  const std::string calendar_id = crypto::new_id("cal_");
  const std::int64_t now = clock_.now_ms();
  {
    store::Transaction tx(db_);
    Statement(db_,
              "INSERT INTO calendars (id, account_id, summary, color, access_role) "
              "VALUES (?1, ?2, ?3, ?4, 'reader')")
        .bind(1, calendar_id)
        .bind(2, account_id)
        .bind(3, name)
        .bind(4, "#8e8e93")
        .run();
    // Parameter 6 fills both times, so the first background refresh falls due 30 minutes from now.
    Statement(db_,
              "INSERT INTO subscriptions (calendar_id, user_id, url, etag, last_modified, "
              "refreshed_at, good_at, tz) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7)")
        .bind(1, calendar_id)
        .bind(2, user_id)
        .bind(3, url)
        .bind(4, first.etag)
        .bind(5, first.last_modified)
        .bind(6, now)
        .bind(7, tz)
        .run();
    tx.commit();
  }
  // Opens its own transaction, hence after the commit above. It parses the body again; the earlier
  // parse supplied the name and supplies the event count below.
  store_feed(calendar_id, first.body, floating_zone(tz));
  auto row = load(user_id, calendar_id);
  json out = to_json(*row, name);
  out["events"] = parsed.events.size();
  return out;
}

Result<json> SubscriptionService::refresh(std::string_view user_id, std::string_view calendar_id) {
  auto row = load(user_id, calendar_id);
  if (!row) return not_found("The subscription was not found.");
  // A failed fetch is still a successful answer here, with the reason in its error field.
  const Row after = refresh_row(std::move(*row));
  Statement name(db_, "SELECT summary FROM calendars WHERE id = ?1");
  name.bind(1, calendar_id);
  return to_json(after, name.step() ? name.text(0) : "");
}

json SubscriptionService::list(std::string_view user_id) {
  json out = json::array();
  Statement st(db_,
               "SELECT s.calendar_id, s.user_id, s.url, s.etag, s.last_modified, s.refreshed_at, "
               "s.good_at, s.error, s.tz, c.summary FROM subscriptions s JOIN calendars c ON "
               "c.id = s.calendar_id WHERE s.user_id = ?1 ORDER BY c.summary, s.calendar_id");
  // The summary follows the nine subscription columns, which is why it is read at index 9.
  st.bind(1, user_id);
  while (st.step()) out.push_back(to_json(read_row(st), st.text(9)));
  return json{{"subscriptions", out}};
}

Status SubscriptionService::remove(std::string_view user_id, std::string_view calendar_id) {
  if (!load(user_id, calendar_id)) return not_found("The subscription was not found.");
  store::Transaction tx(db_);
  std::vector<events::EventRow> old;
  {
    Statement st(db_, std::string("SELECT ") + events::kEventColumns +
                          " FROM events WHERE calendar_id = ?1");
    st.bind(1, calendar_id);
    while (st.step()) old.push_back(events::read_event(st));
  }
  // Events go one by one through delete_event, as in store_feed, before the subscription and
  // calendar rows; one commit covers all three.
  for (const auto& row : old) delete_event(db_, row);
  Statement(db_, "DELETE FROM subscriptions WHERE calendar_id = ?1").bind(1, calendar_id).run();
  Statement(db_, "DELETE FROM calendars WHERE id = ?1").bind(1, calendar_id).run();
  tx.commit();
  return ok();
}

}  // namespace ferrowin::cloud::exchange
