// The local test surface under /_local/: only mounted with --test-hooks, on loopback.
#include "accounts/accounts.hpp"
#include "app/service.hpp"
#include "capture/ocr_pool.hpp"
#include "capture/routes.hpp"
#include "core/instant.hpp"
#include "demo/seed.hpp"
#include "http/replies.hpp"

namespace ferrowin::cloud {
namespace {

using http::Response;
using nlohmann::json;

Response bad(std::string_view why) { return Response::error(400, why); }

// An optional member of a JSON body: its value, `fallback` when absent, or
// nothing when present with another type.
std::optional<bool> opt_bool(const json& body, const char* key, bool fallback) {
  // On a const json, operator[] with a missing key is undefined behaviour, so contains() has to
  // come first. A key present as null counts as another type: {"queue": null} gives nothing, and
  // the caller answers 400.
  if (!body.contains(key)) return fallback;
  if (!body[key].is_boolean()) return std::nullopt;
  return body[key].get<bool>();
}

std::optional<std::string> opt_string(const json& body, const char* key, const char* fallback) {
  if (!body.contains(key)) return std::string(fallback);
  if (!body[key].is_string()) return std::nullopt;
  return body[key].get<std::string>();
}

json clock_json(const ServiceClock& clock) {
  return {{"now", instant::format_ms(clock.now_ms())},
          {"ms", clock.now_ms()},
          {"frozen", clock.frozen()}};
}

json knobs_json(const Knobs& k) {
  json out = {{"push", k.push},
              {"degraded", k.degraded},
              {"maps", k.maps},
              {"jpTransit", k.jp_transit},
              {"otherUserOutcome", k.other_user_outcome},
              {"aiAvailable", k.ai_available},
              {"reviewQuotaPerDay", k.review_quota_per_day}};
  capture::describe_knobs(k, out);
  return out;
}

}  // namespace

// Works as a chain of path checks, each returning its own answer. A branch that tests the method
// together with the path lets a wrong method fall through to the closing 404, while one that tests
// it inside answers 405: GET /_local/reset is a 404, PUT /_local/clock a 405.
http::Response Service::route_local(const http::Request& request, const Segments& seg) {
  const std::string& m = request.method;
  json body = json::object();
  if (!text::trim(request.body).empty()) {
    // With exceptions turned off, parse() returns a discarded value for malformed text instead of
    // throwing. A blank body stays {}, and valid JSON of another shape, such as [1], is refused
    // because the branches below look members up by name.
    body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return bad("The body must be a JSON object.");
  }
  // Compares what follows the first segment, which is itself not looked at. {"clock", "advance"}
  // needs three segments with seg[1] "clock" and seg[2] "advance"; the size test comes first so
  // the loop cannot index past the end.
  auto path_is = [&](std::initializer_list<const char*> parts) {
    if (seg.size() != parts.size() + 1) return false;
    std::size_t i = 1;
    for (const char* p : parts) {
      if (seg[i++] != p) return false;
    }
    return true;
  };

  // Answered beside held requests, without the state lock (see beside_held):
  // nothing under these paths may touch other state.
  if (testing::beside_held(request.path)) {
    if (path_is({"holds"})) {
      if (m != "GET") return Response::error(405, "method_not_allowed");
      json out = holds_.describe();
      out["ocr"] = ocr_->describe();
      return Response::json(200, out);
    }
    if (path_is({"holds", "release"}) && m == "POST") {
      const std::size_t n = holds_.release();
      json out = holds_.describe();
      out["releasedNow"] = n;
      return Response::json(200, out);
    }
    if (path_is({"notices"})) {
      if (m != "GET") return Response::error(405, "method_not_allowed");
      return Response::json(200, notices_.describe());
    }
    if (path_is({"notices", "hold"}) && m == "POST") {
      notices_.hold();
      return Response::json(200, notices_.describe());
    }
    if (path_is({"notices", "release"}) && m == "POST") {
      notices_.release();
      return Response::json(200, notices_.describe());
    }
    // Without this return an unmatched path would run on into the branches below, which change the
    // database and shared members, while the state lock is not held.
    return Response::error(404, "not_found");
  }
  if (seg.size() == 3 && seg[1] == "tasks") {
    return http::from_result(tasks_->local(m, seg[2], body));
  }
  if (path_is({"reset"}) && m == "POST") {
    // Dropping the connections comes last, so clients that reconnect meet the cleared state.
    // Neither this branch nor the seed touches clock_ or holds_: a frozen clock stays frozen.
    demo::wipe(db_);
    knobs_ = Knobs{};
    tasks_->knobs = {};
    faults_.clear();
    notices_.reset();
    queued_external_.clear();
    refuse_sockets_until_ms_ = 0;
    sink_.drop_all();
    return Response::json(200, json::object());
  }
  if (path_is({"seed"}) && m == "POST") {
    auto fixture = opt_string(body, "fixture", "demo");
    // Refused before the wipe, so a misspelt fixture leaves the existing data alone. "empty" stops
    // after the wipe and leaves the same state as a reset.
    if (!fixture || (*fixture != "demo" && *fixture != "empty")) {
      return bad("fixture must be \"demo\" or \"empty\".");
    }
    demo::wipe(db_);
    knobs_ = Knobs{};
    tasks_->knobs = {};
    faults_.clear();
    notices_.reset();
    queued_external_.clear();
    refuse_sockets_until_ms_ = 0;
    sink_.drop_all();
    if (*fixture == "empty") return Response::json(200, json::object());
    return Response::json(200, seed_demo());
  }
  if (path_is({"clock"})) {
    if (m == "GET") return Response::json(200, clock_json(clock_));
    if (m != "POST") return Response::error(405, "method_not_allowed");
    if (!body.contains("now")) return bad("now must be an instant such as 2026-03-02T09:00:00Z.");
    std::optional<std::int64_t> ms;
    // Both forms end up as epoch ms: 1000 and "1970-01-01T00:00:01Z" name the same instant.
    // Another type, such as true or 1.5, leaves ms empty and is refused below.
    if (body["now"].is_number_integer()) ms = body["now"].get<std::int64_t>();
    if (body["now"].is_string()) ms = instant::parse_ms(body["now"].get<std::string>());
    // The system clock counts nanoseconds in 64 bits: about 292 years either way.
    constexpr std::int64_t kClockRangeMs = 200LL * 365 * 86400 * 1000;
    // The bound is 6,307,200,000,000 ms. In nanoseconds that is about 6.3e18, under the 64-bit
    // limit of about 9.2e18, so the conversion to a system_clock time point cannot overflow.
    if (!ms || *ms < 0 || *ms > kClockRangeMs) {
      return bad("now must be an instant such as 2026-03-02T09:00:00Z, or epoch ms.");
    }
    // Setting the time also freezes the clock unless the body says "frozen": false.
    auto frozen = opt_bool(body, "frozen", true);
    if (!frozen) return bad("frozen must be true or false.");
    clock_.set(std::chrono::system_clock::time_point(std::chrono::milliseconds(*ms)), *frozen);
    return Response::json(200, clock_json(clock_));
  }
  if (path_is({"clock", "advance"}) && m == "POST") {
    constexpr std::int64_t kMaxStepMs = 10LL * 365 * 86400 * 1000;
    // The type test precedes get(), which would throw on a string. Negative steps are accepted
    // too; the bound is 3650 days, or 315,360,000,000 ms, either way.
    if (!body.contains("ms") || !body["ms"].is_number_integer() ||
        body["ms"].get<std::int64_t>() < -kMaxStepMs ||
        body["ms"].get<std::int64_t>() > kMaxStepMs) {
      return bad("ms must be a whole number of at most ten years.");
    }
    clock_.advance(std::chrono::milliseconds(body["ms"].get<std::int64_t>()));
    return Response::json(200, clock_json(clock_));
  }
  if (path_is({"knobs"})) {
    if (m == "GET") return Response::json(200, knobs_json(knobs_));
    if (m != "POST") return Response::error(405, "method_not_allowed");
    // Changes gather in a copy that replaces knobs_ only at the end, so one bad member leaves the
    // knobs as they were even when earlier members were valid. Members left out keep their present
    // value.
    Knobs next = knobs_;
    for (const auto& [key, target] : {std::pair<const char*, bool*>{"push", &next.push},
                                      {"degraded", &next.degraded},
                                      {"maps", &next.maps},
                                      {"jpTransit", &next.jp_transit},
                                      {"aiAvailable", &next.ai_available}}) {
      if (!body.contains(key)) continue;
      if (!body[key].is_boolean()) return bad(std::string(key) + " must be true or false.");
      *target = body[key].get<bool>();
    }
    if (body.contains("otherUserOutcome")) {
      const auto& v = body["otherUserOutcome"];
      // The empty string is a setting of its own: SignIn::decide then picks the outcome from the
      // state of the account it met.
      if (!v.is_string() || (v != "" && v != "error" && v != "move" && v != "409")) {
        return bad("otherUserOutcome must be \"\", \"error\", \"move\" or \"409\".");
      }
      next.other_user_outcome = v.get<std::string>();
    }
    if (body.contains("reviewQuotaPerDay")) {
      const auto& v = body["reviewQuotaPerDay"];
      if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 1000) {
        return bad("reviewQuotaPerDay must be a whole number from 0 to 1000.");
      }
      next.review_quota_per_day = v.get<int>();
    }
    if (auto why = capture::apply_knobs(body, next)) return bad(*why);
    std::vector<std::string> touched;
    if (body.contains("needsReauth")) {
      if (!body["needsReauth"].is_object()) {
        return bad("needsReauth maps account e-mails or ids to true or false.");
      }
      // The commit follows the loop, so a bad value or an unknown account part way through returns
      // before any flag is committed and before knobs_ is replaced. Each key is tried as an e-mail
      // first, then as an id.
      store::Transaction tx(db_);
      for (const auto& [who, flag] : body["needsReauth"].items()) {
        if (!flag.is_boolean()) return bad("needsReauth values must be true or false.");
        auto account = accounts::account_by_email(db_, who);
        if (!account) account = accounts::account_by_id(db_, who);
        if (!account) return Response::error(404, "No account " + who + ".");
        store::Statement(db_, "UPDATE accounts SET needs_reauth = ? WHERE id = ?")
            .bind(1, flag.get<bool>())
            .bind(2, account->id)
            .run();
        touched.push_back(account->user_id);
      }
      tx.commit();
    }
    knobs_ = next;
    // Sent after the commit and the knob change, so a client that reads back on the notice finds
    // the new flags. A user with two accounts in the map is notified twice.
    for (const auto& u : touched) notify(u);
    return Response::json(200, knobs_json(knobs_));
  }
  if (path_is({"session"}) && m == "POST") {
    if (!body.contains("email") || !body["email"].is_string() ||
        body["email"].get<std::string>().find('@') == std::string::npos) {
      return bad("email must be an e-mail address.");
    }
    std::string email = text::ascii_lower(text::trim(body["email"].get<std::string>()));
    store::Transaction tx(db_);
    bool created = false;
    std::string user;
    if (auto account = accounts::account_by_email(db_, email)) {
      user = account->user_id;
    } else {
      user = accounts::create_user(db_, clock_.now_ms());
      accounts::add_account(db_, user, email, "", true, "calendar,contacts,offline",
                            clock_.now_ms());
      accounts::remember_identity(db_, email, "");
      created = true;
    }
    std::string token = auth::create_session(db_, user, clock_.now_ms());
    tx.commit();
    return Response::json(200, {{"token", token}, {"userId", user}, {"created", created}});
  }
  if (path_is({"external"}) && m == "POST") {
    // A change made outside this client (another device, Google itself): applied
    // now with its notice, or with `queue` held until the user's next POST /api/sync.
    if (!body.contains("email") || !body["email"].is_string()) {
      return bad("email must name an account.");
    }
    auto queue = opt_bool(body, "queue", false);
    if (!queue) return bad("queue must be true or false.");
    auto op = opt_string(body, "op", "touch");
    // Checked even for a change that is only queued: apply_external reads op with body.value(),
    // which throws when the member is not a string, and by then this request has been answered.
    if (!op || (*op != "create" && *op != "update" && *op != "delete" && *op != "touch")) {
      return bad("op must be create, update, delete or touch.");
    }
    if (body.contains("id") && !body["id"].is_string()) return bad("id must be text.");
    if (body.contains("event") && !body["event"].is_object()) {
      return bad("event must be an event write object.");
    }
    auto account = accounts::account_by_email(db_, body["email"].get<std::string>());
    if (!account) return Response::error(404, "No account with that e-mail.");
    if (*queue) {
      // The owner is stored beside the body because one queue serves all users; the count in the
      // answer is the length of that whole queue.
      queued_external_.emplace_back(account->user_id, body);
      return Response::json(200, {{"queued", queued_external_.size()}});
    }
    Response r = apply_external(account->user_id, body);
    // A failed change sends no notice. "touch" alters no event but still answers 200, so it
    // produces a bare notice.
    if (r.status == 200) notify(account->user_id);
    return r;
  }
  if (path_is({"sockets", "drop"}) && m == "POST") {
    if (body.contains("refuseMs")) {
      if (!body["refuseMs"].is_number_integer() || body["refuseMs"].get<std::int64_t>() < 0 ||
          body["refuseMs"].get<std::int64_t>() > 600000) {
        return bad("refuseMs must be a whole number from 0 to 600000.");
      }
      // Measured with steady_ms() and not clock_, which tests can freeze or move. The deadline is
      // set before the drop, so it already stands when clients lose their connection. Without
      // refuseMs an earlier deadline stays as it is.
      refuse_sockets_until_ms_ = steady_ms() + body["refuseMs"].get<std::int64_t>();
    }
    sink_.drop_all();
    return Response::json(200, json::object());
  }
  if (path_is({"faults"})) {
    if (m == "GET") return Response::json(200, faults_.describe());
    if (m == "DELETE") {
      faults_.clear();
      return Response::json(200, json::object());
    }
    if (m != "POST") return Response::error(405, "method_not_allowed");
    auto rule = testing::FaultRules::parse(body);
    if (!rule.ok()) return Response::error(rule.error().status, rule.error().error);
    faults_.add(rule.value());
    return Response::json(200, faults_.describe());
  }
  return Response::error(404, "not_found");
}

