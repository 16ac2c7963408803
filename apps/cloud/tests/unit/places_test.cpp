// Pure pieces of the places domain: folding, address labels, route estimates and
// the Japan box.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "places/fold.hpp"
#include "places/gazetteer.hpp"
#include "places/geo.hpp"
#include "places/travel.hpp"
#include "store/core_schema.hpp"
#include "store/migrations.hpp"

namespace ferrowin::cloud::places {
namespace {

TEST(PlacesFold, MeetsAccentsWidthAndCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"Zürich", "zurich"},
      {"ＭＡＲＵＮ", "marun"},
      {"Café de Flore", "cafe de flore"},
      {"東京駅", "東京駅"},
      {"", ""},
      // Plain ASCII: only capitals change; digits, punctuation and spaces stay.
      {"St. John's Wood-Road 1, LONDON NW8 ~`@[]{}", "st. john's wood-road 1, london nw8 ~`@[]{}"},
      {"ZÜRICH Hbf", "zurich hbf"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(fold(in), want) << in;
  // Every ASCII character folds as the full Unicode path folds it.
  for (int c = 1; c < 0x80; ++c) {
    const std::string ascii(1, static_cast<char>(c));
    // The added "é" makes the text non-ASCII, so a shortcut for plain ASCII cannot answer for it.
    // Its own fold is "e", so the expected result is the lone character's fold plus "e", as in "A"
    // giving "a" and "Aé" giving "ae".
    EXPECT_EQ(fold(ascii + "é"), fold(ascii) + "e") << c;
  }
}

TEST(PlacesLabel, ShortensAddressesAsTheClientDoes) {
  // Country and postal code go wherever they stand, and the Japanese comma separates as the
  // Western one does. A text of nothing but separators comes back trimmed, not empty.
  const std::pair<const char*, const char*> cases[] = {
      {"Tokyo Station, 1 Chome Marunouchi, Chiyoda City", "Tokyo Station"},
      {"Japan, 〒100-0005 Tokyo, Chiyoda City, Marunouchi, 2 Chome−6−2", "Marunouchi 2 Chome−6−2"},
      {"Japan, Tokyo, 〒100-0005 Chiyoda", "Chiyoda"},
      {"日本、〒530-0011 大阪府大阪市北区大深町4−20", "大阪府大阪市北区大深町4−20"},
      {" , , ", ", ,"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(short_place_label(in), want) << in;
}

TEST(PlacesRoutes, MinutesByModeAndBandRoundUpToFiveWithAFloor) {
  struct Case {
    Mode mode;
    double km;
    bool high_speed;
    std::optional<double> want;  // unrounded minutes
  };
  // Each mode has a longest distance and gives no route beyond it: walking still answers at 25 km
  // but not at 25.01, the bus at 600 but not at 600.5. The first row shows the floor: no distance
  // at all still costs 5 minutes.
  const Case cases[] = {
      {Mode::kWalk, 0, false, 5},
      {Mode::kWalk, 1, false, 14.4},
      {Mode::kWalk, 25, false, 360},
      {Mode::kWalk, 25.01, false, {}},
      {Mode::kBus, 20, false, 112},
      {Mode::kBus, 600, false, 808},
      {Mode::kBus, 600.5, false, {}},
      {Mode::kDrive, 10, false, 36.2},
      {Mode::kDrive, 50, false, 98.6},
      {Mode::kDrive, 1500, false, 1229.6},
      {Mode::kDrive, 1500.1, false, {}},
      {Mode::kTrain, 10, false, 34},
      {Mode::kTrain, 50, false, 82},
      {Mode::kTrain, 403, false, 293.8},
      {Mode::kTrain, 1201, false, {}},
      {Mode::kTrain, 403, true, 157.38},
      // Below the high-speed line's reach the ordinary trains run.
      {Mode::kTrain, 50, true, 82},
      {Mode::kTrain, 1201, true, {}},
  };
  for (const auto& c : cases) {
    auto got = route_minutes(c.mode, c.km, c.high_speed);
    if (c.want) {
      ASSERT_TRUE(got) << c.km;
      // The three checks together allow one value: the next multiple of five at or above the
      // unrounded minutes. 14.4 must give 15, 157.38 must give 160, and 360, already a multiple,
      // must stay 360.
      EXPECT_EQ(*got % 5, 0);
      EXPECT_GE(*got, *c.want) << c.km;
      EXPECT_LT(*got, *c.want + 5) << c.km;
    } else {
      EXPECT_FALSE(got) << c.km;
    }
  }
}

TEST(PlacesRoutes, HighSpeedRailWhereBothEndsHaveIt) {
  const LatLng tokyo{35.6812, 139.7671}, osaka{34.7025, 135.4959}, paris{48.8443, 2.3744},
      lyon{45.7605, 4.8597}, london{51.5308, -0.1238}, manchester{53.4773, -2.2309},
      new_york{40.7506, -73.9935};
  EXPECT_TRUE(has_high_speed_rail(tokyo, osaka));
  EXPECT_TRUE(has_high_speed_rail(paris, lyon));
  // London and New York are each paired with a city that passes in another pair (Paris, Tokyo), so
  // one qualifying end is not enough for a true answer.
  EXPECT_FALSE(has_high_speed_rail(london, manchester));
  EXPECT_FALSE(has_high_speed_rail(paris, london));
  EXPECT_FALSE(has_high_speed_rail(new_york, tokyo));
}

TEST(PlacesGeo, JapanBoxAndNames) {
  // The south-west and north-east corners themselves count as inside; a thousandth of a degree
  // south of the edge does not.
  EXPECT_TRUE(in_japan({24, 122}));
  EXPECT_TRUE(in_japan({46, 154}));
  EXPECT_FALSE(in_japan({23.999, 139}));
  EXPECT_FALSE(in_japan({31.23, 121.47}));  // Shanghai, just west of the box
  EXPECT_TRUE(names_japan("Tokyo, JAPAN"));
  // The postal mark is enough without the country's name, and the name is found in any case.
  EXPECT_TRUE(names_japan("〒100-0005"));
  EXPECT_FALSE(names_japan("Seoul, South Korea"));
  EXPECT_NEAR(distance_km({51.5308, -0.1238}, {48.8809, 2.3553}), 340, 10);
}

TEST(PlacesGazetteer, HoldsEveryBuiltInRowOnceWithDistinctIds) {
  const auto rows = builtin_places();
  const Gazetteer g(rows);
  // Without a lower bound an empty table would pass, since the loop below would check nothing.
  ASSERT_GT(g.size(), 50U);
  std::set<std::string> ids;
  for (const auto& p : rows) {
    EXPECT_TRUE(ids.insert(p.id).second) << "duplicate id " << p.id;
    EXPECT_TRUE(valid_lat(p.lat) && valid_lng(p.lng)) << p.id;
    EXPECT_EQ(g.find(p.id)->address, p.address) << p.id;
  }
}

TEST(PlacesGazetteer, CountsItsRowsWithoutMakingThem) {
  EXPECT_EQ(builtin_place_count(), builtin_places().size());
}

// The service builds its index from the built-in rows when a place is first
// looked up: it must answer as the index read back from the stored table does,
// ties (the order of the rows) included.
TEST(PlacesGazetteer, BuiltInIndexAnswersAsTheStoredTable) {
  store::Database db(":memory:");
  store::migrate(db, store::all_migrations());
  // The test inserts no rows itself: the stored index reads what the migrations left in the table,
  // while the built one never sees this database.
  const auto stored = Gazetteer::open(db);
  const auto built = Gazetteer::builtin();
  ASSERT_EQ(built->size(), stored->size());
  const std::optional<LatLng> tokyo = LatLng{35.68, 139.76};
  // Short texts such as "a" and "1" can match many rows, so the limit of 40 also tests which rows
  // are kept. "Lodnon" goes through the typo rules.
  for (const char* q : {"a", "St", "Station", "Tokyo", "東京", "san", "Lodnon", "park", "1"}) {
    for (const auto& near : {std::optional<LatLng>{}, tokyo}) {
      std::vector<std::string> want, got;
      for (const Place* p : stored->search(q, near, 40)) want.push_back(p->id);
      for (const Place* p : built->search(q, near, 40)) got.push_back(p->id);
      EXPECT_EQ(got, want) << "query \"" << q << "\"" << (near ? " near Tokyo" : "");
    }
  }
  for (const LatLng at : {LatLng{35.681, 139.767}, LatLng{51.53, -0.12}, LatLng{40.7, -74.0}}) {
    const Place* want = stored->nearest_city(at, 25.0);
    const Place* got = built->nearest_city(at, 25.0);
    // Both must find a city or both none. Stopping here on a mismatch keeps the id comparison
    // below from reading through a null pointer.
    ASSERT_EQ(got == nullptr, want == nullptr);
    if (want != nullptr) {
      EXPECT_EQ(got->id, want->id);
    }
  }
}

// Turns UTF-8 into code points, so that lengths and edits are counted in characters and not bytes.
// It needs well-formed input: continuation bytes are taken on trust, without checking their marker
// bits or that they are there.
std::u32string points_of(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    // The shift leaves the lead byte's payload bits: 0x7F >> 2 is 0x1F for two bytes. "é" is C3
    // A9: C3 gives 3, then (3 << 6) | 0x29 is 0xE9.
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

// Full table of the edit distance with swaps of neighbours, no band.
int edit_distance(const std::u32string& a, const std::u32string& b) {
  // Cell [i][j] holds the edits between the first i characters of a and the first j of b. The
  // extra row and column stand for the empty prefix, which costs one edit per character of the
  // other text.
  std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two swapped neighbours cost one edit instead of two: for "lodnon" and "london", cell
      // [4][4] becomes [2][2] + 1 = 1. A swapped pair is not edited again, so "ca" to "abc" costs
      // 3, not 2. An indexed search that counted otherwise would rank differently.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The ranking the indexed search must reproduce, computed by brute force over
// every row: a city named the text, another entry so named, a name or alias
// starting with the text, a word of the name doing so, a name or alias one
// typo away, a word one typo away, the same with two typos (texts of eight
// letters or more; none below four; only when nothing starts with the text),
// then the address containing it; nearer,
// then lower rank, then row order.
class ReferenceSearch {
 public:
  // Folds each row once, up front; folded_[i] belongs to rows[i], and the other methods rely on
  // that shared index.
  explicit ReferenceSearch(const std::vector<Place>& rows) : rows_(rows) {
    for (const Place& p : rows) {
      Folded f;
      const std::string name = fold(p.name);
      // The name goes in before any alias, so names.front() is the name whenever the row has a
      // non-empty one; match depends on this.
      if (!name.empty()) f.names.push_back(name);
      std::string alias;
      // The extra bar ends the last alias, which would otherwise never be stored. Empty pieces are
      // skipped, so "a||b" gives two aliases.
      for (char c : p.aliases + "|") {
        if (c != '|') {
          alias.push_back(c);
        } else if (!alias.empty()) {
          f.names.push_back(fold(alias));
          alias.clear();
        }
      }
      // There must be a word to append to before the first character. Neighbouring separators
      // leave empty words: "st. john's" becomes "st", "", "john", "s". Later steps therefore skip
      // empty words, to which an empty prefix or a short edit distance would mean nothing.
      f.words.emplace_back();
      for (char c : name) {
        // The separators are ASCII, and no byte of a multi-byte UTF-8 character is, so going byte
        // by byte cannot split such a character.
        if (std::string_view(" -,./()'").find(c) != std::string_view::npos) {
          f.words.emplace_back();
        } else {
          f.words.back().push_back(c);
        }
      }
      f.address = fold(p.address);
      for (const auto& n : f.names) f.names32.push_back(points_of(n));
      for (const auto& w : f.words) f.words32.push_back(points_of(w));
      folded_.push_back(std::move(f));
    }
  }

  // Scores of every row for the text: 0 when it does not match.
  std::vector<int> scores(std::string_view query) const {
    const std::string q = fold(query);
    std::vector<int> out(rows_.size(), 0);
    // A blank text matches no row; without this a lone space would match any address that contains
    // one. Other texts are not trimmed here, unlike in match.
    if (q.find_first_not_of(" \t") == std::string::npos) return out;
    const auto starts = [&](const std::string& s) { return s.compare(0, q.size(), q) == 0; };
    const std::u32string q32 = points_of(q);
    // Length is counted in code points: "londn" (5) may have one typo, "barcelnoa" (9) two, and
    // "東京駅" (3) none, although it is nine bytes long.
    const int typos = q32.size() < 4 || q32.size() > 48 ? 0 : q32.size() >= 8 ? 2 : 1;
    // Edits to the nearest of the texts, when within `typos`.
    const auto nearest = [&](const std::vector<std::u32string>& texts) {
      // Starting one above the limit means "none close enough", so the result never needs a
      // separate flag.
      int best = typos + 1;
      for (const auto& t32 : texts) {
        if (t32.empty()) continue;
        const int gap = static_cast<int>(t32.size()) - static_cast<int>(q32.size());
        // Each missing or extra character costs at least one edit, so a larger length gap cannot
        // come within the limit. Skipping it changes no result and saves filling a table.
        if (gap > typos || -gap > typos) continue;
        best = std::min(best, edit_distance(q32, t32));
      }
      return best;
    };
    // Typos count only when no name, alias or word starts with the text.
    const bool any_prefix = std::any_of(folded_.begin(), folded_.end(), [&](const Folded& f) {
      return std::any_of(f.names.begin(), f.names.end(), starts) ||
             std::any_of(f.words.begin(), f.words.end(),
                         [&](const std::string& w) { return !w.empty() && starts(w); });
    });
    // With zero allowed, the typo branch below could take only an exact name or word, and the
    // branches before it have already taken those.
    const int allowed = any_prefix ? 0 : typos;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const Folded& f = folded_[i];
      if (std::find(f.names.begin(), f.names.end(), q) != f.names.end()) {
        out[i] = rows_[i].city ? 9 : 8;
      } else if (std::any_of(f.names.begin(), f.names.end(), starts)) {
        out[i] = 7;
      } else if (std::any_of(f.words.begin(), f.words.end(),
                             [&](const std::string& w) { return !w.empty() && starts(w); })) {
        out[i] = 6;
      } else if (const int n = nearest(f.names32), w = nearest(f.words32);
                 std::min(n, w) <= allowed) {
        const int edits = std::min(n, w);
        // One edit scores 5 in a name or alias and 4 in a word alone; two edits score 3 and 2.
        // When name and word are equally close, the name's score counts.
        out[i] = (edits <= 1 ? 4 : 2) + (n == edits ? 1 : 0);
      } else if (f.address.find(q) != std::string::npos) {
        out[i] = 1;
      }
    }
    return out;
  }

  // Takes the scores ready-made, so one pass of scores serves each combination of nearby point and
  // limit.
  std::vector<std::string> ranked(const std::vector<int>& score, std::optional<LatLng> near,
                                  std::size_t limit) const {
    struct Hit {
      int score;
      double km;
      std::size_t row;
    };
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (score[i] == 0) continue;
      const Place& p = rows_[i];
      // Without a nearby point each distance is zero, so equal scores fall through to rank.
      hits.push_back({score[i], near ? distance_km(*near, {p.lat, p.lng}) : 0.0, i});
    }
    std::sort(hits.begin(), hits.end(), [this](const Hit& a, const Hit& b) {
      if (a.score != b.score) return a.score > b.score;
      if (a.km != b.km) return a.km < b.km;
      if (rows_[a.row].rank != rows_[b.row].rank) return rows_[a.row].rank < rows_[b.row].rank;
      // The row number settles the last ties. No two hits compare equal, so the order is fixed
      // even though std::sort is not stable.
      return a.row < b.row;
    });
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < hits.size() && i < limit; ++i) ids.push_back(rows_[hits[i].row].id);
    return ids;
  }

  // The entry a location text stands for, by the same rules over every row.
  std::string match(std::string_view text) const {
    std::string q = fold(text);
    // For a blank text the search returns npos, and the minimum turns that into erasing the whole
    // string. The next line then adds 1 to npos, which wraps to 0 and leaves it empty.
    q.erase(0, std::min(q.size(), q.find_first_not_of(" \t")));
    q.erase(q.find_last_not_of(" \t") + 1);
    if (q.empty()) return "";
    const auto starts = [](const std::string& s, const std::string& prefix) {
      return s.compare(0, prefix.size(), prefix) == 0;
    };
    // A full match with an address, name or alias wins at once, and among several such rows the
    // first one does. So the order of the rows matters here.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const Folded& f = folded_[i];
      if (f.address == q || std::find(f.names.begin(), f.names.end(), q) != f.names.end()) {
        return rows_[i].id;
      }
    }
    std::string only;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const Folded& f = folded_[i];
      // A row also hits when the text goes on after its name and a comma, as "tokyo station,
      // somewhere else" does for "tokyo station". Aliases do not count for that last rule.
      const bool hit = starts(f.address, q) ||
                       std::any_of(f.names.begin(), f.names.end(),
                                   [&](const std::string& n) { return starts(n, q); }) ||
                       (!f.names.empty() && starts(q, f.names.front() + ","));
      if (!hit) continue;
      // A second hit makes the text ambiguous, and then no entry is returned rather than the
      // first.
      if (!only.empty()) return "";
      only = rows_[i].id;
    }
    return only;
  }

