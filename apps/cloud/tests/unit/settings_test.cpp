// The settings record: known fields validated and kept, unknown ones dropped,
// a bad value refusing the whole write and leaving the stored record as it was.
#include "settings/settings.hpp"

#include "service_fixture.hpp"

namespace ferrowin::cloud {
namespace {

using nlohmann::json;
using testutil::ServiceTest;

// A record that validation accepts as it stands, so a test that spoils one field knows what caused
// the refusal. It also covers the less usual valid values: a gutter without a city, zero nudge
// minutes, and flags set to false.
const json kFull = {
    {"primaryTz", "Europe/London"},
    {"primaryCity", "London"},
    {"gutters",
     {{{"zone", "Asia/Tokyo"}, {"label", "東京"}, {"city", "Tokyo"}},
      {{"zone", "UTC"}, {"label", "UTC"}}}},
    {"defaultEventMinutes", 45},
    {"defaultTravelMode", "walk"},
    {"defaultTravelBufferMinutes", 25},
    {"savedPlaces",
     {{"home",
       {{"placeId", "pl_1"},
        {"name", "Home"},
        {"address", "1 Road"},
        {"lat", 51.5},
        {"lng", -0.12}}}}},
    {"timeFormat", "24h"},
    {"premiumTravel", false},
    {"premiumQuickadd", true},
    {"nudgeEnabled", true},
    {"nudgeMinutes", 0},
    {"premiumReview", true},
    {"aiReviewConsent", false},
};

TEST(SettingsValidation, AcceptsTheWholeRecordAndDropsUnknownPlaceMembers) {
  json body = kFull;
  body["savedPlaces"]["home"]["extra"] = 1;
  auto r = settings::validate(body);
  ASSERT_TRUE(r.ok()) << r.error().error;
  EXPECT_FALSE(r.value()["savedPlaces"]["home"].contains("extra"));
  // The label comes back as it was sent, not folded or escaped.
  EXPECT_EQ(r.value()["gutters"][0]["label"], "東京");
  // Zero is a real setting here and must not be taken for a missing value.
  EXPECT_EQ(r.value()["nudgeMinutes"], 0);
  // An empty record is valid and stays empty: validation fills in no defaults.
  EXPECT_EQ(settings::validate(json::object()).value(), json::object());
  EXPECT_TRUE(settings::validate({{"primaryTz", nullptr}, {"primaryCity", nullptr}}).ok());
}

TEST(SettingsValidation, RefusesOutOfRangeValues) {
  // Several values sit just past a limit: 201 characters for the city, nine for a label, 16 and -1
  // for the nudge minutes. Two gutters are fine in kFull with different zones but refused here
  // when both are UTC. Numbers in the wrong form, such as "30" or 30.5, are refused, not
  // converted.
  const std::pair<const char*, json> bad[] = {
      {"primaryTz", "Mars/Base"},
      {"primaryTz", 5},
      {"primaryTz", "../../etc/passwd"},
      {"primaryCity", std::string(201, 'x')},
      {"gutters", json::array({{{"zone", "UTC"}, {"label", "a"}},
                               {{"zone", "UTC"}, {"label", "b"}},
                               {{"zone", "UTC"}, {"label", "c"}},
                               {{"zone", "UTC"}, {"label", "d"}}})},
      {"gutters", json::array({{{"zone", "UTC"}, {"label", "123456789"}}})},
      {"gutters",
       json::array({{{"zone", "UTC"}, {"label", "a"}}, {{"zone", "UTC"}, {"label", "b"}}})},
      {"appearance", "dark"},
      {"gutters", json::array({{{"zone", "Nowhere/X"}, {"label", "x"}}})},
      {"gutters", "UTC"},
      {"defaultEventMinutes", 20},
      {"defaultEventMinutes", "30"},
      {"defaultEventMinutes", 30.5},
      {"defaultTravelMode", "fly"},
      {"defaultTravelBufferMinutes", 7},
      {"defaultTravelBufferMinutes", 35},
      {"savedPlaces",
       {{"home", {{"placeId", "x"}, {"name", "n"}, {"address", "a"}, {"lat", 91}, {"lng", 0}}}}},
      {"savedPlaces", {{"work", "office"}}},
      {"timeFormat", "13h"},
      {"premiumTravel", "yes"},
      {"nudgeEnabled", 1},
      {"nudgeMinutes", 16},
      {"nudgeMinutes", -1},
  };
  for (const auto& [field, value] : bad) {
    // Each case starts from a fresh copy, so one bad value cannot hide behind the one before.
    json body = kFull;
    body[field] = value;
    auto r = settings::validate(body);
    ASSERT_FALSE(r.ok()) << field << " = " << value.dump();
    EXPECT_EQ(r.error().status, 400);
    EXPECT_FALSE(r.error().error.empty());
  }
  // The record itself must be an object; an empty array is not read as an empty record.
  EXPECT_FALSE(settings::validate(json::array()).ok());
}

class SettingsRouteTest : public ServiceTest {};

TEST_F(SettingsRouteTest, PutReplacesGetReadsAndARefusalChangesNothing) {
  std::string token = session_for("a@example.com");
  // A user who has saved nothing reads an empty object, not an error.
  EXPECT_EQ(call("GET", "/api/settings", "", token).body, json::object());
  ASSERT_EQ(call("PUT", "/api/settings", kFull.dump(), token).status, 200);
  EXPECT_EQ(call("GET", "/api/settings", "", token).body, kFull);
  // One PUT between two GETs leaves one change in the sink, so reading announces nothing.
  EXPECT_EQ(sink.changes.size(), 1U);

  json bad = kFull;
  bad["nudgeMinutes"] = 99;
  auto r = call("PUT", "/api/settings", bad.dump(), token);
  EXPECT_EQ(r.status, 400);
  EXPECT_TRUE(r.body["error"].is_string());
  // A body that does not parse gets the same 400 as a bad value.
  EXPECT_EQ(call("PUT", "/api/settings", "{not json", token).status, 400);
  // Neither refused write touched the record: the other fields of the first one were valid, yet
  // none of it was stored.
  EXPECT_EQ(call("GET", "/api/settings", "", token).body, kFull);

  // PUT replaces the record: a field left out is gone.
  ASSERT_EQ(call("PUT", "/api/settings", json{{"timeFormat", "12h"}}.dump(), token).status, 200);
  EXPECT_EQ(call("GET", "/api/settings", "", token).body, json({{"timeFormat", "12h"}}));
  // Another user sees their own record.
  EXPECT_EQ(call("GET", "/api/settings", "", session_for("b@example.com")).body, json::object());
}

}  // namespace
}  // namespace ferrowin::cloud
