/*
 * Turns place records into an in-memory index and answers typed searches, id lookups,
 * nearest-place queries and free-text location matches from it. The built-in rows come straight
 * from code or pass through the places table, which is refilled first when its row count differs.
 * The constructor folds the texts, fixes the entry order, then builds sorted keys, a by-length
 * list for typos and trigram lists for addresses, all holding positions in entries_. Queries are
 * folded the same way, use an index to gather candidates, and test the real text before accepting
 * one. Results point into entries_, so they last no longer than the Gazetteer.
 */
#include "places/gazetteer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <limits>

#include "places/fold.hpp"

namespace ferrowin::cloud::places {

std::vector<Place> curated_places();
std::vector<Place> city_places();
std::size_t curated_place_count();
std::size_t city_place_count();

// Must equal builtin_places().size(): store_builtin compares it with the stored row count, so a
// mismatch would rewrite the table on each open.
std::size_t builtin_place_count() { return curated_place_count() + city_place_count(); }

std::vector<Place> builtin_places() {
  auto out = curated_places();
  auto cities = city_places();
  out.insert(out.end(), std::make_move_iterator(cities.begin()),
             std::make_move_iterator(cities.end()));
  return out;
}

namespace {

// Empty parts are dropped, so "a||b|" gives "a" and "b", and an empty text gives no parts at all.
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
      // The moved-from word has an unspecified value, so the clear() that follows is needed before
      // it is filled again. "st. john's" yields "st", "john" and "s"; the empty run between the
      // dot and the blank is skipped.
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
  // substr clamps to the text's end, so a text shorter than the prefix compares unequal instead of
  // reading past it. An empty prefix matches any text.
  return text.substr(0, prefix.size()) == prefix;
}

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

constexpr const char* kSchemaCheck = "SELECT count(*) FROM places";

// The first eight bytes of a key, big-endian, zero-padded: ordering these
// agrees with ordering the texts bytewise.
std::uint64_t head_of(std::string_view text) {
  std::uint64_t h = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    // "ab" gives 0x6162000000000000. The cast to unsigned keeps UTF-8 bytes above 0x7F sorting
    // after ASCII, as string_view comparison does. Texts sharing their first eight bytes tie here
    // and need a full comparison.
    h = (h << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0U);
  }
  return h;
}

constexpr std::uint32_t kGramBuckets = 1U << 16;

