/*
 * Checks how window states are saved, read back and adapted to the monitors present. The file
 * tests write into a temporary folder and load again: a good file must return the same fields,
 * while damaged, oversized or special files must give no state and must not block. The placement
 * tests pass a saved state and a monitor list to usable_window_state, which drops the state or
 * returns it with its size raised to a minimum and cut to a work area. Most start from sample()
 * and change just the fields that matter.
 */
#include "lib/window_state.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

namespace ferrowin {
namespace {

namespace fs = std::filesystem;

const std::vector<PixelRect> kNoMonitors{};
const std::vector<PixelRect> kOneMonitor{{0, 0, 1920, 1080}};
// Each rectangle is x, y, width, height. The second monitor joins the first at x = 1920 and starts
// 200 pixels higher, so it spans x 1920 to 4480 and y -200 to 1240.
const std::vector<PixelRect> kTwoMonitors{{0, 0, 1920, 1080}, {1920, -200, 2560, 1440}};

// No two numbers are equal and some are negative, so a swapped field or a lost sign shows up in a
// comparison.
WindowState sample() {
  WindowState s;
  s.width = 1400;
  s.height = 900;
  s.x = -40;
  s.y = 30;
  s.prev_x = 12;
  s.prev_y = -7;
  s.maximized = true;
  s.visible = true;
  s.decorated = false;
  s.fullscreen = false;
  return s;
}

class TempDir {
 public:
  TempDir() {
    // mkdtemp changes the text in place, which is why the template is held in a non-const string.
    std::string tmpl = (fs::temp_directory_path() / "ferrowin-state-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the whole test run.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write(const fs::path& file, const std::string& text) {
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete when the function returns. Binary mode keeps odd bytes as they are.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

TEST(WindowStateFile, RoundTripsEveryField) {
  TempDir dir;
  // The folder "nested" does not exist yet, so saving has to create it.
  const fs::path file = dir.path() / "nested" / ".window-state.json";
  WindowStates states{{"main", sample()}};
  std::string error;
  ASSERT_TRUE(save_window_states(file, states, &error)) << error;
  EXPECT_EQ(load_window_states(file), states);
  // Only the file itself is left behind, no temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator{}), 1);
}

TEST(WindowStateFile, WritesTheDocumentedFormat) {
  // The output is compared after parsing, not as text, so key order and spacing are free to change
  // while names and types are not.
  auto text = serialize_window_states({{"main", sample()}});
  auto parsed = parse_window_states(
      R"({"main":{"width":1400,"height":900,"x":-40,"y":30,"prev_x":12,"prev_y":-7,)"
      R"("maximized":true,"visible":true,"decorated":false,"fullscreen":false}})");
  EXPECT_EQ(parse_window_states(text), parsed);
  EXPECT_EQ(parsed.at("main"), sample());
}

TEST(WindowStateFile, ReplacingKeepsTheOldFileUntilTheNewOneIsComplete) {
  TempDir dir;
  const fs::path file = dir.path() / ".window-state.json";
  ASSERT_TRUE(save_window_states(file, {{"main", sample()}}));
  WindowState moved = sample();
  moved.x = 500;
  // The target exists by now, so this save must replace it without an error, and the load below
  // must see the new x and not the old -40.
  ASSERT_TRUE(save_window_states(file, {{"main", moved}}));
  EXPECT_EQ(load_window_states(file).at("main").x, 500);
}

TEST(WindowStateFile, UnwritableDirectoryReportsAnError) {
  TempDir dir;
  // A regular file stands where a directory is needed. That fails for every user, whereas removed
  // write permission would not stop root.
  const fs::path blocker = dir.path() / "not-a-dir";
  write(blocker, "x");
  std::string error;
  EXPECT_FALSE(save_window_states(blocker / ".window-state.json", {{"main", sample()}}, &error));
  EXPECT_FALSE(error.empty());
}

TEST(WindowStateFile, MissingFileGivesNoState) {
  TempDir dir;
  EXPECT_TRUE(load_window_states(dir.path() / "absent.json").empty());
}

struct DamagedCase {
  const char* name;
  const char* text;
};

// gtest finds this overload by the argument's type and prints the case name instead of raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, FallsBackToDefaults) {
  TempDir dir;
  const fs::path file = dir.path() / ".window-state.json";
  write(file, GetParam().text);
  auto states = load_window_states(file);
  // The load result goes through usable_window_state as well, so it does not matter which step
  // turns a bad record down: a zero size, for instance, is well-formed JSON and has in-range
  // numbers.
  EXPECT_FALSE(usable_window_state(states, "main", kOneMonitor, 800, 560).has_value());
}

// Many of these records are valid but for one thing. 4294967296 is one more than a 32-bit unsigned
// width can hold, and 2147483648 one more than a signed x, so both must be refused and not
// wrapped. The last argument names each test after its case, which is why the names use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(
        DamagedCase{"empty", ""},
        DamagedCase{"truncated", R"({"main":{"width":1400,"height":900,"x":10,"y":)"},
        DamagedCase{"not_json", "width=1400"}, DamagedCase{"array", "[1,2,3]"},
        DamagedCase{"null_record", R"({"main":null})"},
        DamagedCase{"missing_field",
                    R"({"main":{"width":1400,"height":900,"x":10,"y":10,"prev_x":0,)"
                    R"("prev_y":0,"maximized":false,"visible":true,"decorated":true}})"},
        DamagedCase{"string_number",
                    R"({"main":{"width":"1400","height":900,"x":10,"y":10,"prev_x":0,)"
                    R"("prev_y":0,"maximized":false,"visible":true,"decorated":true,)"
                    R"("fullscreen":false}})"},
        DamagedCase{"negative_width",
                    R"({"main":{"width":-5,"height":900,"x":10,"y":10,"prev_x":0,)"
                    R"("prev_y":0,"maximized":false,"visible":true,"decorated":true,)"
                    R"("fullscreen":false}})"},
        DamagedCase{"width_over_u32",
                    R"({"main":{"width":4294967296,"height":900,"x":10,"y":10,"prev_x":0,)"
                    R"("prev_y":0,"maximized":false,"visible":true,"decorated":true,)"
                    R"("fullscreen":false}})"},
        DamagedCase{"x_over_i32",
                    R"({"main":{"width":1400,"height":900,"x":2147483648,"y":10,"prev_x":0,)"
                    R"("prev_y":0,"maximized":false,"visible":true,"decorated":true,)"
                    R"("fullscreen":false}})"},
        DamagedCase{"fractional",
                    R"({"main":{"width":1400.5,"height":900,"x":10,"y":10,"prev_x":0,)"
                    R"("prev_y":0,"maximized":false,"visible":true,"decorated":true,)"
                    R"("fullscreen":false}})"},
        DamagedCase{"bool_as_int", R"({"main":{"width":1400,"height":900,"x":10,"y":10,"prev_x":0,)"
                                   R"("prev_y":0,"maximized":0,"visible":true,"decorated":true,)"
                                   R"("fullscreen":false}})"},
        DamagedCase{"zero_size", R"({"main":{"width":0,"height":0,"x":10,"y":10,"prev_x":0,)"
                                 R"("prev_y":0,"maximized":false,"visible":true,"decorated":true,)"
                                 R"("fullscreen":false}})"},
        DamagedCase{"other_label_only",
                    R"({"settings":{"width":1400,"height":900,"x":10,"y":10,"prev_x":0,)"
                    R"("prev_y":0,"maximized":false,"visible":true,"decorated":true,)"
                    R"("fullscreen":false}})"},
        DamagedCase{"binary", "\x01\xff\xfe{\"main\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowStateFile, ADamagedRecordDoesNotSpoilTheOthers) {
  // The "other" record has a text as its width and is dropped alone. The unknown key "extra" in
  // the good record is ignored, so files with additional fields stay readable.
  auto states = parse_window_states(
      R"({"other":{"width":"x"},"main":{"width":1000,"height":700,"x":5,"y":6,"prev_x":5,)"
      R"("prev_y":6,"maximized":false,"visible":true,"decorated":true,"fullscreen":false,)"
      R"("extra":"ignored"}})");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states.at("main").width, 1000u);
}

struct PlacementCase {
  const char* name;
  std::int32_t x, y;
  std::uint32_t width, height;
  // Points at one of the constant lists above, so a case stays small and the list outlives it.
  const std::vector<PixelRect>* monitors;
  bool usable;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, KeepsOnlyPositionsOnSomeMonitor) {
  const auto& c = GetParam();
  WindowState s = sample();
  s.x = c.x;
  s.y = c.y;
  s.width = c.width;
  s.height = c.height;
  // The last two numbers are the minimum width and height. Only whether a state comes back is
  // checked here; the resulting size has its own tests.
  auto result = usable_window_state({{"main", s}}, "main", *c.monitors, 800, 560);
  EXPECT_EQ(result.has_value(), c.usable);
}

// partly_off_left spans x -1000 to 280, so 280 pixels remain visible. just_past_right_edge starts
// at 1920, while the monitor's last column is 1919. huge_offsets ends at -2147483648 + 4294967295
// = 2147483647, so it covers the monitor, but only if the sum is done in more than 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        PlacementCase{"inside", 100, 100, 1280, 840, &kOneMonitor, true},
        PlacementCase{"partly_off_left", -1000, 100, 1280, 840, &kOneMonitor, true},
        PlacementCase{"far_right", 5000, 100, 1280, 840, &kOneMonitor, false},
        PlacementCase{"just_past_right_edge", 1920, 0, 1280, 840, &kOneMonitor, false},
        PlacementCase{"above", 100, -2000, 1280, 840, &kOneMonitor, false},
        PlacementCase{"second_monitor", 2500, -100, 1280, 840, &kTwoMonitors, true},
        PlacementCase{"second_monitor_unplugged", 2500, -100, 1280, 840, &kOneMonitor, false},
        PlacementCase{"no_monitors", 0, 0, 1280, 840, &kNoMonitors, false},
        PlacementCase{"huge_offsets", INT32_MIN, INT32_MIN, UINT32_MAX, UINT32_MAX, &kOneMonitor,
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowStatePlacement, RaisesTooSmallSizesToTheMinimum) {
  // The window sits at 0, 0 so that its position is valid and only the size is at stake.
  WindowState s = sample();
  s.x = 0;
  s.y = 0;
  s.width = 300;
  s.height = 200;
  auto result = usable_window_state({{"main", s}}, "main", kOneMonitor, 800, 560);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->width, 800u);
  EXPECT_EQ(result->height, 560u);
}

TEST(WindowStatePlacement, FitsHugeSizesIntoTheWorkAreaTheyMostlyCover) {
  // "mostly on the second" starts at x = 2000, to the right of the first monitor, so it is cut to
  // the full 2560 by 1440 of the second. "wider only" shows that each dimension is fitted by
  // itself: 5000 becomes 1920 while 700 stays.
  struct Case {
    const char* name;
    std::int32_t x, y;
    std::uint32_t width, height;
    const std::vector<PixelRect>* areas;
    std::uint32_t fitted_width, fitted_height;
  } cases[] = {
      {"huge", 0, 0, 100000, 100000, &kOneMonitor, 1920, 1080},
      {"fits already", 100, 100, 1280, 840, &kOneMonitor, 1280, 840},
      {"mostly on the second", 2000, 0, 100000, 100000, &kTwoMonitors, 2560, 1440},
      {"wider only", 0, 0, 5000, 700, &kOneMonitor, 1920, 700},
  };
  for (const auto& c : cases) {
    WindowState s = sample();
    s.x = c.x;
    s.y = c.y;
    s.width = c.width;
    s.height = c.height;
    auto restored = usable_window_state({{"main", s}}, "main", *c.areas, 800, 560);
    ASSERT_TRUE(restored) << c.name;
    EXPECT_EQ(restored->width, c.fitted_width) << c.name;
    EXPECT_EQ(restored->height, c.fitted_height) << c.name;
    // What is saved on the way out is fitted the same way, so a bad size never sticks.
    auto saved = fit_window_state(s, *c.areas, 800, 560);
    EXPECT_EQ(saved.width, c.fitted_width) << c.name;
    EXPECT_EQ(saved.height, c.fitted_height) << c.name;
  }
  // The minimum wins over a work area smaller than it; without areas only it applies.
  WindowState tiny = sample();
  tiny.x = tiny.y = 0;
  // The saved width of 1400 is wider than the 640-pixel area, yet the result is 800 and not 640,
  // so the minimum has to be applied after the cut.
  EXPECT_EQ(fit_window_state(tiny, {{0, 0, 640, 480}}, 800, 560).width, 800u);
  tiny.width = 100000;
  // With no area to fit into there is no upper bound, and 100000 passes unchanged.
  EXPECT_EQ(fit_window_state(tiny, kNoMonitors, 800, 560).width, 100000u);
}

// Where the compositor places the window, a saved position that is on no
// monitor must not cost the user the saved size and state, and it is kept
// as it was for a later session that does use it.
TEST(WindowStatePlacement, CompositorPlacementUsesSizeAndStateOnly) {
  // In the "huge" case x = 2500 lies on the second monitor, yet the size is fitted to the first,
  // 1920 by 1080, because the saved position has no say here. With no monitors the size is kept as
  // it is.
  struct Case {
    const char* name;
    std::int32_t x, y;
    std::uint32_t width, height;
    const std::vector<PixelRect>* monitors;
    std::uint32_t fitted_width, fitted_height;
  } cases[] = {
      {"off every monitor", 5000, 5000, 1000, 700, &kOneMonitor, 1000, 700},
      {"far negative", INT32_MIN, INT32_MIN, 1000, 700, &kOneMonitor, 1000, 700},
      {"huge, fitted to the first monitor", 2500, 0, 100000, 100000, &kTwoMonitors, 1920, 1080},
      {"too small", 0, 0, 300, 200, &kOneMonitor, 800, 560},
      {"no monitors known", 5000, 5000, 1000, 700, &kNoMonitors, 1000, 700},
  };
  for (const auto& c : cases) {
    WindowState s = sample();
    s.x = c.x;
    s.y = c.y;
    s.width = c.width;
    s.height = c.height;
    // With the placement used in the tests above, a position such as 5000, 5000 would drop the
    // whole state.
    auto restored = usable_window_state({{"main", s}}, "main", *c.monitors, 800, 560,
                                        WindowPlacement::kCompositor);
    ASSERT_TRUE(restored) << c.name;
    EXPECT_EQ(restored->width, c.fitted_width) << c.name;
    EXPECT_EQ(restored->height, c.fitted_height) << c.name;
    EXPECT_EQ(restored->x, c.x) << c.name;
    EXPECT_EQ(restored->y, c.y) << c.name;
    EXPECT_TRUE(restored->maximized) << c.name;
  }
  WindowState empty = sample();
  // Compositor placement waives the check of the position, not that of the size: a zero width
  // still makes the record unusable.
  empty.width = 0;
  EXPECT_FALSE(usable_window_state({{"main", empty}}, "main", kOneMonitor, 800, 560,
                                   WindowPlacement::kCompositor));
}

// Runs `load` with a deadline; `release` unblocks it if it hangs, so the test fails
// instead of hanging. The deadline only tells a hang: a loaded machine is far quicker.
WindowStates load_within(const fs::path& file, const std::function<void()>& release = {}) {
  // The file is read on its own thread, so a read that blocks cannot stop the deadline from being
  // noticed. The path is captured by copy.
  auto loading = std::async(std::launch::async, [file] { return load_window_states(file); });
  if (loading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // The failure is recorded without leaving the function, so that the release below still gets
    // its chance to free the blocked thread.
    ADD_FAILURE() << "reading " << file << " did not end within 30 s";
    if (release) release();
  }
  // get waits for the thread to end, however long that takes, which is why release has to run
  // before it.
  return loading.get();
}

TEST(WindowStateFile, SpecialFilesAtThePathAreIgnoredWithoutBlocking) {
  TempDir dir;
  // A valid record, so when a file that starts with it yields nothing, its content is not to
  // blame.
  const std::string good =
      R"({"main":{"width":1000,"height":700,"x":5,"y":6,"prev_x":5,"prev_y":6,)"
      R"("maximized":false,"visible":true,"decorated":true,"fullscreen":false}})";

  const auto directory = dir.path() / "directory.json";
  fs::create_directory(directory);
  EXPECT_TRUE(load_within(directory).empty());

  const auto fifo = dir.path() / "fifo.json";
  // Opening a FIFO for reading normally blocks until some process opens it for writing, and nobody
  // does so here unless the deadline passes.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(load_within(fifo, [&] {
                // Opening and closing the write end lets a blocked reader go on and see the end of
                // the file. With O_NONBLOCK the open fails at once if no reader is there, so the
                // release itself cannot hang.
                int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
              }).empty());

  const auto zero = dir.path() / "zero.json";
  // Reading /dev/zero never reaches an end, so a loader that read until end of file would not
  // return. The link must be judged by the device it leads to.
  fs::create_symlink("/dev/zero", zero);
  EXPECT_TRUE(load_within(zero).empty());

  // A huge file is refused by its size, not read: sparse, so the test stays cheap.
  const auto huge = dir.path() / "huge.json";
  write(huge, good);
  // The file grows to 512 << 20 = 536870912 bytes, and the added part is a hole that takes up
  // hardly any disk space.
  fs::resize_file(huge, std::uintmax_t{512} << 20);
  EXPECT_TRUE(load_within(huge).empty());

  // A link to a good regular file is still read.
  const auto target = dir.path() / "target.json";
  write(target, good);
  const auto link = dir.path() / "link.json";
  fs::create_symlink(target, link);
  // This rules out that the /dev/zero case passed merely because links are refused in general.
  EXPECT_EQ(load_within(link).size(), 1u);
}

}  // namespace
}  // namespace ferrowin
