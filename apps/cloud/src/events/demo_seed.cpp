// The event part of the demo fixture: a week that reaches every branch of the
// client's event views, laid out around the service clock's current week.
#include <functional>
#include <initializer_list>

#include "events/event_service.hpp"
#include "events/event_store.hpp"
#include "events/guests.hpp"

namespace ferrowin::cloud::events {
namespace {

constexpr const char* kHome = "Europe/London";

// Builds event rows from a day number and minutes, and stores them. Day 0 is this week's Monday,
// negative days lie before it and 7 is next Monday. The building methods only return a row, so the
// caller can change fields before put writes it.
struct Seeder {
  store::Database& db;
  std::string now;
  date::sys_days monday;  // Monday of the current week in the home zone
  std::function<std::string()> next_id;
  std::string user_id;
  std::vector<CalendarInfo> calendars;  // the user's, so their own accounts are no contacts
  std::int64_t now_ms = 0;

  // Minutes count from midnight and may pass 24 hours: 31 * 60 + 15 on Tuesday is 07:15 on
  // Wednesday.
  static std::string wall(date::sys_days day, int minutes) {
    return format_wall(LocalSeconds{day.time_since_epoch()} + std::chrono::minutes(minutes));
  }

  // A timed event from a start wall in one zone to an end wall in another.
  EventRow timed(const std::string& calendar, const std::string& title, int day, int from, int to,
                 const char* zone = kHome, const char* end_zone = nullptr) {
    const date::sys_days d = monday + date::days{day};
    // With a separate end zone the start also stands in as the end for now. The real end can read
    // earlier on the clock than the start, as in the flight that leaves at 11:00 and lands at
    // 10:30, and is set below.
    auto t = resolve_timing(false, wall(d, from), wall(d, end_zone ? from : to), zone);
    EventRow r = base(calendar, title);
    r.timing = std::move(t.value());
    if (end_zone != nullptr) {
      // The end wall is given in the end zone.
      const date::time_zone* z = find_zone(end_zone);
      // The flight's 10:30 in New York is 14:30 or 15:30 UTC depending on daylight saving, well
      // after its start at 11:00 in Tokyo, which is 02:00 UTC.
      const Seconds end = wall_to_instant(*parse_wall(wall(d, to)), *z);
      r.timing.end_tz = end_zone;
      r.timing.end_utc = format_instant(end);
      // The wall time is read back from the instant, so both describe the same moment.
      r.timing.end_wall = format_wall(instant_to_wall(end, *z));
    }
    return r;
  }

  EventRow all_day(const std::string& calendar, const std::string& title, int first_day, int days) {
    EventRow r = base(calendar, title);
    // The end date is the day after the last one: first day 2 with 3 days covers Wednesday to
    // Friday and ends on Saturday's date.
    r.timing = resolve_timing(true, format_date(monday + date::days{first_day}),
                              format_date(monday + date::days{first_day + days}), "")
                   .value();
    return r;
  }

  EventRow base(const std::string& calendar, const std::string& title) {
    EventRow r;
    r.id = next_id();
    r.calendar_id = calendar;
    // The uid follows from the fresh id, so each event is a separate meeting unless the caller
    // copies another event's uid.
    r.ical_uid = r.id + "@ferrowin";
    r.title = title;
    r.updated_at = now;
    return r;
  }

