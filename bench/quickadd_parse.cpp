// Quick add without the HTTP round trip: the phrase parser alone, and the OCR
// engine alone on one image file (for profiling it with perf).
//
//   ferrowin-cloud-quickadd-bench parse [ROUNDS] < phrases.tsv   (lines: zone TAB [lang TAB] text)
//   ferrowin-cloud-quickadd-bench ocr IMAGE [ROUNDS]
//
// Prints `name: value` lines. Parsing runs under the clock 2026-12-30T10:00:00Z
// with the demo user's contacts, as the service's phrase table does.
#include <date/tz.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "capture/image_reader.hpp"
#include "capture/parser.hpp"
#include "core/text.hpp"

namespace {

using namespace ferrowin::cloud::capture;
using Clock = std::chrono::steady_clock;

constexpr double kParseBudgetMs = 5.0;
constexpr double kOcrBudgetMs = 3000.0;

const std::vector<Contact> kContacts = {
    {"hana@partner.example", "Hana Suzuki"},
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

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// CPU time of this thread: unlike the wall clock it does not count the time the
// scheduler gave to other work on a loaded machine.
double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double quantile(std::vector<double> sorted, double q) {
  std::sort(sorted.begin(), sorted.end());
  auto i = static_cast<std::size_t>(q * static_cast<double>(sorted.size()));
  return sorted[std::min(sorted.size() - 1, i)];
}

ParseContext context_for(const std::string& tz) {
  using namespace std::chrono;
  const sys_seconds now = date::sys_days{date::year{2026} / 12 / 30} + hours{10};
  auto local = date::make_zoned(date::locate_zone(tz), now).get_local_time();
  auto day = date::floor<date::days>(local);
  date::year_month_day ymd{day};
  ParseContext ctx;
  ctx.tz = tz;
  ctx.today = {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
               static_cast<int>(static_cast<unsigned>(ymd.day()))};
  ctx.now_minutes = static_cast<int>(duration_cast<minutes>(local - day).count());
  ctx.contacts = kContacts;
  return ctx;
}

int bench_parse(int rounds) {
  std::vector<std::pair<ParseContext, std::string>> phrases;
  for (std::string line; std::getline(std::cin, line);) {
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    ParseContext ctx = context_for(line.substr(0, tab));
    std::string text = line.substr(tab + 1);
    // An optional language column: zone TAB lang TAB text.
    if (auto second = text.find('\t'); second != std::string::npos) {
      ctx.lang = text.substr(0, second);
      text = text.substr(second + 1);
    }
    phrases.emplace_back(std::move(ctx), std::move(text));
  }
  if (phrases.empty()) {
    std::cerr << "no phrases on standard input (lines: zone TAB [lang TAB] text)\n";
    return 1;
  }
  // The first pass warms up what the service also loads once (zone data, tables).
  auto t_first = Clock::now();
  for (const auto& [ctx, text] : phrases) (void)parse(text, ctx);
  const double first_pass = ms_since(t_first);

  std::vector<double> wall;
  std::vector<double> cpu;
  wall.reserve(phrases.size() * static_cast<std::size_t>(rounds));
  cpu.reserve(wall.capacity());
  std::size_t recognised = 0;
  for (int r = 0; r < rounds; ++r) {
    for (const auto& [ctx, text] : phrases) {
      const double c0 = thread_cpu_ms();
      auto t0 = Clock::now();
      Draft d = parse(text, ctx);
      wall.push_back(ms_since(t0));
      cpu.push_back(thread_cpu_ms() - c0);
      recognised += d.recognised ? 1 : 0;
    }
  }
  const double p99 = quantile(wall, 0.99);
  const double cpu_p99 = quantile(cpu, 0.99);
  std::printf("quickadd_parse_phrases: %zu\n", phrases.size());
  std::printf("quickadd_parse_calls: %zu\n", wall.size());
  std::printf("quickadd_parse_recognised: %zu\n", recognised / static_cast<std::size_t>(rounds));
  std::printf("quickadd_parse_first_pass_ms: %.1f\n", first_pass);
  std::printf("quickadd_parse_median_ms: %.4f\n", quantile(wall, 0.5));
  std::printf("quickadd_parse_p99_ms: %.4f\n", p99);
  std::printf("quickadd_parse_p99_budget_ratio: %.4f\n", p99 / kParseBudgetMs);
  std::printf("quickadd_parse_cpu_median_ms: %.4f\n", quantile(cpu, 0.5));
  std::printf("quickadd_parse_cpu_p99_ms: %.4f\n", cpu_p99);
  std::printf("quickadd_parse_cpu_p99_budget_ratio: %.4f\n", cpu_p99 / kParseBudgetMs);
  return 0;
}

int bench_ocr(const char* path, int rounds) {
  if (!ImageReader::available()) {
    std::puts("# quickadd OCR skipped: this build has no OCR engine");
    return 0;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << path << "\n";
    return 1;
  }
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ImageReader reader;
  std::vector<double> times;
  std::vector<double> cpu;
  std::string recognised_text;
  for (int r = 0; r <= rounds; ++r) {
    const double c0 = thread_cpu_ms();
    auto t0 = Clock::now();
    auto read = reader.read(bytes);
    times.push_back(ms_since(t0));
    cpu.push_back(thread_cpu_ms() - c0);
    if (!read.ok()) {
      std::cerr << "OCR failed: " << read.error().error << "\n";
      return 1;
    }
    recognised_text = *read;
  }
  // The first read also loads the engine's language data.
  std::printf("quickadd_ocr_engine_first_ms: %.0f\n", times.front());
  times.erase(times.begin());
  cpu.erase(cpu.begin());
  const double median = quantile(times, 0.5);
  const double cpu_median = quantile(cpu, 0.5);
  std::printf("quickadd_ocr_engine_median_ms: %.0f\n", median);
  std::printf("quickadd_ocr_engine_budget_ratio: %.2f\n", median / kOcrBudgetMs);
  // The engine reads on this thread alone, so its CPU time is the read's work.
  std::printf("quickadd_ocr_engine_cpu_median_ms: %.0f\n", cpu_median);
  std::printf("quickadd_ocr_engine_cpu_budget_ratio: %.2f\n", cpu_median / kOcrBudgetMs);
  std::printf(
      "# text: %s\n",
      ferrowin::cloud::text::trim(join_japanese_spacing(normalise(recognised_text))).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "parse") return bench_parse(argc > 2 ? std::max(1, std::atoi(argv[2])) : 50);
  if (mode == "ocr" && argc > 2)
    return bench_ocr(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 4);
  std::cerr << "usage: ferrowin-cloud-quickadd-bench parse [ROUNDS] < phrases.tsv\n"
               "       ferrowin-cloud-quickadd-bench ocr IMAGE [ROUNDS]\n";
  return 2;
}