std::u32string code_points(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length; a stray continuation byte counts as one unit, so
    // the loop still advances.
    const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // Strips the length bits from the lead byte. For "é" (C3 A9), C3 & 1F is 3, and the next step
    // makes (3 << 6) | 29, which is E9.
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len && i + k < s.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

// Counts the bytes that are not UTF-8 continuation bytes. For well-formed text this equals
// code_points(s).size() without building the string, which lets keys filed by this count be looked
// up by the length of a decoded query.
std::size_t code_point_count(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Longest query, in code points, that edits_within compares. The other text may be two longer, to
// leave room for two insertions, and the row arrays hold one cell more than that for column 0.
constexpr std::size_t kTypoMaxLength = 48;

std::uint64_t letters_of(std::u32string_view s) {
  std::uint64_t bits = 0;
  // The 32-bit product wraps and its top six bits pick one of 64 bits. Different letters may share
  // a bit, so a set bit means "perhaps present" while a clear bit proves absence.
  for (char32_t c : s) bits |= std::uint64_t{1} << (c * 2654435761U >> 26);
  return bits;
}

// The edit distance (insert, delete, substitute, swap two neighbours) between a
// and b when it is at most k, else k + 1; rows are cut to the band |i − j| <= k.
int edits_within(std::u32string_view a, std::u32string_view b, int k) {
  const int n = static_cast<int>(a.size());
  const int m = static_cast<int>(b.size());
  if (std::abs(n - m) > k || n > static_cast<int>(kTypoMaxLength) ||
      m > static_cast<int>(kTypoMaxLength) + 2) {
    return k + 1;
  }
  constexpr int kFar = 1 << 20;
  // Three rows suffice: a swap looks back two rows, the other edits at most one. For "tokoy" and
  // "tokyo" the last cell takes the swap branch, prev2[3] + 1 = 1, where two substitutions would
  // cost 2.
  std::array<std::array<int, kTypoMaxLength + 3>, 3> rows{};
  auto* prev2 = &rows[0];
  auto* prev = &rows[1];
  auto* cur = &rows[2];
  prev2->fill(kFar);
  for (int j = 0; j <= m; ++j) (*prev)[j] = j;
  for (int i = 1; i <= n; ++i) {
    // Cells outside the band must read as far away, since the next row looks one column past this
    // row's band and would otherwise pick up values left from an earlier row.
    cur->fill(kFar);
    if (i <= k) (*cur)[0] = i;
    int best = (*cur)[0];
    for (int j = std::max(1, i - k); j <= std::min(m, i + k); ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int v = std::min({(*prev)[j] + 1, (*cur)[j - 1] + 1, (*prev)[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        v = std::min(v, (*prev2)[j - 2] + 1);
      }
      (*cur)[j] = v;
      best = std::min(best, v);
    }
    // Once a whole row is above k, later rows stay above it too. A swap can skip this row, but the
    // row before it then holds nothing below k, and the swap adds one.
    if (best > k) return k + 1;
    std::swap(prev2, prev);
    std::swap(prev, cur);
  }
  return std::min((*prev)[m], k + 1);
}

// Reads three bytes from p, so the caller must guarantee them. Grams are bytes, not characters:
// one kana or kanji fills a gram by itself. The 24-bit gram is hashed to 16 bits, so unrelated
// grams can share a bucket and whoever uses a list must check the text itself.
std::uint32_t gram_bucket(const char* p) {
  const std::uint32_t g = (static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 16) |
                          (static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8) |
                          static_cast<unsigned char>(p[2]);
  return (g * 2654435761U) >> 16;
}

}  // namespace

// Splits at "," and at the Japanese "、", trims each part and drops empty ones: "a,, b、c" gives
// "a", "b", "c". Copying byte by byte keeps other UTF-8 text whole, because an ASCII comma cannot
// occur inside a multi-byte character.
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

namespace {

// Countries whose addresses are written country first.
bool country_first(std::string_view part) {
  static constexpr std::array<std::string_view, 8> kCountries = {
      "Japan", "日本", "South Korea", "대한민국", "China", "中国", "Taiwan", "台灣"};
  return std::find(kCountries.begin(), kCountries.end(), part) != kCountries.end();
}

// "〒150-0002 Tokyo" → "Tokyo".
std::string without_postal_code(const std::string& part) {
  const std::string_view mark = "〒";
  if (part.compare(0, mark.size(), mark) != 0) return part;
  const auto blank = part.find(' ');
  if (blank != std::string::npos) return trim(std::string_view(part).substr(blank + 1));
  // 〒530-0011大阪府…: the code is digits and one hyphen.
  std::size_t i = mark.size();
  while (i < part.size() && (std::isdigit(static_cast<unsigned char>(part[i])) || part[i] == '-'))
    ++i;
  // May be empty when the part held nothing but the code; main_text checks for that and falls
  // back.
  return trim(std::string_view(part).substr(i));
}

}  // namespace

std::string main_text(const Place& p) {
  if (!p.name.empty()) return p.name;
  auto parts = address_parts(p.address);
  // An address of nothing but commas and blanks has no parts and is returned as it stands.
  if (parts.empty()) return p.address;
  // A country is never the place: a country-first address ends with its most
  // particular line, the block number after its district ("Shibuya 2 Chome−21−1").
  if (parts.size() >= 2 && country_first(parts.front())) {
    std::string last = without_postal_code(parts.back());
    // Three parts are required so that the part before the last is not the country itself. "Japan,
    // 〒150-0002 Tokyo, Shibuya, 2 Chome−21−1" has a last part starting with a digit, so the result
    // is "Shibuya 2 Chome−21−1".
    if (parts.size() >= 3 && !last.empty() && std::isdigit(static_cast<unsigned char>(last[0]))) {
      const std::string district = without_postal_code(parts[parts.size() - 2]);
      if (!district.empty()) return district + " " + last;
    }
    return last.empty() ? parts.back() : last;
  }
  return parts.front();
}

// Removes the main text from the front of the address so it is not shown twice: a city with the
// address "Berlin, Germany" leaves "Germany". Both sides are folded for the test, so a difference
// in capitals does not matter. An address that starts otherwise is returned whole.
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
    e.named = !name.empty();
    if (e.named) e.names.push_back(name);
    // The name, when there is one, must come first: index_keys and match_among treat names.front()
    // as the primary name. Without a name, the first alias takes that place.
    for (const auto& alias : split(p.aliases, '|')) e.names.push_back(fold(alias));
    e.address = fold(p.address);
    // The move must follow the folding above, which still reads p.
    e.place = std::move(p);
    entries_.push_back(std::move(e));
  }
  // From here on entries_ must not be reordered, as by_id_, the keys and the trigram lists all
  // store positions in it.
  by_id_.resize(entries_.size());
  for (std::uint32_t i = 0; i < by_id_.size(); ++i) by_id_[i] = i;
  std::sort(by_id_.begin(), by_id_.end(), [this](std::uint32_t a, std::uint32_t b) {
    return entries_[a].place.id < entries_[b].place.id;
  });
  index_keys();
  index_addresses();
}

void Gazetteer::index_keys() {
  const auto add = [this](std::string_view text, std::uint32_t entry, bool name, bool first) {
    if (text.empty()) return;
    // Stores an offset into key_text_ rather than a view, because later appends may reallocate the
    // buffer.
    keys_.push_back({head_of(text), static_cast<std::uint32_t>(key_text_.size()),
                     static_cast<std::uint32_t>(text.size()), entry, name, first});
    key_text_.append(text);
  };
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    for (std::size_t n = 0; n < e.names.size(); ++n) add(e.names[n], i, true, n == 0);
    // Words come from the name alone, not from the aliases.
    if (e.named) {
      for (const auto& w : words_of(e.names.front())) add(w, i, false, false);
    }
  }
  // The eight-byte head settles most comparisons with one integer test; the full text is read only
  // on a tie. The result is plain bytewise order, which the prefix searches rely on to find
  // matches side by side.
  std::sort(keys_.begin(), keys_.end(), [this](const Key& a, const Key& b) {
    if (a.head != b.head) return a.head < b.head;
    return key_of(a) < key_of(b);
  });
  std::vector<std::uint32_t> count;
  for (const Key& k : keys_) {
    const std::size_t n = code_point_count(key_of(k));
    // A key of n code points is counted in slot n + 1, so after the running sum slot n holds where
    // length n starts. Lengths 2, 2 and 4 give 0, 0, 0, 2, 2, 3: length 2 fills positions 0 and 1,
    // length 4 position 2.
    if (count.size() <= n + 1) count.resize(n + 2, 0);
    ++count[n + 1];
  }
  for (std::size_t n = 1; n < count.size(); ++n) count[n] += count[n - 1];
  // Copied before the last loop, which advances count as its write cursor and so destroys the
  // starts.
  lengths_ = count;
  for (Key& k : keys_) {
    const std::u32string cps = code_points(key_of(k));
    k.points = static_cast<std::uint32_t>(key_points_.size());
    k.point_count = static_cast<std::uint32_t>(cps.size());
    k.letters = letters_of(cps);
    key_points_.append(cps);
  }
  by_length_.resize(keys_.size());
  for (std::uint32_t i = 0; i < keys_.size(); ++i) {
    by_length_[count[code_point_count(key_of(keys_[i]))]++] = i;
  }
}

