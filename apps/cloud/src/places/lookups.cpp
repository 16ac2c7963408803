/*
 * Answers the three place look-ups from a parsed query. Each handler checks its parameters before
 * it asks the gazetteer and gives back either a JSON value or an ApiError, so a refusal never
 * reaches a search. Numbers pass through parse_number, directly for reverse and by way of
 * parse_lat_lng for a bias. Only autocomplete touches the database itself, to fall back on the
 * saved home when the request names no position.
 */
#include "places/lookups.hpp"

#include <charconv>
#include <cmath>
#include <iostream>

namespace ferrowin::cloud::places {

using nlohmann::json;

namespace {

// Session tokens are UUIDs; anything much longer is not one.
constexpr std::size_t kMaxSessionLength = 100;

// One line per look-up on standard error, so a session's run of keystrokes and
// its final pick can be followed. Control characters are masked: the values
// come from the request.
void log_lookup(std::string_view kind, const text::Params& query) {
  // Works on a copy of the value, so masking leaves the query untouched; a missing key shows as
  // "-".
  const auto shown = [&](const char* key) {
    auto it = query.find(key);
    std::string v = it == query.end() ? "-" : it->second;
    for (char& c : v) {
      // Compared as unsigned: where char is signed, the bytes of UTF-8 text would be negative and
      // all turn into '?'.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return v;
  };
  std::cerr << "places: " << kind << " session=" << shown("session") << " bias=" << shown("bias")
            << '\n';
}

// An absent key and an empty value look the same to callers, which is why details can test for
// both with one empty().
std::string value_of(const text::Params& query, const char* key) {
  auto it = query.find(key);
  return it == query.end() ? std::string() : it->second;
}

std::optional<ApiError> check_session(const text::Params& query) {
  // Counts bytes. A missing token has size 0 and passes, so the session is optional; exactly 100
  // bytes still passes.
  if (value_of(query, "session").size() > kMaxSessionLength) {
    return bad_request("The session token is too long.");
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> parse_number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  // from_chars reads a leading minus but refuses a plus, so the plus is dropped first.
  if (text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end check refuses "12abc", where parsing stops at the 'a'. The finite check is needed
  // because from_chars also accepts "inf" and "nan".
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

// Splits at the first comma, so "35.6, 139.7" works because parse_number trims the space, while
// "1,2,3" fails on the trailing text in "2,3".
std::optional<LatLng> parse_lat_lng(std::string_view text) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto lat = parse_number(text.substr(0, comma));
  auto lng = parse_number(text.substr(comma + 1));
  if (!lat || !lng || !valid_lat(*lat) || !valid_lng(*lng)) return std::nullopt;
  return LatLng{*lat, *lng};
}

std::optional<LatLng> saved_home(store::Database& db, std::string_view user_id) {
  store::Statement st(db, "SELECT json FROM settings WHERE user_id = ?");
  st.bind(1, user_id);
  if (!st.step()) return std::nullopt;
  // With exceptions off, broken JSON gives a discarded value, which is not an object and so ends
  // at the next check.
  const json s = json::parse(st.text(0), nullptr, false);
  if (!s.is_object() || !s.contains("savedPlaces")) return std::nullopt;
  const json& saved = s["savedPlaces"];
  if (!saved.is_object() || !saved.contains("home")) return std::nullopt;
  const json& home = saved["home"];
  // Each key is tested before it is read, since operator[] on a const object requires the key to
  // exist.
  if (!home.is_object() || !home.contains("lat") || !home.contains("lng") ||
      !home["lat"].is_number() || !home["lng"].is_number()) {
    return std::nullopt;
  }
  return LatLng{home["lat"].get<double>(), home["lng"].get<double>()};
}

Result<json> autocomplete(store::Database& db, const Gazetteer& gazetteer, std::string_view user_id,
                          const text::Params& query) {
  const std::string q = value_of(query, "q");
  // Counted in code points, so 200 Japanese characters pass although they take 600 bytes.
  if (text::utf8_length(q) > kMaxQueryLength) {
    return bad_request("The search text is too long (at most 200 characters).");
  }
  if (auto bad = check_session(query)) return *bad;
  std::optional<LatLng> near;
  // An empty bias counts as none, but one that is present and malformed is refused rather than
  // replaced by the saved home.
  if (auto it = query.find("bias"); it != query.end() && !it->second.empty()) {
    near = parse_lat_lng(it->second);
    if (!near) {
      return bad_request(
          "The bias must be a latitude from -90 to 90 and a longitude from -180 to 180, joined "
          "by a comma.");
    }
  }
  if (!near) near = saved_home(db, user_id);
  log_lookup("autocomplete", query);
  json list = json::array();
  for (const Place* p : gazetteer.search(q, near, kSuggestionLimit)) {
    list.push_back(
        {{"placeId", p->id}, {"mainText", main_text(*p)}, {"secondaryText", secondary_text(*p)}});
  }
  return json{{"suggestions", std::move(list)}};
}

Result<json> details(const Gazetteer& gazetteer, const text::Params& query) {
  const std::string id = value_of(query, "placeId");
  if (id.empty()) return bad_request("A placeId is required.");
  if (auto bad = check_session(query)) return *bad;
  // The id is looked up before logging, so only a pick that was found leaves a line in the log.
  const Place* p = gazetteer.find(id);
  if (p == nullptr) return not_found("place_not_found");
  log_lookup("details", query);
  return json{{"placeId", p->id},
              {"name", p->name},
              {"address", p->address},
              {"lat", p->lat},
              {"lng", p->lng}};
}

// Tries nearest_poi with the small limit first and nearest_city with the larger one after it.
// Finding neither is a success with an empty object, not an error. A missing lat or lng arrives as
// empty text and gets the "must be numbers" refusal.
Result<json> reverse(const Gazetteer& gazetteer, const text::Params& query) {
  const auto lat = parse_number(value_of(query, "lat"));
  const auto lng = parse_number(value_of(query, "lng"));
  if (!lat || !lng) return bad_request("lat and lng must be numbers.");
  if (!valid_lat(*lat)) return bad_request("lat must be between -90 and 90.");
  if (!valid_lng(*lng)) return bad_request("lng must be between -180 and 180.");
  const LatLng at{*lat, *lng};
  if (const Place* p = gazetteer.nearest_poi(at, 0.3)) {
    json out = json::object();
    // The name is left out when empty, while the address is sent either way.
    if (!p->name.empty()) out["name"] = p->name;
    out["address"] = p->address;
    return out;
  }
  if (const Place* c = gazetteer.nearest_city(at, 25.0)) {
    return json{{"name", c->name}, {"address", c->address}};
  }
  return json::object();
}

}  // namespace ferrowin::cloud::places
