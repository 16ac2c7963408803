// The city layer of the gazetteer, generated at build time from GeoNames.
#include <cstdint>
#include <iterator>
#include <string>

#include "places/gazetteer.hpp"

namespace ferrowin::cloud::places {
namespace {

struct CityRow {
  std::int64_t id;
  const char* name;
  const char* country;
  double lat, lng;
  std::int64_t population;
  const char* aliases;
};

// Largest first. The trailing sentinel keeps the array valid when the layer is empty.
const CityRow kCities[] = {
#include "city_layer.inc"
    {0, nullptr, nullptr, 0, 0, 0, nullptr}};

}  // namespace

std::size_t city_place_count() { return std::size(kCities) - 1; }

std::vector<Place> city_places() {
  std::vector<Place> out;
  int rank = 1000;
  for (const CityRow& c : kCities) {
    if (c.name == nullptr) break;
    out.push_back(Place{"city:" + std::to_string(c.id), c.name,
                        std::string(c.name) + ", " + c.country, c.lat, c.lng, rank++, true,
                        c.aliases});
  }
  return out;
}

}  // namespace ferrowin::cloud::places
