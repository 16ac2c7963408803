#include "places/gazetteer.hpp"

#include <algorithm>
#include <limits>

#include "places/fold.hpp"

namespace ferrowin::cloud::places {

std::vector<Place> curated_places();
std::vector<Place> city_places();

std::vector<Place> builtin_places() {
  auto out = curated_places();
  auto cities = city_places();
  out.insert(out.end(), std::make_move_iterator(cities.begin()),
             std::make_move_iterator(cities.end()));
  return out;
}

namespace {

std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const auto cut = text.find(sep);
    auto part = text.substr(0, cut);
    if (!part.empty()) out.emplace_back(part);
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return out;
}

// Words of a folded name: runs between spaces, hyphens and punctuation.
std::vector<std::string> words_of(const std::string& folded) {
  std::vector<std::string> out;
  std::string word;
  for (char c : folded) {
    if (c == ' ' || c == '-' || c == ',' || c == '.' || c == '/' || c == '(' || c == ')' ||
        c == '\'') {
      if (!word.empty()) out.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

constexpr const char* kSchemaCheck = "SELECT count(*) FROM places";

}  // namespace

std::vector<std::string> address_parts(std::string_view address) {
  const std::string_view jp_comma = "、";
  std::vector<std::string> out;
  std::string part;
  const auto flush = [&] {
    auto t = trim(part);
    if (!t.empty()) out.push_back(std::move(t));
    part.clear();
  };
  for (std::size_t i = 0; i < address.size();) {
    if (address[i] == ',') {
      flush();
      ++i;
    } else if (address.substr(i, jp_comma.size()) == jp_comma) {
      flush();
      i += jp_comma.size();
    } else {
      part.push_back(address[i++]);
    }
  }
  flush();
  return out;
}

std::string main_text(const Place& p) {
  if (!p.name.empty()) return p.name;
  auto parts = address_parts(p.address);
  return parts.empty() ? p.address : parts.front();
}

std::string secondary_text(const Place& p) {
  const std::string lead = (p.name.empty() ? main_text(p) : p.name) + ", ";
  if (fold(p.address.substr(0, lead.size())) == fold(lead)) return p.address.substr(lead.size());
  return p.address;
}

Gazetteer::Gazetteer(std::vector<Place> places) {
  entries_.reserve(places.size());
  for (auto& p : places) {
    Entry e;
    const std::string name = fold(p.name);
    e.words = words_of(name);
    if (!name.empty()) e.names.push_back(name);
    for (const auto& alias : split(p.aliases, '|')) e.names.push_back(fold(alias));
    e.address = fold(p.address);
    e.place = std::move(p);
    by_id_.emplace(e.place.id, entries_.size());
    entries_.push_back(std::move(e));
  }
}

std::shared_ptr<const Gazetteer> Gazetteer::open(store::Database& db) {
  auto places = builtin_places();
  store::Statement count(db, kSchemaCheck);
  const std::int64_t stored = count.step() ? count.int64(0) : 0;
  if (stored != static_cast<std::int64_t>(places.size())) {
    store::Transaction tx(db);
    db.exec("DELETE FROM places");
    store::Statement insert(db,
                            "INSERT INTO places (id, name, address, lat, lng, rank, city, aliases)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const auto& p : places) {
      insert.bind(1, p.id).bind(2, p.name).bind(3, p.address).bind(4, p.lat).bind(5, p.lng);
      insert.bind(6, p.rank).bind(7, p.city).bind(8, p.aliases);
      insert.run();
      insert.reset();
    }
    tx.commit();
  }
  std::vector<Place> rows;
  rows.reserve(places.size());
  store::Statement read(
      db, "SELECT id, name, address, lat, lng, rank, city, aliases FROM places ORDER BY rank");
  while (read.step()) {
    rows.push_back(Place{read.text(0), read.text(1), read.text(2), read.real(3), read.real(4),
                         static_cast<int>(read.int64(5)), read.int64(6) != 0, read.text(7)});
  }
  return std::make_shared<const Gazetteer>(std::move(rows));
}

std::vector<const Place*> Gazetteer::search(std::string_view query, std::optional<LatLng> near,
                                            std::size_t limit) const {
  const std::string q = fold(query);
  std::vector<const Place*> out;
  if (trim(q).empty() || limit == 0) return out;
  struct Hit {
    int score;
    double km;
    const Place* place;
  };
  std::vector<Hit> hits;
  for (const auto& e : entries_) {
    int score = 0;
    if (std::any_of(e.names.begin(), e.names.end(),
                    [&](const std::string& n) { return starts_with(n, q); })) {
      score = 3;
    } else if (std::any_of(e.words.begin(), e.words.end(),
                           [&](const std::string& w) { return starts_with(w, q); })) {
      score = 2;
    } else if (e.address.find(q) != std::string::npos) {
      score = 1;
    }
    if (score == 0) continue;
    const double km = near ? distance_km(*near, {e.place.lat, e.place.lng}) : 0.0;
    hits.push_back({score, km, &e.place});
  }
  const auto better = [](const Hit& a, const Hit& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.km != b.km) return a.km < b.km;
    return a.place->rank < b.place->rank;
  };
  const std::size_t n = std::min(limit, hits.size());
  std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(n), hits.end(),
                    better);
  for (std::size_t i = 0; i < n; ++i) out.push_back(hits[i].place);
  return out;
}

const Place* Gazetteer::find(std::string_view id) const {
  auto it = by_id_.find(std::string(id));
  return it == by_id_.end() ? nullptr : &entries_[it->second].place;
}

namespace {

template <class Entries>
const Place* nearest(const Entries& entries, LatLng at, double max_km, bool city) {
  const Place* best = nullptr;
  double best_km = std::numeric_limits<double>::infinity();
  for (const auto& e : entries) {
    if (e.place.city != city) continue;
    const double km = distance_km(at, {e.place.lat, e.place.lng});
    if (km <= max_km && km < best_km) {
      best_km = km;
      best = &e.place;
    }
  }
  return best;
}

}  // namespace

const Place* Gazetteer::nearest_poi(LatLng at, double max_km) const {
  return nearest(entries_, at, max_km, false);
}

const Place* Gazetteer::nearest_city(LatLng at, double max_km) const {
  return nearest(entries_, at, max_km, true);
}

const Place* Gazetteer::match_location(std::string_view text) const {
  const std::string q = trim(fold(text));
  if (q.empty()) return nullptr;
  for (const auto& e : entries_) {
    if (e.address == q || std::find(e.names.begin(), e.names.end(), q) != e.names.end()) {
      return &e.place;
    }
  }
  const Place* only = nullptr;
  for (const auto& e : entries_) {
    const bool hit = starts_with(e.address, q) ||
                     std::any_of(e.names.begin(), e.names.end(),
                                 [&](const std::string& n) { return starts_with(n, q); }) ||
                     // A location written "Name, address" starts with the name.
                     (!e.names.empty() && starts_with(q, e.names.front() + ","));
    if (!hit) continue;
    if (only != nullptr) return nullptr;
    only = &e.place;
  }
  return only;
}

}  // namespace ferrowin::cloud::places
