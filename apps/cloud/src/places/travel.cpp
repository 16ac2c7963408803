/*
 * Turns a travel request into a calendar event placed in front of its destination event.
 * add_travel checks the body, resolves both ends of the trip into End values, estimates the
 * minutes from their straight-line distance and hands the finished event as JSON to replace_block.
 * Positions come from stored or given coordinates first and from the gazetteer otherwise. The
 * refusals in add_travel all come before replace_block opens its transaction, so a refused request
 * leaves the tables as they were.
 */
#include "places/travel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <regex>

#include "events/event_lookup.hpp"
#include "events/event_store.hpp"
#include "events/event_write.hpp"
#include "events/time_forms.hpp"
#include "places/fold.hpp"

namespace ferrowin::cloud::places {

using nlohmann::json;

namespace {

// Also spelled out in the error text of add_travel, so the two change together.
constexpr int kMaxBufferMinutes = 180;
// Counted in bytes: Japanese text at three bytes a character reaches it after 166 characters.
constexpr std::size_t kMaxPlaceText = 500;

// Answers both an end without a position and a distance beyond the mode's range.
ApiError no_route() { return {422, "no_route"}; }

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// Text fit for a title or description: no control characters.
bool plain_text(std::string_view s) {
  // The cast matters where char is signed: the bytes of UTF-8 text such as Japanese would be
  // negative there, count as below 0x20 and be refused. Tabs and line breaks are refused too.
  return std::none_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

// Where one end of the trip is, and how to name it.
struct End {
  // Empty when the end could not be located; add_travel refuses that only after the Japan rule has
  // read `address`.
  std::optional<LatLng> at;
  std::string label;
  std::string address;  // text the Japan rule reads
};

// The event's own coordinates win, but only as a pair; with one missing, the free-text location is
// matched instead.
std::optional<LatLng> located(const Gazetteer& g, const events::EventRow& row) {
  if (row.lat && row.lng) return LatLng{*row.lat, *row.lng};
  if (row.location) {
    if (const Place* p = g.match_location(*row.location)) return LatLng{p->lat, p->lng};
  }
  return std::nullopt;
}

// The label falls back from the place name to the short form of the location and then to the event
// title, the last also when the location holds only blanks.
End event_end(const Gazetteer& g, const events::EventRow& row) {
  End e;
  e.at = located(g, row);
  if (row.place_name && !row.place_name->empty()) {
    e.label = *row.place_name;
  } else if (row.location && !short_place_label(*row.location).empty()) {
    e.label = short_place_label(*row.location);
  } else {
    e.label = row.title;
  }
  e.address = row.location.value_or("");
  return e;
}

// Absent and null both give an empty optional, while an empty string comes back as a present
// value; callers therefore test for both.
Result<std::optional<std::string>> optional_text(const json& obj, const char* key) {
  if (!obj.contains(key) || obj[key].is_null()) return std::optional<std::string>();
  if (!obj[key].is_string()) return bad_request(std::string("fromPlace.") + key + " must be text.");
  auto s = obj[key].get<std::string>();
  if (!plain_text(s) || s.size() > kMaxPlaceText) {
    return bad_request(std::string("fromPlace.") + key + " is not a usable text.");
  }
  return std::optional<std::string>(std::move(s));
}

// Tries coordinates, then placeId, then the address. Finding no position is not an error here: the
// End goes back without one and the caller decides.
Result<End> place_end(const Gazetteer& g, const json& place) {
  if (!place.is_object()) return bad_request("fromPlace must be a place object.");
  FW_TRY(label, optional_text(place, "label"));
  FW_TRY(address, optional_text(place, "address"));
  FW_TRY(place_id, optional_text(place, "placeId"));
  const bool has_lat = place.contains("lat") && !place["lat"].is_null();
  const bool has_lng = place.contains("lng") && !place["lng"].is_null();
  End e;
  // Half a pair is refused rather than ignored, so a broken position never silently falls back to
  // the id or the address.
  if (has_lat || has_lng) {
    if (!has_lat || !has_lng || !place["lat"].is_number() || !place["lng"].is_number()) {
      return bad_request("fromPlace.lat and fromPlace.lng must both be numbers.");
    }
    const double lat = place["lat"].get<double>();
    const double lng = place["lng"].get<double>();
    if (!valid_lat(lat)) return bad_request("fromPlace.lat must be between -90 and 90.");
    if (!valid_lng(lng)) return bad_request("fromPlace.lng must be between -180 and 180.");
    e.at = LatLng{lat, lng};
  } else if (place_id && !place_id->empty()) {
    if (const Place* p = g.find(*place_id)) e.at = LatLng{p->lat, p->lng};
  }
  // Also reached when placeId is unknown to the gazetteer, which gives the address a chance.
  if (!e.at && address && !address->empty()) {
    if (const Place* p = g.match_location(*address)) e.at = LatLng{p->lat, p->lng};
  }
  e.address = address.value_or("");
  e.label = label && !label->empty() ? *label : e.address;
  return e;
}

// Keeps the block in the destination's calendar if the user may write there. Otherwise primary
// accounts come first, then primary calendars, then the oldest row number, so the choice is
// stable.
Result<std::string> writable_calendar(store::Database& db, std::string_view user_id,
                                      const events::CalendarInfo& preferred) {
  if (preferred.writable()) return preferred.id;
  store::Statement st(db,
                      "SELECT c.id FROM calendars c JOIN accounts a ON a.id = c.account_id"
                      " WHERE a.user_id = ? AND c.access_role IN ('owner', 'writer')"
                      " ORDER BY a.is_primary DESC, c.is_primary DESC, c.rowid LIMIT 1");
  st.bind(1, user_id);
  if (!st.step()) return forbidden("no_writable_calendar");
  return st.text(0);
}

// Blocks already written for the destination that the user may delete.
std::vector<std::string> earlier_blocks(store::Database& db, std::string_view user_id,
                                        std::string_view destination) {
  // A block in a calendar the user can only read is left out and so survives the replacement.
  store::Statement st(db,
                      "SELECT e.id FROM events e JOIN calendars c ON c.id = e.calendar_id"
                      " JOIN accounts a ON a.id = c.account_id"
                      " WHERE a.user_id = ? AND e.travel_for_event_id = ?"
                      " AND c.access_role IN ('owner', 'writer')");
  st.bind(1, user_id).bind(2, destination);
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.text(0));
  return ids;
}

// Deletes a block as deleting the event would: its exceptions with it, and the
// guests once no copy of it is left.
void delete_block(store::Database& db, const std::string& id) {
  std::string ical_uid;
  {
    store::Statement st(db, "SELECT ical_uid FROM events WHERE id = ?");
    st.bind(1, id);
    // A block that is already gone needs no further clean-up.
    if (!st.step()) return;
    ical_uid = st.text(0);
  }
  store::Statement(db, "DELETE FROM event_exceptions WHERE series_id = ?").bind(1, id).run();
  store::Statement(db, "DELETE FROM events WHERE id = ?").bind(1, id).run();
  // Guests hang on ical_uid, which several event rows can share, so they go only when this finds
  // no other row. The uid had to be read before the event was deleted.
  store::Statement left(db, "SELECT 1 FROM events WHERE ical_uid = ? LIMIT 1");
  left.bind(1, ical_uid);
  if (!left.step()) {
    store::Statement(db, "DELETE FROM attendees WHERE ical_uid = ?").bind(1, ical_uid).run();
  }
}

// Event ids as the events service draws them: "ev" and 18 letters or digits.
std::string new_event_id() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  // Two 32-bit draws fill the 64-bit seed; the cast widens the first before the shift, which would
  // otherwise push every bit out.
  std::mt19937_64 rng((static_cast<std::uint64_t>(seed()) << 32) | seed());
  // Both bounds are inclusive: 0 to 61 covers the 62 characters of kAlphabet.
  std::uniform_int_distribution<int> pick(0, 61);
  std::string id = "ev";
  for (int i = 0; i < 18; ++i) id += kAlphabet[pick(rng)];
  return id;
}

// Writes the block and deletes the earlier ones for the same destination in
// one transaction, so a failure leaves either the old block or the new one.
Result<std::string> replace_block(const TravelContext& ctx, std::string_view user_id,
                                  const std::string& destination, const json& write) {
  // Parsing and timing run before the transaction opens. The fields dereferenced below must be
  // present in `write`, as they are in what add_travel builds.
  FW_TRY(w, events::parse_event_write(write, true));
  FW_TRY(timing, events::resolve_timing(false, *w.start, *w.end, w.tz.value_or("")));
  store::Transaction tx(ctx.db);
  events::EventRow row;
  row.id = new_event_id();
  row.calendar_id = *w.calendar_id;
  row.ical_uid = row.id + "@ferrowin";
  row.title = *w.title;
  row.timing = std::move(timing);
  row.busy = true;
  row.description = **w.description;
  row.travel_for_event_id = destination;
  row.updated_at = events::format_instant(date::floor<std::chrono::seconds>(ctx.clock.now()));
  // Must be read before the insert: the new row carries the same travel_for_event_id and would
  // otherwise be listed and deleted with the old ones.
  const auto previous = earlier_blocks(ctx.db, user_id, destination);
  events::insert_event(ctx.db, row);
  for (const auto& old : previous) delete_block(ctx.db, old);
  tx.commit();
  return row.id;
}

std::string wall_in(std::int64_t epoch_seconds, const date::time_zone& zone) {
  return events::format_wall(
      events::instant_to_wall(events::Seconds(std::chrono::seconds(epoch_seconds)), zone));
}

}  // namespace

