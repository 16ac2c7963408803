/*
 * Checks a settings object field by field, stores it as one JSON text per user and reads it back.
 * save() runs validate() and writes the object that validate() builds, not the caller's, so what
 * it stores has passed the checks. Fields that are absent stay absent, both when saving and in
 * what load() returns; no defaults are filled in here. A save replaces the user's whole stored
 * object, so callers must send the fields they want to keep.
 */
#include "settings/settings.hpp"

#include <date/tz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/text.hpp"

namespace ferrowin::cloud::settings {
namespace {

using nlohmann::json;

// Accepts a whole number in either JSON form, so 30 and 30.0 both match 30, while 30.5, "30" and
// true do not. Comparing as double avoids narrowing a huge integer to int before it is known to be
// in the list.
bool is_int_in(const json& v, std::initializer_list<int> allowed) {
  if (!v.is_number_integer() &&
      !(v.is_number_float() && std::floor(v.get<double>()) == v.get<double>())) {
    return false;
  }
  double d = v.get<double>();
  for (int a : allowed) {
    if (d == a) return true;
  }
  return false;
}

// Returns the message for the first problem found, or nothing when the place is good. contains()
// comes first in each test because operator[] on a const json needs the key to exist, and the type
// test precedes get(), which throws on a mismatch.
std::optional<std::string> check_place(const json& p, const std::string& which) {
  if (!p.is_object()) return "savedPlaces." + which + " must be a place object.";
  for (const char* key : {"placeId", "name", "address"}) {
    if (!p.contains(key) || !p[key].is_string()) {
      return "savedPlaces." + which + "." + key + " must be text.";
    }
    if (text::utf8_length(p[key].get<std::string>()) > 500) {
      return "savedPlaces." + which + "." + key + " is too long.";
    }
  }
  // The bounds are inclusive, so the poles at 90 and -90 pass, as does a longitude of exactly 180
  // below.
  if (!p.contains("lat") || !p["lat"].is_number() || std::abs(p["lat"].get<double>()) > 90) {
    return "savedPlaces." + which + ".lat must be a latitude between -90 and 90.";
  }
  if (!p.contains("lng") || !p["lng"].is_number() || std::abs(p["lng"].get<double>()) > 180) {
    return "savedPlaces." + which + ".lng must be a longitude between -180 and 180.";
  }
  return std::nullopt;
}

// Call after check_place has passed, since the five keys are read without a test. Other keys in
// the place are left out of the copy.
json place_fields(const json& p) {
  return {{"placeId", p["placeId"]},
          {"name", p["name"]},
          {"address", p["address"]},
          {"lat", p["lat"]},
          {"lng", p["lng"]}};
}

}  // namespace

bool is_valid_zone(std::string_view zone) {
  if (zone.empty() || zone.size() > 64) return false;
  try {
    // locate_zone throws for a name it does not know; the catch turns that into a plain false for
    // the caller.
    return date::locate_zone(zone) != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

// Builds a new object from the fields that pass and stops at the first that fails, so a result is
// complete or an error. An empty object is valid and gives an empty result.
Result<json> validate(const json& body) {
  if (!body.is_object()) return bad_request("Settings must be a JSON object.");
  // A misspelt field would otherwise be dropped without a word and the value
  // the caller meant to set silently kept at its default.
  static constexpr std::array<std::string_view, 14> kFields = {
      "primaryTz",           "primaryCity",       "gutters",
      "defaultEventMinutes", "defaultTravelMode", "defaultTravelBufferMinutes",
      "savedPlaces",         "timeFormat",        "premiumTravel",
      "premiumQuickadd",     "nudgeEnabled",      "nudgeMinutes",
      "premiumReview",       "aiReviewConsent"};
  // A new setting needs an entry in kFields and a block below that copies it to out. With the
  // entry alone it would be accepted here and then silently dropped.
  for (const auto& [key, value] : body.items()) {
    if (std::find(kFields.begin(), kFields.end(), key) == kFields.end()) {
      // The name is repeated in the message when it is valid text of at most 64 bytes; otherwise
      // the caller gets the general wording.
      if (key.size() > 64 || !text::valid_text(key)) return bad_request("Unknown settings field.");
      return bad_request("Unknown settings field \"" + key + "\".");
    }
  }
  json out = json::object();
  auto has = [&](const char* key) { return body.contains(key); };

  if (has("primaryTz")) {
    const auto& v = body["primaryTz"];
    if (!v.is_null() && !(v.is_string() && is_valid_zone(v.get<std::string>()))) {
      return bad_request("primaryTz must be a known time zone or null.");
    }
    // A null is stored as null, which stays distinct from a field that was not sent.
    out["primaryTz"] = v;
  }
  if (has("primaryCity")) {
    const auto& v = body["primaryCity"];
    if (!v.is_null() && !(v.is_string() && text::utf8_length(v.get<std::string>()) <= 200)) {
      return bad_request("primaryCity must be text of at most 200 characters, or null.");
    }
    out["primaryCity"] = v;
  }
  if (has("gutters")) {
    const auto& v = body["gutters"];
    if (!v.is_array() || v.size() > 3) {
      return bad_request("gutters must be a list of at most 3 zones.");
    }
    json list = json::array();
    // Holds the zones seen so far, so a repeat is found whatever its label or city. Listing
    // "Europe/Paris" twice fails on the second entry.
    std::vector<std::string> zones;
    for (const auto& g : v) {
      if (!g.is_object() || !g.contains("zone") || !g["zone"].is_string() ||
          !is_valid_zone(g["zone"].get<std::string>())) {
        return bad_request("Each gutter needs a known time zone.");
      }
      const auto& zone = g["zone"].get_ref<const std::string&>();
      if (std::find(zones.begin(), zones.end(), zone) != zones.end()) {
        return bad_request("gutters lists " + zone + " twice; each zone may have one column.");
      }
      zones.push_back(zone);
      if (!g.contains("label") || !g["label"].is_string() ||
          text::utf8_length(g["label"].get<std::string>()) > 8) {
        return bad_request("Each gutter label must be text of at most 8 characters.");
      }
      json item{{"zone", g["zone"]}, {"label", g["label"]}};
      // The city is optional, and null counts as not given: the stored item then has no "city"
      // key.
      if (g.contains("city") && !g["city"].is_null()) {
        if (!g["city"].is_string() || text::utf8_length(g["city"].get<std::string>()) > 200) {
          return bad_request("A gutter city must be text of at most 200 characters.");
        }
        item["city"] = g["city"];
      }
      list.push_back(std::move(item));
    }
    out["gutters"] = std::move(list);
  }
  if (has("defaultEventMinutes")) {
    if (!is_int_in(body["defaultEventMinutes"], {15, 30, 45, 60, 90, 120})) {
      return bad_request("defaultEventMinutes must be 15, 30, 45, 60, 90 or 120.");
    }
    // Stored through int, so a 30.0 that passed the check is saved as 30.
    out["defaultEventMinutes"] = body["defaultEventMinutes"].get<int>();
  }
  if (has("defaultTravelMode")) {
    const auto& v = body["defaultTravelMode"];
    static constexpr std::array<const char*, 4> kModes = {"train", "bus", "drive", "walk"};
    if (!v.is_string() ||
        std::find(kModes.begin(), kModes.end(), v.get<std::string>()) == kModes.end()) {
      return bad_request("defaultTravelMode must be train, bus, drive or walk.");
    }
    out["defaultTravelMode"] = v;
  }
  if (has("defaultTravelBufferMinutes")) {
    if (!is_int_in(body["defaultTravelBufferMinutes"], {0, 5, 10, 15, 20, 25, 30})) {
      return bad_request("defaultTravelBufferMinutes must be 0 to 30 in steps of 5.");
    }
    out["defaultTravelBufferMinutes"] = body["defaultTravelBufferMinutes"].get<int>();
  }
  if (has("savedPlaces")) {
    const auto& v = body["savedPlaces"];
    if (!v.is_object()) return bad_request("savedPlaces must be an object.");
    json places = json::object();
    for (const char* which : {"home", "work"}) {
      // A missing or null place is left out of the new object. Sending {"home": null} thus stores
      // an empty savedPlaces and removes a home saved earlier.
      if (!v.contains(which) || v[which].is_null()) continue;
      if (auto err = check_place(v[which], which)) return bad_request(*err);
      places[which] = place_fields(v[which]);
    }
    out["savedPlaces"] = std::move(places);
  }
  if (has("timeFormat")) {
    const auto& v = body["timeFormat"];
    if (!v.is_string() || (v != "12h" && v != "24h")) {
      return bad_request("timeFormat must be 12h or 24h.");
    }
    out["timeFormat"] = v;
  }
  // These flags share one rule: a real JSON boolean, so 1, "true" and null are refused.
  for (const char* key :
       {"premiumTravel", "premiumQuickadd", "nudgeEnabled", "premiumReview", "aiReviewConsent"}) {
    if (!has(key)) continue;
    if (!body[key].is_boolean()) return bad_request(std::string(key) + " must be true or false.");
    out[key] = body[key];
  }
  if (has("nudgeMinutes")) {
    if (!is_int_in(body["nudgeMinutes"], {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})) {
      return bad_request("nudgeMinutes must be a whole number from 0 to 15.");
    }
    out["nudgeMinutes"] = body["nudgeMinutes"].get<int>();
  }
  return out;
}

// Gives an empty object when the user has no row, and also when the stored text is not a JSON
// object. Passing false to parse makes it return a discarded value for bad text instead of
// throwing, and is_object() is false for that value.
json load(store::Database& db, std::string_view user_id) {
  store::Statement q(db, "SELECT json FROM settings WHERE user_id = ?");
  q.bind(1, user_id);
  if (!q.step()) return json::object();
  auto parsed = json::parse(q.text(0), nullptr, false);
  return parsed.is_object() ? parsed : json::object();
}

// Validation comes before the transaction is opened, so refused input does not touch the database.
// The upsert keeps one row per user and overwrites its json as a whole: saving
// {"timeFormat":"24h"} over a fuller object leaves that one field.
Status save(store::Database& db, std::string_view user_id, const json& body) {
  FW_TRY(clean, validate(body));
  store::Transaction tx(db);
  store::Statement(db,
                   "INSERT INTO settings (user_id, json) VALUES (?, ?) "
                   "ON CONFLICT(user_id) DO UPDATE SET json = excluded.json")
      .bind(1, user_id)
      .bind(2, clean.dump())
      .run();
  tx.commit();
  return ok();
}

}  // namespace ferrowin::cloud::settings
