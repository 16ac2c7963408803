#include "lib/window_state.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ferrowin {
namespace {

namespace fs = std::filesystem;

const std::vector<PixelRect> kNoMonitors{};
const std::vector<PixelRect> kOneMonitor{{0, 0, 1920, 1080}};
const std::vector<PixelRect> kTwoMonitors{{0, 0, 1920, 1080}, {1920, -200, 2560, 1440}};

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
    std::string tmpl = (fs::temp_directory_path() / "ferrowin-state-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

TEST(WindowStateFile, RoundTripsEveryField) {
  TempDir dir;
  const fs::path file = dir.path() / "nested" / ".window-state.json";
  WindowStates states{{"main", sample()}};
  std::string error;
  ASSERT_TRUE(save_window_states(file, states, &error)) << error;
  EXPECT_EQ(load_window_states(file), states);
  // Only the file itself is left behind, no temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator{}), 1);
}

TEST(WindowStateFile, WritesTheDocumentedFormat) {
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
  ASSERT_TRUE(save_window_states(file, {{"main", moved}}));
  EXPECT_EQ(load_window_states(file).at("main").x, 500);
}

TEST(WindowStateFile, UnwritableDirectoryReportsAnError) {
  TempDir dir;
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

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, FallsBackToDefaults) {
  TempDir dir;
  const fs::path file = dir.path() / ".window-state.json";
  write(file, GetParam().text);
  auto states = load_window_states(file);
  EXPECT_FALSE(usable_window_state(states, "main", kOneMonitor, 800, 560).has_value());
}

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
  auto result = usable_window_state({{"main", s}}, "main", *c.monitors, 800, 560);
  EXPECT_EQ(result.has_value(), c.usable);
}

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

}  // namespace
}  // namespace ferrowin