// Runs one change as `user`. create answers with the event service's value, update and delete with
// {}, and touch passes every branch and answers {} as well. Both callers use the status, 200 or
// not, to tell whether the user has something to hear about.
http::Response Service::apply_external(const std::string& user, const json& body) {
  // The body's types were checked when it was accepted (see /_local/external).
  std::string op = body.value("op", "touch");
  json result = json::object();
#if FERROWIN_WITH_EVENTS
  std::string id =
      body.contains("id") && body["id"].is_string() ? body["id"].get<std::string>() : "";
  json event = body.contains("event") ? body["event"] : json::object();
  if (op == "create") {
    auto r = events_->create(user, event);
    if (!r.ok()) return Response::error(r.error().status, r.error().error);
    result = r.value();
  } else if (op == "update") {
    auto r = events_->update(user, id, event);
    if (!r.ok()) return Response::error(r.error().status, r.error().error);
  } else if (op == "delete") {
    auto r = events_->remove(user, id);
    if (!r.ok()) return Response::error(r.error().status, r.error().error);
  } else if (op != "touch") {
    return bad("op must be create, update, delete or touch.");
  }
#else
  (void)user;
  if (op != "touch") return bad("op must be touch.");
#endif
  return Response::json(200, result);
}

// Takes the user's changes out of the queue under the lock and applies them after releasing it, so
// the mutex is not held during event writes. They run in the order they were queued, and one that
// fails is not put back.
bool Service::apply_queued_external(const std::string& user) {
  std::vector<json> mine;
  {
    std::lock_guard lock(external_mutex_);
    std::vector<std::pair<std::string, json>> keep;
    for (auto& [owner, body] : queued_external_) {
      if (owner == user) {
        mine.push_back(std::move(body));
      } else {
        keep.emplace_back(std::move(owner), std::move(body));
      }
    }
    // The loop moved every entry out, so the old vector holds only moved-from values and has to be
    // replaced even when nothing matched.
    queued_external_ = std::move(keep);
  }
  bool changed = false;
  // The call stands left of || so that it runs for each body; the other way round, the first
  // success would skip the rest.
  for (const json& body : mine) changed = apply_external(user, body).status == 200 || changed;
  return changed;
}

}  // namespace ferrowin::cloud