 private:
  struct Folded {
    std::vector<std::string> names, words;
    std::vector<std::u32string> names32, words32;
    std::string address;
  };
  // A reference, not a copy: the caller's rows must outlive this object and keep their order, or
  // folded_ no longer lines up.
  const std::vector<Place>& rows_;
  std::vector<Folded> folded_;
};

// Leading pieces of `text` of 1, 2, 3, 5 and 8 code points, and one from its middle.
std::vector<std::string> pieces_of(const std::string& text) {
  // Byte offsets where code points start, plus the end of the text, so cuts[n] is where the first
  // n characters stop. "東京" gives 0, 3, 6.
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  }
  std::vector<std::string> out;
  for (const std::size_t n : {1, 2, 3, 5, 8}) {
    if (n < cuts.size()) out.push_back(text.substr(0, cuts[n]));
  }
  // Seven cuts mean at least six characters, enough for four from the middle: "london" has mid 3
  // and gives "ondo".
  if (cuts.size() > 6) {
    const std::size_t mid = cuts.size() / 2;
    out.push_back(text.substr(cuts[mid - 2], cuts[mid + 2] - cuts[mid - 2]));
  }
  return out;
}

TEST(PlacesGazetteer, IndexedSearchRanksAsAScanOfEveryRowWould) {
  auto rows = builtin_places();
  // Rows in rank order, as the service reads them.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Place& a, const Place& b) { return a.rank < b.rank; });
  const Gazetteer g(rows);
  const ReferenceSearch reference(rows);
  std::vector<std::string> queries = {
      "Marun", "ＭＡＲＵＮ", "zur", "Zürich", "東京", "とうきょう", "丸の内", "Station", "station ",
      " tok", "Japan, 〒100", "Chiyoda", "ome−9", "a", "ab", "York", "new y", "St. ", "서울",
      "xqzw", "-", "São", "sao p", "1 Chome",
      // Typos: one edit for four to seven letters, two from eight.
      "Londn", "Lodnon", "Barcelnoa", "Mnchen", "Amsterdm", "Marunouchii", "Shibya"};
  // A spread of curated rows and cities, by name, alias and address.
  for (std::size_t i = 0; i < rows.size(); i += rows[i].city ? 1009 : 3) {
    // Only the first alias is used; without a bar, find returns npos and substr keeps the whole
    // text.
    for (const auto& text :
         {rows[i].name, rows[i].address, rows[i].aliases.substr(0, rows[i].aliases.find('|'))}) {
      for (auto& piece : pieces_of(text)) queries.push_back(std::move(piece));
    }
  }
  const std::vector<std::optional<LatLng>> nears = {std::nullopt, LatLng{35.68, 139.76},
                                                    LatLng{51.5, -0.12}};
  for (const auto& q : queries) {
    // Neither the nearby point nor the limit affects a row's score, so the costly scan runs once
    // per query.
    const auto score = reference.scores(q);
    for (const auto& near : nears) {
      for (const std::size_t limit : {std::size_t{5}, std::size_t{40}}) {
        std::vector<std::string> got;
        for (const Place* p : g.search(q, near, limit)) got.push_back(p->id);
        ASSERT_EQ(got, reference.ranked(score, near, limit))
            << "query \"" << q << "\" limit " << limit << (near ? " near" : "");
      }
    }
  }
}

