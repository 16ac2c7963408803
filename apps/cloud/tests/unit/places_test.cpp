// Pure pieces of the places domain: folding, address labels, route estimates and
// the Japan box.
#include <gtest/gtest.h>

#include <set>

#include "places/fold.hpp"
#include "places/gazetteer.hpp"
#include "places/geo.hpp"
#include "places/travel.hpp"

namespace ferrowin::cloud::places {
namespace {

TEST(PlacesFold, MeetsAccentsWidthAndCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"Zürich", "zurich"},
      {"ＭＡＲＵＮ", "marun"},
      {"Café de Flore", "cafe de flore"},
      {"東京駅", "東京駅"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(fold(in), want) << in;
}

TEST(PlacesLabel, ShortensAddressesAsTheClientDoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Tokyo Station, 1 Chome Marunouchi, Chiyoda City", "Tokyo Station"},
      {"Japan, 〒100-0005 Tokyo, Chiyoda City, Marunouchi, 2 Chome−6−2", "Marunouchi 2 Chome−6−2"},
      {"Japan, Tokyo, 〒100-0005 Chiyoda", "Chiyoda"},
      {"日本、〒530-0011 大阪府大阪市北区大深町4−20", "大阪府大阪市北区大深町4−20"},
      {" , , ", ", ,"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(short_place_label(in), want) << in;
}

TEST(PlacesRoutes, MinutesRoundUpToFiveWithAFloor) {
  struct Case {
    Mode mode;
    double km;
    std::optional<int> want;
  };
  const Case cases[] = {
      {Mode::kWalk, 0, 5},      {Mode::kWalk, 3.84, 60},    {Mode::kWalk, 25, 395},
      {Mode::kWalk, 25.01, {}}, {Mode::kBus, 200, 875},     {Mode::kBus, 200.5, {}},
      {Mode::kTrain, 50, 102},  {Mode::kTrain, 1200, 735},  {Mode::kTrain, 1201, {}},
      {Mode::kDrive, 20, 59},   {Mode::kDrive, 1500, 2030}, {Mode::kDrive, 1500.1, {}},
  };
  for (const auto& c : cases) {
    auto got = route_minutes(c.mode, c.km);
    if (c.want) {
      ASSERT_TRUE(got) << c.km;
      EXPECT_EQ(*got % 5, 0);
      EXPECT_GE(*got, *c.want) << c.km;
      EXPECT_LT(*got, *c.want + 5) << c.km;
    } else {
      EXPECT_FALSE(got) << c.km;
    }
  }
}

TEST(PlacesGeo, JapanBoxAndNames) {
  EXPECT_TRUE(in_japan({24, 122}));
  EXPECT_TRUE(in_japan({46, 154}));
  EXPECT_FALSE(in_japan({23.999, 139}));
  EXPECT_FALSE(in_japan({31.23, 121.47}));  // Shanghai, just west of the box
  EXPECT_TRUE(names_japan("Tokyo, JAPAN"));
  EXPECT_TRUE(names_japan("〒100-0005"));
  EXPECT_FALSE(names_japan("Seoul, South Korea"));
  EXPECT_NEAR(distance_km({51.5308, -0.1238}, {48.8809, 2.3553}), 340, 10);
}

TEST(PlacesGazetteer, HoldsEveryBuiltInRowOnceWithDistinctIds) {
  const auto rows = builtin_places();
  const Gazetteer g(rows);
  ASSERT_GT(g.size(), 50U);
  std::set<std::string> ids;
  for (const auto& p : rows) {
    EXPECT_TRUE(ids.insert(p.id).second) << "duplicate id " << p.id;
    EXPECT_TRUE(valid_lat(p.lat) && valid_lng(p.lng)) << p.id;
    EXPECT_EQ(g.find(p.id)->address, p.address) << p.id;
  }
}

}  // namespace
}  // namespace ferrowin::cloud::places
