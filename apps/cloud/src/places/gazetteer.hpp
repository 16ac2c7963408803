#pragma once
// The offline gazetteer that answers place search: curated points of interest,
// stations and airports plus a city layer generated from GeoNames. Rows live in
// the `places` table; one immutable in-memory index built from them serves every
// look-up, so it can be shared across connections without locking.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "places/geo.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::places {

struct Place {
  std::string id;       // "poi:…" for curated entries, "city:<geonames id>" for cities
  std::string name;     // may be empty: an address-only entry
  std::string address;  // formatted address; Japanese ones country-first
  double lat = 0;
  double lng = 0;
  int rank = 0;         // lower ranks first among equals
  bool city = false;    // from the city layer
  std::string aliases;  // other names, joined by '|'
};

// The rows the gazetteer is made of: curated entries first, then the cities.
std::vector<Place> builtin_places();
// How many rows builtin_places() makes, without making them.
std::size_t builtin_place_count();

class Gazetteer {
 public:
  // Fills the `places` table when it does not hold the built-in rows yet, then
  // indexes what the table holds.
  static std::shared_ptr<const Gazetteer> open(store::Database& db);
  // The two halves of open(): the table's rows, and the index made from them.
  static void store_builtin(store::Database& db);
  static std::shared_ptr<const Gazetteer> load(store::Database& db);
  // What load() makes once store_builtin() has run, without the table: the
  // built-in rows in rank order.
  static std::shared_ptr<const Gazetteer> builtin();
  explicit Gazetteer(std::vector<Place> places);

  // Best matches of the typed text, at most `limit`. Ranking: a city whose name
  // or alias is the text, then any other entry so named, then a name or alias
  // starting with the text, then a word of the name doing so, then a name or
  // alias one typo away, a word one typo away, then two typos (allowed for
  // texts of eight letters or more; none below four; looked for only when no
  // name, alias or word starts with the text), then the address containing it. Ties go to the
  // nearer entry (when `near` is given), then rank (curated entries, then cities
  // by population), then the order of the rows.
  std::vector<const Place*> search(std::string_view query, std::optional<LatLng> near,
                                   std::size_t limit) const;
  const Place* find(std::string_view id) const;
  // Nearest curated entry within `max_km`, else nothing.
  const Place* nearest_poi(LatLng at, double max_km) const;
  const Place* nearest_city(LatLng at, double max_km) const;
  // The entry a free-text location stands for: an exact folded match of a name,
  // alias or address (the first row), else the one entry whose name or address
  // starts with it or whose name starts it followed by a comma. Only entries
  // the index offers as candidates are read.
  const Place* match_location(std::string_view text) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Place place;
    std::vector<std::string> names;  // folded name and aliases
    std::string address;             // folded address
    bool named = false;              // names.front() is the folded name
  };
  // A folded name, alias or word of the name, stored in `key_text_`. `head`
  // holds its first eight bytes big-endian, so most comparisons end there.
  struct Key {
    std::uint64_t head;
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t entry;
    bool name;                 // a whole name or alias rather than a word
    bool first_name;           // the entry's names.front()
    std::uint32_t points = 0;  // its code points in `key_points_`
    std::uint32_t point_count = 0;
    std::uint64_t letters = 0;  // which letters it has, hashed to 64 bits
  };
  std::string_view key_of(const Key& k) const { return {key_text_.data() + k.offset, k.length}; }
  std::u32string_view key_points(const Key& k) const {
    return {key_points_.data() + k.points, k.point_count};
  }
  void index_keys();
  void index_addresses();
  // Entries whose address may contain `q` (at least three bytes long): those
  // holding its rarest trigram bucket.
  const std::uint32_t* gram_begin(std::string_view q, const std::uint32_t** end) const;
  // match_location's rules applied to the given entries, in order.
  const Place* match_among(const std::string& q,
                           const std::vector<std::uint32_t>& candidates) const;

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> by_id_;  // entry numbers in id order
  std::string key_text_;
  std::u32string key_points_;
  std::vector<Key> keys_;  // in text order
  // Key numbers by length in code points; lengths_[n] is where length n starts.
  std::vector<std::uint32_t> by_length_;
  std::vector<std::uint32_t> lengths_;
  // Entries holding a key within `typos` edits of `q32`, with the edits and
  // whether the key is a whole name or alias.
  void typo_matches(const std::u32string& q32, int typos,
                    const std::function<void(std::uint32_t, int, bool)>& hit) const;
  // Address trigrams hashed into buckets; each bucket lists the entries, in
  // order, whose folded address holds one of its trigrams.
  std::vector<std::uint32_t> gram_starts_;
  std::vector<std::uint32_t> gram_entries_;
};

// Parts of an address split on "," and the Japanese comma, trimmed, empty ones dropped.
std::vector<std::string> address_parts(std::string_view address);

// Suggestion fields: the name (or the first address part for an address-only
// entry) and the address without a leading "name, ".
std::string main_text(const Place& p);
std::string secondary_text(const Place& p);

}  // namespace ferrowin::cloud::places