// A country-first address is read from its end, others from their start. For example "Japan,
// Shibuya, 2-1" ends in a digit-led part, so the part before it is joined on, giving "Shibuya
// 2-1".
std::string short_place_label(std::string_view address) {
  const auto parts = address_parts(address);
  if (parts.empty()) return trim(address);
  if (fold(parts.front()) != "japan" && parts.front() != "日本") return parts.front();
  std::string last = parts.back();
  if (parts.size() >= 2 && !last.empty() && last.front() >= '0' && last.front() <= '9') {
    last = parts[parts.size() - 2] + " " + last;
  }
  // The group round the postal mark is needed because this regex works on bytes: a bare "?" would
  // make only the mark's last byte optional.
  static const std::regex postal("^(〒)?[0-9]{3}-?[0-9]{4}\\s*");
  return std::regex_replace(last, postal, "", std::regex_constants::format_first_only);
}

Result<json> add_travel(const TravelContext& ctx, std::string_view user_id, const json& body) {
  if (!body.is_object()) return bad_request("The travel request must be a JSON object.");
  if (!body.contains("toEventId") || !body["toEventId"].is_string()) {
    return bad_request("toEventId is required.");
  }
  const std::string to_id = body["toEventId"].get<std::string>();
  if (!body.contains("mode") || !body["mode"].is_string()) {
    return bad_request("mode must be train, bus, drive or walk.");
  }
  const auto mode = parse_mode(body["mode"].get<std::string>());
  if (!mode) return bad_request("mode must be train, bus, drive or walk.");
  int buffer = 0;
  if (body.contains("bufferMinutes")) {
    const json& b = body["bufferMinutes"];
    // Compared as double so that 30.0 passes and 12.5 does not. An explicit null is refused here,
    // unlike for the two origin fields.
    if (!b.is_number() || b.get<double>() != std::floor(b.get<double>()) || b.get<double>() < 0 ||
        b.get<double>() > kMaxBufferMinutes) {
      return bad_request("bufferMinutes must be a whole number from 0 to 180.");
    }
    buffer = b.get<int>();
  }
  const bool from_event = body.contains("fromEventId") && !body["fromEventId"].is_null();
  const bool from_place = body.contains("fromPlace") && !body["fromPlace"].is_null();
  // Equal means both or neither were given; null counts as not given.
  if (from_event == from_place) return bad_request("Give either fromEventId or fromPlace.");
  if (from_event && !body["fromEventId"].is_string()) {
    return bad_request("fromEventId must be text.");
  }

  events::SeriesExpander expander;
  auto target = events::resolve(ctx.db, expander, user_id, to_id);
  if (!target) return not_found("event_not_found");
  const events::EventRow dest = target->view();
  // Without a start instant there is nothing to count back from.
  if (dest.timing.all_day || !dest.timing.start_utc) {
    return bad_request("Travel time can only be added before a timed event.");
  }
  End to = event_end(ctx.gazetteer, dest);

  End from;
  if (from_event) {
    const auto from_id = body["fromEventId"].get<std::string>();
    if (from_id == to_id) return bad_request("The trip cannot start at its own destination.");
    auto origin = events::resolve(ctx.db, expander, user_id, from_id);
    if (!origin) return not_found("event_not_found");
    from = event_end(ctx.gazetteer, origin->view());
  } else {
    FW_TRY(place, place_end(ctx.gazetteer, body["fromPlace"]));
    from = std::move(place);
  }

  // One end in Japan is enough, by position or by address text. Testing this before the positions
  // lets an unlocated Japanese address get the transit reason rather than no_route.
  const bool touches_japan = (to.at && in_japan(*to.at)) || (from.at && in_japan(*from.at)) ||
                             names_japan(to.address) || names_japan(from.address);
  if (touches_japan && is_transit(*mode) && !ctx.knobs.jp_transit) {
    return ApiError{422, "transit_unavailable_japan"};
  }
  if (!to.at || !from.at) return no_route();
  const double km = distance_km(*from.at, *to.at);
  // A drive of 10 km takes 5 + 1.3 * 10 / 25 * 60 = 36.2 minutes, rounded up to 40; a walk over 25
  // km gives nothing.
  const auto minutes = route_minutes(*mode, km, has_high_speed_rail(*from.at, *to.at));
  if (!minutes) return no_route();

  const auto start = events::parse_instant(*dest.timing.start_utc);
  if (!start) return bad_request("Travel time can only be added before a timed event.");
  const std::string tz = dest.timing.start_tz.value_or("UTC");
  const date::time_zone* zone = events::find_zone(tz);
  if (zone == nullptr) zone = events::find_zone("UTC");
  // Counts back from the event: with a start at 10:00, a buffer of 10 and a trip of 40 minutes,
  // the block runs from 9:10 to 9:50.
  const std::int64_t end_s = events::epoch(*start) - static_cast<std::int64_t>(buffer) * 60;
  const std::int64_t begin_s = end_s - static_cast<std::int64_t>(*minutes) * 60;

  FW_TRY(calendar_id, writable_calendar(ctx.db, user_id, target->cal));
  char distance[32];
  std::snprintf(distance, sizeof distance, "%.1f", km);
  // Empty only when a given place has neither label nor address, or an event has no title to fall
  // back on.
  const std::string origin_label = from.label.empty() ? "Start" : from.label;
  const json write = {
      {"calendarId", calendar_id},
      {"title", std::string(mode_word(*mode)) + " → " + to.label},
      {"allDay", false},
      {"busy", true},
      {"start", wall_in(begin_s, *zone)},
      {"end", wall_in(end_s, *zone)},
      {"tz", tz},
      {"description", "Added by Ferrowin\n" + origin_label + " → " + to.label + " · " + distance +
                          " km · ~" + std::to_string(*minutes) + " min, estimated"}};

  FW_TRY(id, replace_block(ctx, user_id, to_id, write));
  // The distance is the straight line, not the longer network distance behind the minutes, to one
  // decimal: 12.34 becomes 12.3.
  return json{{"id", id}, {"minutes", *minutes}, {"km", std::round(km * 10) / 10}};
}

}  // namespace ferrowin::cloud::places
