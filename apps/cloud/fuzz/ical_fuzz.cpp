// Fuzzing the iCalendar reader and writer. One input is one file. Reading may
// skip components but never crash or throw; and whatever it reads must write
// out as a file that reads back as the same events (UIDs, times, zones, rules),
// since an export is only as good as the next import of it.
//
// Built like the request fuzzer: with libFuzzer (-DFERROWIN_CLOUD_LIBFUZZER=ON)
// or as a seeded mutation driver:
//   ferrowin-cloud-ical-fuzz [--seconds N] [--seed N]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ical/calendar.hpp"

namespace {

using namespace ferrowin::cloud;

// std::cerr is unbuffered, so the whole input is out before abort ends the process; libFuzzer
// takes the abort as a crash.
[[noreturn]] void fail(std::string_view what, std::string_view input) {
  std::cerr << "ferrowin-cloud-ical-fuzz: " << what << "\n--- input ---\n" << input << "\n";
  std::abort();
}

// Compares a component read from the input (a) with the same one read back from our own file (b),
// and stops at the first difference. Guests and alarms are compared by number, not by content.
void same(const ical::Component& a, const ical::Component& b, std::string_view input) {
  const auto check = [&](bool equal, const char* what) {
    if (!equal)
      fail("the " + std::string(what) + " of " + a.uid + " changed on its way out and back in",
           input);
  };
  // The temporary string behind c_str() lives until the end of this statement, so the pointer is
  // valid while check runs.
  check(a.uid == b.uid, ("UID (now \"" + b.uid + "\")").c_str());
  check(a.timing.all_day == b.timing.all_day, "all-day flag");
  check(a.timing.start_utc == b.timing.start_utc && a.timing.end_utc == b.timing.end_utc,
        "instants");
  // Instants and walls both have to match, since one can survive without the other: 09:00 in
  // Berlin on 2 March 2026 is 08:00 UTC, and coming back as 08:00 UTC would keep the instant but
  // change the wall time.
  check(a.timing.start_wall == b.timing.start_wall && a.timing.end_wall == b.timing.end_wall,
        "walls");
  check(a.rrule == b.rrule, "repeat rule");
  check(a.exdates == b.exdates, "excluded dates");
  check(a.rdates == b.rdates, "added dates");
  check(a.recurrence_id == b.recurrence_id, "occurrence");
  check(a.status == b.status && a.busy == b.busy, "status");
  check(a.attendees.size() == b.attendees.size(), "guest list");
  check(a.alarms.size() == b.alarms.size(), "alarms");
  // An event without reminders of its own compares as the word defaults, which spares reading an
  // empty optional and makes a lost list show.
  const auto reminders = [](const ical::Component& c) {
    return c.reminders ? events::reminders_text(*c.reminders) : std::string("defaults");
  };
  check(reminders(a) == reminders(b), "reminders");
}

// Reads the input, writes what was read, reads that again and compares the two readings. The input
// text is not the yardstick, so parts the first read skipped may be missing.
void run_one(std::string_view input) {
  // Both reads must use one zone for times that name none: the seed at 10:00 on 1 March 2026 is
  // 15:00 UTC here, and a second zone would shift it and report a false difference.
  const auto& floating = *date::locate_zone("America/New_York");
  const ical::Parsed first = ical::parse_calendar(input, floating);
  if (first.events.empty()) return;
  const std::string out = ical::to_vcalendar(first.events, "Fuzz");
  const ical::Parsed back = ical::parse_calendar(out, floating);
  // The input may have skipped parts, our own file may not. Checked before the count, so that a
  // dropped event is reported with the reader's reason.
  if (!back.skipped.empty()) {
    fail("our own file has a skipped part: " + back.skipped[0].reason + "\n--- written ---\n" + out,
         input);
  }
  // Events are paired by position, so writer and reader have to keep their order, and the counts
  // must agree before the loop indexes back.events. The same goes for the overrides.
  if (back.events.size() != first.events.size()) fail("events lost on the way out", input);
  for (std::size_t i = 0; i < first.events.size(); ++i) {
    same(first.events[i].main, back.events[i].main, input);
    if (first.events[i].overrides.size() != back.events[i].overrides.size()) {
      fail("overrides lost on the way out", input);
    }
    for (std::size_t k = 0; k < first.events[i].overrides.size(); ++k) {
      same(first.events[i].overrides[k], back.events[i].overrides[k], input);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run_one(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

#ifndef FERROWIN_CLOUD_LIBFUZZER
namespace {

std::vector<std::string> seeds() {
  const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Fuzz//EN\r\n";
  const std::string tail = "END:VCALENDAR\r\n";
  // The October rule drops the offset from +0200 to +0100 at 03:00, so 02:30 on 25 October 2026,
  // the start of event b, happens twice: at 00:30 and 01:30 UTC.
  const std::string zone =
      "BEGIN:VTIMEZONE\r\nTZID:Custom\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
      "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
      "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\n"
      "TZOFFSETTO:+0200\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
      "END:VTIMEZONE\r\n";
  // Event a repeats on 2, 9, 16, 23 and 30 March; the 9th is excluded, the 14th added and the 16th
  // moved to 11:00. The other files bring a zone defined in the file, all-day dates, a time
  // without a zone and one with both TZID and Z.
  return {
      head +
          "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Europe/Berlin:20260302T090000\r\n"
          "DTEND;TZID=Europe/Berlin:20260302T100000\r\nSUMMARY:Weekly\\, sync\r\n"
          "RRULE:FREQ=WEEKLY;COUNT=5\r\nEXDATE;TZID=Europe/Berlin:20260309T090000\r\n"
          "RDATE;TZID=Europe/Berlin:20260314T090000\r\n"
          "ORGANIZER;CN=Ana:mailto:ana@example.org\r\n"
          "ATTENDEE;CN=Bo;PARTSTAT=ACCEPTED:mailto:bo@example.org\r\n"
          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nDESCRIPTION:x\r\nEND:VALARM\r\n"
          "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:a\r\n"
          "RECURRENCE-ID;TZID=Europe/Berlin:20260316T090000\r\n"
          "DTSTART;TZID=Europe/Berlin:20260316T110000\r\nSUMMARY:Moved\r\nEND:VEVENT\r\n" +
          tail,
      head + zone +
          "BEGIN:VEVENT\r\nUID:b\r\nDTSTART;TZID=Custom:20261025T023000\r\n"
          "DURATION:PT1H\r\nSTATUS:CANCELLED\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\n" +
          tail,
      head +
          "BEGIN:VEVENT\r\nUID:c\r\nDTSTART;VALUE=DATE:20260301\r\nDTEND;VALUE=DATE:20260303\r\n"
          "RRULE:FREQ=YEARLY\r\nEXDATE;VALUE=DATE:20270301\r\nLOCATION:Home\r\n"
          "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT15H\r\nEND:VALARM\r\n"
          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER;RELATED=END:PT0S\r\n"
          "END:VALARM\r\n"
          "DESCRIPTION:long line that is folded at some point because it goes on and on and\r\n"
          "  on\r\nURL:https://example.org/\r\nEND:VEVENT\r\n"
          "BEGIN:VEVENT\r\nUID:d\r\nDTSTART:20260301T100000\r\nEND:VEVENT\r\n"
          "BEGIN:VEVENT\r\nUID:e\r\nDTSTART;TZID=Tokyo Standard Time:20260301T100000Z\r\n"
          "END:VEVENT\r\n" +
          tail,
  };
}

// mutate inserts these as C strings, so an entry must not hold a zero byte: the text after it
// would be lost. Entries without a line end can land inside an existing line.
constexpr const char* kDictionary[] = {"BEGIN:VEVENT\r\n",
                                       "END:VEVENT\r\n",
                                       "BEGIN:VCALENDAR\r\n",
                                       "END:VCALENDAR\r\n",
                                       "BEGIN:VALARM\r\n",
                                       "END:VALARM\r\n",
                                       "TRIGGER:-P1DT15H\r\n",
                                       "TRIGGER;VALUE=DATE-TIME:20260302T074500Z\r\n",
                                       ";RELATED=END",
                                       "REPEAT:2\r\nDURATION:PT5M\r\n",
                                       "BEGIN:VTIMEZONE\r\n",
                                       "END:VTIMEZONE\r\n",
                                       "DTSTART:",
                                       "DTEND:",
                                       "DTSTART;VALUE=DATE:",
                                       ";TZID=",
                                       "TZID=Custom",
                                       "Europe/London",
                                       "W. Europe Standard Time",
                                       "/mozilla.org/20050126_1/Asia/Tokyo",
                                       "RRULE:FREQ=DAILY",
                                       ";COUNT=",
                                       ";UNTIL=20260101T000000Z",
                                       ";BYDAY=MO,-1SU",
                                       ";INTERVAL=0",
                                       "RECURRENCE-ID:",
                                       "EXDATE:",
                                       "RDATE;VALUE=PERIOD:20260301T100000Z/PT1H",
                                       "DURATION:P1W",
                                       "DURATION:-PT1H",
                                       "20261231T235959",
                                       "99991231",
                                       "00000101",
                                       "T",
                                       "Z",
                                       ":",
                                       ";",
                                       ",",
                                       "\\n",
                                       "\\",
                                       "\r\n ",
                                       "\r\n",
                                       "\n",
                                       "\xff",
                                       "\xc3",
                                       "\xed\xa0\x80",
                                       "mailto:",
                                       "CN=\"a:b\"",
                                       "PARTSTAT=DECLINED",
                                       "STATUS:CANCELLED",
                                       "TRANSP:TRANSPARENT",
                                       "UID:a\r\n",
                                       "UID:\r\n",
                                       "X-LIC-ERROR:x\r\n"};

std::string mutate(std::string s, std::mt19937_64& rng) {
  // With n of 0 the upper end of the range, n - 1, would wrap round to the largest size_t, so that
  // case answers 0 without drawing.
  auto pick = [&](std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  const int rounds = 1 + static_cast<int>(pick(6));
  for (int i = 0; i < rounds; ++i) {
    const std::size_t at = pick(s.size() + 1);
    switch (pick(5)) {
      case 0:
        if (!s.empty()) s[pick(s.size())] = static_cast<char>(pick(256));
        break;
      case 1:
        // at can equal the size, so it steps back by one to hit a byte: in a text of 10 bytes, an
        // at of 10 erases the last. erase cuts a count that runs past the end.
        if (!s.empty()) s.erase(at > 0 ? at - 1 : 0, 1 + pick(24));
        break;
      case 2:
        s.insert(std::min(at, s.size()), kDictionary[pick(std::size(kDictionary))]);
        break;
      case 3: {  // duplicate a run of lines
        if (s.empty()) break;
        const std::size_t from = pick(s.size());
        // substr makes a copy first, so the insert does not read from the string it is changing.
        s.insert(std::min(at, s.size()), s.substr(from, 1 + pick(200)));
        break;
      }
      default:
        // Changes the first digit at or after at, and nothing if none follows. The break leaves
        // the loop, not the switch.
        for (std::size_t k = at; k < s.size(); ++k) {
          if (s[k] >= '0' && s[k] <= '9') {
            s[k] = static_cast<char>('0' + pick(10));
            break;
          }
        }
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  std::uint64_t seed = std::random_device{}();
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i];
    if (arg == "--seconds") seconds = std::atof(argv[i + 1]);
    if (arg == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
  }
  // Printed before the first input, so the seed is on record even if one of the starting files
  // fails.
  std::cerr << "ferrowin-cloud-ical-fuzz: seed " << seed << ", " << seconds << " s\n";
  std::mt19937_64 rng(seed);
  auto corpus = seeds();
  // The seeds run unmutated and before the clock starts, so a reader that fails on plain files
  // shows it even with --seconds 0.
  for (const auto& s : corpus) run_one(s);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::size_t runs = 0;
  while (std::chrono::steady_clock::now() < until) {
    for (int batch = 0; batch < 32; ++batch) {
      std::string input = mutate(
          corpus[std::uniform_int_distribution<std::size_t>(0, corpus.size() - 1)(rng)], rng);
      run_one(input);
      ++runs;
      // At most every fifth input joins, whether or not it still holds events. The size limit
      // matters because a single round can add 200 bytes and kept inputs are mutated again.
      if (corpus.size() < 2048 && runs % 5 == 0 && input.size() < 20000) {
        corpus.push_back(std::move(input));
      }
    }
  }
  std::cerr << "ferrowin-cloud-ical-fuzz: " << runs << " files, no failure\n";
  return 0;
}
#endif