void Gazetteer::typo_matches(const std::u32string& q32, int typos,
                             const std::function<void(std::uint32_t, int, bool)>& hit) const {
  const std::size_t lo = q32.size() > static_cast<std::size_t>(typos) ? q32.size() - typos : 0;
  // lengths_ has two more slots than the longest key's length, hence the minus 2. With no keys it
  // is empty, and the loop condition below stops at once.
  const std::size_t hi = std::min(q32.size() + typos, lengths_.empty() ? 0 : lengths_.size() - 2);
  const std::uint64_t letters = letters_of(q32);
  for (std::size_t n = lo; n <= hi && n + 1 < lengths_.size(); ++n) {
    for (std::uint32_t i = lengths_[n]; i < lengths_[n + 1]; ++i) {
      const Key& k = keys_[by_length_[i]];
      // Each edit brings in or takes out at most one letter, so texts differing
      // in more letters than that are out; hashing only lets more through.
      if (std::popcount(letters & ~k.letters) > typos ||
          std::popcount(k.letters & ~letters) > typos) {
        continue;
      }
      const int edits = edits_within(q32, key_points(k), typos);
      // An entry may be reported several times, once per matching key, so the callback has to
      // merge the hits.
      if (edits <= typos) hit(k.entry, edits, k.name);
    }
  }
}