  void put(const EventRow& r, std::vector<Guest> guests = {}) {
    // A role without a calendar has an empty id, and its events are left out instead of failing
    // the whole seed.
    if (r.calendar_id.empty()) return;
    insert_event(db, r);
    if (guests.empty()) return;
    // Guests belong to the uid, not to the row, and are stored here for the series as a whole. The
    // user's calendars go along to remember_contacts so that their own addresses do not become
    // contacts.
    replace_guests(db, r.ical_uid, kAllOccurrences, guests);
    remember_contacts(db, user_id, guests, calendars, now_ms);
  }
};

// Without a name, the address is shown in its place.
Guest person(const std::string& email, const std::string& name, const char* status,
             bool organizer = false) {
  return {email, name.empty() ? email : name, status, organizer};
}

}  // namespace

void EventService::seed_demo(std::string_view user_id, const DemoCalendars& c) {
  // One transaction covers the whole week, so an error part way does not leave half of it
  // committed.
  store::Transaction tx(db_);
  const date::time_zone* home = find_zone(kHome);
  // The date is taken in London, not in UTC: at 23:30 UTC on a Sunday in summer it is already
  // Monday there, and the next week is laid out.
  const auto today =
      date::floor<date::days>(instant_to_wall(date::floor<std::chrono::seconds>(now_()), *home));
  const date::sys_days today_sys{today.time_since_epoch()};
  // Weekday subtraction wraps to 0 to 6, so a Sunday goes back six days and a Monday none.
  const date::sys_days monday = today_sys - (date::weekday{today_sys} - date::Monday);
  Seeder s{db_,
           now_text(),
           monday,
           [this] { return new_id(); },
           std::string(user_id),
           user_calendars(db_, user_id),
           now_ms()};
  const std::string me = c.primary_email;

  // Overlapping meetings on Monday for the side-by-side and cascade layouts.
  s.put(s.timed(c.primary, "Design review", 0, 10 * 60, 11 * 60));
  // From 10:30 to 11:00 three meetings overlap: the 10:00 review, this one and the 1:1 below.
  s.put(s.timed(c.team, "Roadmap sync", 0, 10 * 60 + 30, 11 * 60 + 30));
  {
    auto r = s.timed(c.primary, "1:1 with Priya", 0, 10 * 60 + 30, 11 * 60);
    r.location = "Room 4B";
    s.put(r);
  }
  {
    auto r = s.timed(c.primary, "Lunch with Sam", 0, 12 * 60 + 30, 13 * 60 + 30);
    r.busy = false;
    r.location = "Dishoom, 12 Upper St Martin's Ln, London WC2H 9FB";
    r.place_id = "pl_dishoom_covent_garden";
    r.place_name = "Dishoom Covent Garden";
    r.lat = 51.5124;
    r.lng = -0.1269;
    s.put(r);
  }
  s.put(s.all_day(c.hidden, "Jordan's birthday", 2, 1));
  // Tuesday: focus time, the same standup in both accounts, an HTML description.
  {
    auto r = s.timed(c.primary, "Deep work", 1, 9 * 60 + 30, 11 * 60 + 30);
    r.event_type = "focusTime";
    s.put(r);
  }
  {
    auto a = s.timed(c.primary, "Standup", 1, 9 * 60, 9 * 60 + 15);
    auto b = s.timed(c.second, "Standup – Team A", 1, 9 * 60, 9 * 60 + 15);
    // The shared uid makes the two rows copies of one meeting in two accounts. Guests are stored
    // by uid, so putting them with the first copy serves both, and the second is put without any.
    b.ical_uid = a.ical_uid;
    a.meeting_url = b.meeting_url = "https://meet.google.com/abc-defg-hij";
    a.organizer_email = b.organizer_email = me;
    s.put(a, {person(me, "", "accepted", true), person(c.second_email, "", "accepted"),
              person("lee@example.com", "Lee Chen", "accepted")});
    s.put(b);
  }
  {
    auto r = s.timed(c.primary, "Vendor demo", 1, 14 * 60, 15 * 60);
    r.meeting_url = "https://zoom.us/j/5551234567";
    // The meeting link is repeated as the location, so a client has to cope with a place that is
    // really a link.
    r.location = "https://zoom.us/j/5551234567";
    r.description =
        "<p>Agenda: <b>live demo</b> and <a href=\"https://example.com/agenda\">the agenda</a>."
        "</p><script>alert('injected')</script><p onclick=\"alert(1)\">Questions welcome</p>";
    s.put(r);
  }
  {
    // Crosses midnight: 23:30 on Tuesday to 07:15 on Wednesday.
    auto r = s.timed(c.primary, "Night train to Edinburgh", 1, 23 * 60 + 30, 31 * 60 + 15);
    r.location = "London Euston";
    s.put(r);
  }
  // Wednesday.
  {
    auto r = s.timed(c.primary, "Quick check-in", 2, 16 * 60, 16 * 60 + 10);
    r.meeting_url = "https://teams.microsoft.com/l/meetup-join/19%3ameeting_demo";
    s.put(r);
  }
  {
    auto r = s.timed(c.primary, "Read the brief", 2, 8 * 60, 8 * 60 + 30);
    // Each link is followed by punctuation that is not part of it: a bracket, a comma, a full stop
    // or an exclamation mark among them.
    r.description =
        "Background reading (https://example.com/brief). Slides: https://example.com/slides, "
        "notes at https://example.com/notes!";
    r.location = "TBD";
    s.put(r);
  }
  {
    auto r = s.timed(c.colleague, "Colleague: budget review", 2, 11 * 60, 12 * 60);
    r.location = "+1 555 0100";
    s.put(r);
  }
  s.put(s.all_day(c.primary, "Team offsite", 2, 3));
  // Thursday: another zone, an unanswered invitation, out of office.
  {
    // 09:00 to 10:00 in Tokyo is 00:00 to 01:00 UTC, so at home it falls in the first hours of the
    // same Thursday.
    auto r = s.timed(c.primary, "Call with Tokyo office", 3, 9 * 60, 10 * 60, "Asia/Tokyo");
    r.location = "会議室A";
    s.put(r);
  }
  {
    auto r = s.timed(c.primary, "Quarterly business review", 3, 15 * 60, 16 * 60);
    r.organizer_email = "dana@partner.example";
    r.location = "東京都千代田区丸の内1-9-1";
    std::vector<Guest> guests = {person("dana@partner.example", "Dana Ortiz", "accepted", true),
                                 person(me, "", "needsAction")};
    const char* names[] = {"Ava", "Ben", "Cleo", "Dev", "Eli", "Fay", "Gus", "Hana", "Ivo"};
    const char* answers[] = {"accepted", "tentative", "declined", "needsAction"};
    int i = 0;
    for (const char* n : names) {
      // Nine names cycle through four answers: Ava, Eli and Ivo accept, and the other three
      // answers get two names each. With the organizer and the user that makes eleven guests.
      guests.push_back(person(std::string(n) + "@partner.example", n, answers[i++ % 4]));
    }
    s.put(r, guests);
  }
  {
    auto r = s.timed(c.primary, "Out of office", 3, 13 * 60, 18 * 60);
    r.event_type = "outOfOffice";
    // Only the mode is stored and nothing is declined here. The business review at 15:00 lies
    // inside this 13:00 to 18:00 block and still waits for an answer, so switching auto-decline on
    // has something to act on.
    r.auto_decline_mode = "declineOnlyNewConflictingInvitations";
    s.put(r);
  }
  {
    auto r = s.timed(c.colleague, "Out of office (Jordan)", 3, 9 * 60, 17 * 60);
    r.event_type = "outOfOffice";
    r.auto_decline_mode = "declineNone";
    s.put(r);
  }
  {
    auto r = s.timed(c.family, "School play", 3, 18 * 60, 19 * 60 + 30);
    r.location = "서울특별시 종로구 세종대로 175";
    s.put(r);
  }
  // Friday: a flight across two zones, travel blocks.
  s.put(s.timed(c.primary, "Flight NH 110 Tokyo → New York", 4, 11 * 60, 10 * 60 + 30, "Asia/Tokyo",
                "America/New_York"));
  {
    auto meeting = s.timed(c.primary, "Client workshop", 4, 15 * 60, 17 * 60);
    meeting.location = "1 Canada Square, London E14 5AB";
    auto travel = s.timed(c.primary, "Train → 1 Canada Square", 4, 14 * 60 + 20, 14 * 60 + 50);
    travel.description = "Leave by 14:20.\nAdded by Ferrowin";
    // The meeting already has its id from base, so the travel block can point to it before either
    // is stored.
    travel.travel_for_event_id = meeting.id;
    s.put(meeting);
    s.put(travel);
    auto old = s.timed(c.primary, "Drive: Heathrow", 4, 6 * 60, 7 * 60);
    // Unlike the block above, this one has no travel_for_event_id; only its text shows that it is
    // travel.
    old.description = "Added by Tarnwick";
    s.put(old);
  }
  s.put(s.all_day(c.holidays, "Bank holiday", 7, 1));
  s.put(s.all_day(c.family, "Grandma visiting", 5, 2));

  // A weekly series that started half a year ago, so it crosses a daylight-saving
  // change; this week's occurrence is moved, next week's is deleted.
  {
    // Starts 182 days before this Monday. The wall time stays 09:30 in New York while the UTC time
    // moves between 13:30 and 14:30 with daylight saving.
    auto r = s.timed(c.primary, "Weekly planning", -26 * 7, 9 * 60 + 30, 10 * 60 + 15,
                     "America/New_York");
    r.rrule = "FREQ=WEEKLY;BYDAY=MO";
    s.put(r);
    // Must use the series' own start time, since an exception is tied to its occurrence by the
    // original start.
    const auto occ_wall = [&](int day) {
      return LocalSeconds{(monday + date::days{day}).time_since_epoch()} +
             std::chrono::minutes(9 * 60 + 30);
    };
    const date::time_zone* ny = find_zone("America/New_York");
    ExceptionRow moved;
    moved.series_id = r.id;
    // The original start is the instant the rule gives, not the new time. The new one, set below,
    // is Tuesday from 11:00 to 11:45.
    moved.original_start = format_instant(wall_to_instant(occ_wall(0), *ny));
    moved.timing =
        resolve_timing(false, Seeder::wall(monday + date::days{1}, 11 * 60),
                       Seeder::wall(monday + date::days{1}, 11 * 60 + 45), "America/New_York")
            .value();
    moved.updated_at = s.now;
    save_exception(db_, moved);
    ExceptionRow deleted;
    deleted.series_id = r.id;
    // Next week's wall time is converted on its own instead of adding seven days to the instant,
    // because the offset can change in between.
    deleted.original_start = format_instant(wall_to_instant(occ_wall(7), *ny));
    deleted.cancelled = true;
    deleted.updated_at = s.now;
    save_exception(db_, deleted);
    if (!r.calendar_id.empty()) save_event(db_, r);
  }
  // A monthly series on the fifth Tuesday, starting at the latest such day on or
  // before this week.
  {
    // Steps back a month at a time from the month of this Monday. ok() is false for a month with
    // only four Tuesdays, and the date check skips a fifth Tuesday after this Sunday. A month that
    // begins on a Tuesday and has 29 days or more has its fifth on the 29th.
    date::year_month ym{date::year_month_day{monday}.year(), date::year_month_day{monday}.month()};
    date::sys_days fifth{};
    for (int i = 0; i < 24; ++i, ym -= date::months{1}) {
      date::year_month_weekday candidate{ym.year(), ym.month(), date::Tuesday[5]};
      if (candidate.ok() && date::sys_days{candidate} <= monday + date::days{6}) {
        fifth = date::sys_days{candidate};
        break;
      }
    }
    // The offset is 1 if the fifth Tuesday is in this week and negative otherwise. The series
    // starts on a day that fits its own rule.
    auto r = s.timed(c.team, "Fifth-Tuesday retro", static_cast<int>((fifth - monday).count()),
                     16 * 60, 17 * 60);
    r.rrule = "FREQ=MONTHLY;BYDAY=5TU";
    s.put(r);
  }
  tx.commit();
}

}  // namespace ferrowin::cloud::events