TEST(PlacesGazetteer, IndexedLocationMatchAgreesWithAScanOfEveryRow) {
  auto rows = builtin_places();
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Place& a, const Place& b) { return a.rank < b.rank; });
  const Gazetteer g(rows);
  const ReferenceSearch reference(rows);
  // Hand-picked edge cases: blank and comma-only texts, surrounding spaces, full-width letters,
  // and beginnings such as "To" that several entries may share.
  std::vector<std::string> texts = {"",      " ",       ",",        ",x",           "To",
                                    "Tokyo", "東京駅",  " Zürich ", "ＬＯＮＤＯＮ", "Marunouchi",
                                    "Japan", "Japan, ", "1 Chome",  "xqzw"};
  for (std::size_t i = 0; i < rows.size(); i += rows[i].city ? 307 : 2) {
    const Place& p = rows[i];
    texts.push_back(p.name);
    texts.push_back(p.address);
    texts.push_back(p.name + ", " + p.address);
    // Tests the rule that a name followed by a comma and other words still finds its entry.
    texts.push_back(p.name + ", somewhere else");
    texts.push_back(p.aliases.substr(0, p.aliases.find('|')));
    for (auto& piece : pieces_of(p.name)) texts.push_back(std::move(piece));
    for (auto& piece : pieces_of(p.address)) texts.push_back(std::move(piece));
  }
  for (const auto& text : texts) {
    const Place* got = g.match_location(text);
    // A null result is compared as "", which is what the reference returns for no match and for an
    // ambiguous one.
    EXPECT_EQ(got == nullptr ? "" : got->id, reference.match(text)) << "text \"" << text << "\"";
  }
}

}  // namespace
}  // namespace ferrowin::cloud::places