void Gazetteer::index_addresses() {
  // Two passes over the addresses (count, then fill) so the lists need no
  // sorting; an entry is listed once per bucket however often it hits it.
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> last(kGramBuckets, kNone);
  std::vector<std::uint32_t> count(kGramBuckets + 1, 0);
  const auto each_gram = [this](auto&& visit) {
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
      const std::string& a = entries_[i].address;
      for (std::size_t j = 0; j + 3 <= a.size(); ++j) visit(i, gram_bucket(a.data() + j));
    }
  };
  each_gram([&](std::uint32_t entry, std::uint32_t b) {
    // Entries are visited in ascending order, so remembering the last one per bucket is enough to
    // skip repeats.
    if (last[b] == entry) return;
    last[b] = entry;
    ++count[b + 1];
  });
  for (std::uint32_t b = 0; b < kGramBuckets; ++b) count[b + 1] += count[b];
  gram_starts_ = count;
  gram_entries_.resize(gram_starts_.back());
  // The second pass must start from the same blank state, or it would skip entries the first pass
  // saw last and leave their slots unfilled.
  std::fill(last.begin(), last.end(), kNone);
  each_gram([&](std::uint32_t entry, std::uint32_t b) {
    if (last[b] == entry) return;
    last[b] = entry;
    // count[b] now serves as the write cursor of bucket b, while gram_starts_ keeps the original
    // starts. Each list ends up in ascending entry order.
    gram_entries_[count[b]++] = entry;
  });
}

// Needs at least three bytes in q. An address containing q contains all its trigrams, so any one
// of their lists holds every possible match; the shortest leaves the fewest to check.
const std::uint32_t* Gazetteer::gram_begin(std::string_view q, const std::uint32_t** end) const {
  std::uint32_t best = gram_bucket(q.data());
  for (std::size_t j = 1; j + 3 <= q.size(); ++j) {
    const std::uint32_t b = gram_bucket(q.data() + j);
    if (gram_starts_[b + 1] - gram_starts_[b] < gram_starts_[best + 1] - gram_starts_[best]) {
      best = b;
    }
  }
  *end = gram_entries_.data() + gram_starts_[best + 1];
  return gram_entries_.data() + gram_starts_[best];
}

std::shared_ptr<const Gazetteer> Gazetteer::open(store::Database& db) {
  // Must run before load, which reads whatever the table then holds.
  store_builtin(db);
  return load(db);
}

void Gazetteer::store_builtin(store::Database& db) {
  const std::size_t builtin = builtin_place_count();
  store::Statement count(db, kSchemaCheck);
  const std::int64_t stored = count.step() ? count.int64(0) : 0;
  // The row count is the only thing compared; when it agrees, the stored rows are used as they
  // are.
  if (stored != static_cast<std::int64_t>(builtin)) {
    const auto places = builtin_places();
    // The delete and all inserts share one transaction, so the new rows take effect together at
    // the commit.
    store::Transaction tx(db);
    db.exec("DELETE FROM places");
    // A server answers each statement over the wire: many rows to a statement.
    const std::size_t per = db.is_postgres() ? 500 : 1;
    std::size_t done = 0;
    // Sends full batches only. With 1,234 places, two statements carry 1,000 rows and the
    // single-row insert below takes the other 234; on other databases it takes them all.
    while (db.is_postgres() && places.size() - done >= per) {
      std::string sql =
          "INSERT INTO places (id, name, address, lat, lng, rank, city, aliases) VALUES ";
      for (std::size_t i = 0; i < per; ++i)
        sql += i == 0 ? "(?, ?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?, ?)";
      store::Statement batch(db, sql);
      for (std::size_t i = 0; i < per; ++i) {
        const auto& p = places[done + i];
        // Parameters are numbered from 1 across the whole statement, eight per row: row 0 uses 1
        // to 8, row 1 uses 9 to 16.
        const int k = static_cast<int>(i * 8);
        batch.bind(k + 1, p.id).bind(k + 2, p.name).bind(k + 3, p.address).bind(k + 4, p.lat);
        batch.bind(k + 5, p.lng).bind(k + 6, p.rank).bind(k + 7, p.city).bind(k + 8, p.aliases);
      }
      batch.run();
      done += per;
    }
    store::Statement insert(db,
                            "INSERT INTO places (id, name, address, lat, lng, rank, city, aliases)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (std::size_t i = done; i < places.size(); ++i) {
      const auto& p = places[i];
      insert.bind(1, p.id).bind(2, p.name).bind(3, p.address).bind(4, p.lat).bind(5, p.lng);
      insert.bind(6, p.rank).bind(7, p.city).bind(8, p.aliases);
      insert.run();
      insert.reset();
    }
    tx.commit();
  }
}

std::shared_ptr<const Gazetteer> Gazetteer::builtin() {
  std::vector<Place> rows = builtin_places();
  // Gives the same rank order that load asks of the database. The stable sort keeps curated places
  // ahead of cities of equal rank, and entry order is the last tie-break in search.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Place& a, const Place& b) { return a.rank < b.rank; });
  return std::make_shared<const Gazetteer>(std::move(rows));
}

std::shared_ptr<const Gazetteer> Gazetteer::load(store::Database& db) {
  std::vector<Place> rows;
  rows.reserve(builtin_place_count());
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
  // Trimming serves only this test. q keeps its blanks, so "new " finds "new york" but not
  // "newark".
  if (trim(q).empty() || limit == 0) return out;
  // One score per entry, where 0 also means "not yet in found" and so prevents duplicates. From
  // the top: 9 exact city, 8 other exact name, 7 start of a name, 6 start of a word, 5 to 2 typos,
  // 1 address.
  std::vector<std::uint8_t> score(entries_.size(), 0);
  std::vector<std::uint32_t> found;
  // Names, aliases and words that start with the text sit together in key order.
  const auto first = std::lower_bound(
      keys_.begin(), keys_.end(), q,
      [this](const Key& k, const std::string& v) { return key_of(k) < std::string_view(v); });
  for (auto it = first; it != keys_.end() && starts_with(key_of(*it), q); ++it) {
    std::uint8_t& s = score[it->entry];
    if (s == 0) found.push_back(it->entry);
    const bool exact = it->name && key_of(*it).size() == q.size();
    const std::uint8_t here = exact ? (entries_[it->entry].place.city ? 9 : 8) : it->name ? 7 : 6;
    s = std::max(s, here);
  }
  // A typo or two, when no name, alias or word starts with the text.
  const std::u32string q32 = code_points(q);
  if (found.empty() && q32.size() >= 4) {
    // Lengths are in code points: four to seven allow one edit, eight or more allow two.
    typo_matches(q32, q32.size() >= 8 ? 2 : 1, [&](std::uint32_t entry, int edits, bool name) {
      if (score[entry] == 0) found.push_back(entry);
      // Fewer edits first; a whole name before a word of one.
      const int here = (edits <= 1 ? 4 : 2) + (name ? 1 : 0);
      score[entry] = std::max<std::uint8_t>(score[entry], static_cast<std::uint8_t>(here));
    });
  }
  // Address matches rank below every name match, so they matter only when the
  // names leave room.
  if (found.size() < limit) {
    const auto try_address = [&](std::uint32_t i) {
      if (score[i] == 0 && entries_[i].address.find(q) != std::string::npos) {
        score[i] = 1;
        found.push_back(i);
      }
    };
    if (q.size() >= 3) {
      const std::uint32_t* end = nullptr;
      for (const std::uint32_t* p = gram_begin(q, &end); p != end; ++p) try_address(*p);
    } else {
      for (std::uint32_t i = 0; i < entries_.size(); ++i) try_address(i);
    }
  }
  struct Hit {
    int score;
    double km;
    std::uint32_t entry;
  };
  std::vector<Hit> hits;
  hits.reserve(found.size());
  for (const std::uint32_t i : found) {
    const Place& p = entries_[i].place;
    // Without a position all distances are 0, so the comparison falls through to rank.
    hits.push_back({score[i], near ? distance_km(*near, {p.lat, p.lng}) : 0.0, i});
  }
  const auto better = [this](const Hit& a, const Hit& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.km != b.km) return a.km < b.km;
    const int ra = entries_[a.entry].place.rank;
    const int rb = entries_[b.entry].place.rank;
    if (ra != rb) return ra < rb;
    return a.entry < b.entry;
  };
  const std::size_t n = std::min(limit, hits.size());
  // Orders just the n results that are returned. Ending the comparison on the entry index makes
  // the order the same from run to run.
  std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(n), hits.end(),
                    better);
  for (std::size_t i = 0; i < n; ++i) out.push_back(&entries_[hits[i].entry].place);
  return out;
}

const Place* Gazetteer::find(std::string_view id) const {
  const auto it = std::lower_bound(
      by_id_.begin(), by_id_.end(), id,
      [this](std::uint32_t i, std::string_view v) { return entries_[i].place.id < v; });
  // lower_bound gives the first id not less than the wanted one, so equality still has to be
  // checked.
  if (it == by_id_.end() || entries_[*it].place.id != id) return nullptr;
  return &entries_[*it].place;
}

namespace {

template <class Entries>
const Place* nearest(const Entries& entries, LatLng at, double max_km, bool city) {
  const Place* best = nullptr;
  double best_km = std::numeric_limits<double>::infinity();
  for (const auto& e : entries) {
    if (e.place.city != city) continue;
    const double km = distance_km(at, {e.place.lat, e.place.lng});
    // max_km itself is still in range. The strict second test keeps the earlier entry when two are
    // equally near.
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

// Resolves a text to one place, or to null when nothing fits or several places fit equally. It
// narrows the entries here and leaves the decision to match_among, so the candidates must include
// each entry that could pass there; extra ones do no harm.
const Place* Gazetteer::match_location(std::string_view text) const {
  const std::string q = trim(fold(text));
  if (q.empty()) return nullptr;
  // Texts too short for a trigram, or starting with the comma an entry
  // without a usable name would match, are checked against every entry.
  if (q.size() < 3 || q.front() == ',') {
    std::vector<std::uint32_t> all(entries_.size());
    for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    return match_among(q, all);
  }
  // Every entry that can match: names and aliases starting with the text,
  // addresses holding it, and entries named by the text before one of its commas.
  std::vector<std::uint32_t> candidates;
  const auto with_prefix = [this](std::string_view prefix) {
    return std::lower_bound(keys_.begin(), keys_.end(), prefix,
                            [this](const Key& k, std::string_view v) { return key_of(k) < v; });
  };
  for (auto it = with_prefix(q); it != keys_.end() && starts_with(key_of(*it), q); ++it) {
    // Keys for single words are passed over, since match_among compares whole names and aliases
    // only.
    if (it->name) candidates.push_back(it->entry);
  }
  const std::uint32_t* end = nullptr;
  for (const std::uint32_t* p = gram_begin(q, &end); p != end; ++p) candidates.push_back(*p);
  for (std::size_t comma = q.find(','); comma != std::string::npos;
       comma = q.find(',', comma + 1)) {
    // For "eiffel tower, paris" this is "eiffel tower". Trying each comma in turn also finds names
    // that contain one.
    const std::string_view name(q.data(), comma);
    for (auto it = with_prefix(name); it != keys_.end() && key_of(*it) == name; ++it) {
      if (it->first_name) candidates.push_back(it->entry);
    }
  }
  // An entry can arrive by several routes, and a repeat would look like a second match to
  // match_among and turn a clear answer into null. Sorting also makes the lowest entry win among
  // exact matches.
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  return match_among(q, candidates);
}

const Place* Gazetteer::match_among(const std::string& q,
                                    const std::vector<std::uint32_t>& candidates) const {
  // Exact matches are tried across all candidates first, so "york" finds a place of that name even
  // if another is called "york minster".
  for (const std::uint32_t i : candidates) {
    const Entry& e = entries_[i];
    if (e.address == q || std::find(e.names.begin(), e.names.end(), q) != e.names.end()) {
      return &e.place;
    }
  }
  const Place* only = nullptr;
  for (const std::uint32_t i : candidates) {
    const Entry& e = entries_[i];
    const bool hit = starts_with(e.address, q) ||
                     std::any_of(e.names.begin(), e.names.end(),
                                 [&](const std::string& n) { return starts_with(n, q); }) ||
                     // A location written "Name, address" starts with the name.
                     (!e.names.empty() && starts_with(q, e.names.front() + ","));
    if (!hit) continue;
    // A second partial match makes the text ambiguous, and no place is returned rather than a
    // guess.
    if (only != nullptr) return nullptr;
    only = &e.place;
  }
  return only;
}

}  // namespace ferrowin::cloud::places
