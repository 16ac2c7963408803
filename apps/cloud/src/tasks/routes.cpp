/*
 * Exposes the task service over HTTP and runs the consent step that connects TickTick to an
 * existing user. The task routes hand the user, path id and body to TaskService and turn its
 * result into a response. The consent step spans two requests tied together by a row in
 * auth_states: the start request finds the user, stores the hash of a fresh state and shows a
 * page, and the callback finds the row by that hash, deletes it and acts on the chosen button.
 */
#include "tasks/routes.hpp"

#include "core/crypto.hpp"
#include "core/text.hpp"
#include "http/replies.hpp"

namespace ferrowin::cloud::tasks {
namespace {

using http::Body;
using http::Call;
using http::from_result;
using http::from_status;
using http::Notice;
using http::Response;
using store::Statement;

// How long a consent page stays usable. A state created at 1,000,000 is accepted at 1,599,999 and
// refused from 1,600,000 on; the purge and the callback both compare with <= and must keep the
// same boundary.
constexpr std::int64_t kStateMs = 10 * 60 * 1000;

// A missing parameter and an empty one both give an empty string; callers that must tell them
// apart ask q.contains first.
std::string param(const text::Params& q, const char* name) {
  auto it = q.find(name);
  return it == q.end() ? std::string() : it->second;
}

// Where the browser goes when the consent is over: back into the app, or to the
// page in web mode.
Response finish(const std::string& client, const std::string& query) {
  // The query is appended as it stands, so callers must pass text that needs no further encoding.
  if (client == "desktop") return Response::redirect("ferrowin://auth?" + query);
  return Response::redirect("/?" + query);
}

// In Japanese for a "ja" locale hint ("hl", which the client adds to its
// sign-in links), else in English.
std::string consent_page(const std::string& state, const std::string& hint) {
  // A prefix test, so "ja" and "JA-jp" both count, while an empty hint gives English.
  const bool ja = text::ascii_lower(hint).starts_with("ja");
  const char* title =
      ja ? "TickTick の接続 - Ferrowin（ローカル）" : "Connect TickTick - Ferrowin (local)";
  const char* heading = ja ? "Ferrowin を承認" : "Authorize Ferrowin";
  const char* lead =
      ja ? "Ferrowin が TickTick "
           "のリスト、タスク、習慣を読み取り、タスクを完了します。このローカルサービスが "
           "TickTick の代わりを務めます。"
         : "Ferrowin wants to read your TickTick lists, tasks and habits, and complete tasks for "
           "you. This local service stands in for TickTick.";
  const char* cancel = ja ? "キャンセル" : "Cancel";
  const char* readonly = ja ? "読み取りのみ承認" : "Authorize read-only";
  const char* authorize = ja ? "承認" : "Authorize";
  // The state is the one request value written into the page, inside an attribute, hence the
  // escaping; the hint only picks between fixed texts.
  return std::string("<!doctype html>\n<html lang=\"") + (ja ? "ja" : "en") +
         R"("><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)" +
         title + R"(</title>
<style>
body{font:15px/1.4 system-ui,sans-serif;background:#f3f4f7;margin:0;display:flex;justify-content:center}
main{background:#fff;margin:48px 16px;padding:28px 32px;border-radius:12px;max-width:440px;width:100%;box-shadow:0 2px 12px #0002}
h1{font-size:20px;margin:0 0 4px}p{color:#555}
.row{display:flex;gap:8px;justify-content:flex-end;margin-top:16px;flex-wrap:wrap}.row button{padding:8px 18px;border-radius:6px;border:1px solid #889}
.allow{background:#4772fa;color:#fff;border-color:#4772fa}
</style></head><body><main>
<h1>)" + heading +
         "</h1>\n<p>" + lead + R"(</p>
<form method="post" action="/auth/ticktick/callback">
<input type="hidden" name="state" value=")" +
         text::html_escape(state) + R"(">
<div class="row"><button type="submit" name="action" value="cancel">)" +
         cancel +
         R"(</button>
<button type="submit" name="action" value="readonly">)" +
         readonly + R"(</button>
<button class="allow" type="submit" name="action" value="authorize">)" +
         authorize +
         R"(</button></div>
</form></main></body></html>
)";
}

}  // namespace

// The handlers keep a reference to the service, so it must outlive the router.
void add_routes(http::Router& router, TaskService& tasks) {
  router.add({"GET", "/api/tasks", [&tasks](Call& c) {
                auto q = text::parse_query(c.request.query);
                // Only the exact value 1 asks for a refresh; "true" or an empty value does not.
                auto snapshot = tasks.snapshot(c.user, param(q, "refresh") == "1");
                if (!snapshot.ok())
                  return Response::error(snapshot.error().status, snapshot.error().error);
                Response r;
                r.body = std::move(snapshot).value();
                return r;
              }});
  // The task lands a moment later; its own notice (or refusal) follows then.
  router.add({"POST", "/api/tasks",
              [&tasks](Call& c) { return from_status(tasks.create(c.user, c.body), 202); },
              Body::kJson});
  router.add(
      {"PATCH", "/api/tasks/:id",
       [&tasks](Call& c) { return from_status(tasks.set_status(c.user, c.param("id"), c.body)); },
       Body::kJson, Notice::kOnSuccess});
  router.add({"PATCH", "/api/tasklists/:id",
              [&tasks](Call& c) {
                return from_status(tasks.set_list_hidden(c.user, c.param("id"), c.body));
              },
              Body::kJson, Notice::kOnSuccess});
  router.add(
      {"POST", "/api/habits/:id/checkin",
       [&tasks](Call& c) { return from_status(tasks.checkin(c.user, c.param("id"), c.body)); },
       Body::kJson, Notice::kOnSuccess});
}

// These handlers take the user from a link token, the cookie or the stored row, not from c.user.
// The database, clock and service are held by reference and must outlive the router; cookie_user
// is copied and may be empty.
void add_public_routes(
    http::Router& router, store::Database& db, const ServiceClock& clock, TaskService& tasks,
    std::function<std::optional<std::string>(const http::Request&)> cookie_user) {
  router.add(
      {"GET", "/auth/ticktick/start", [&db, &clock, cookie_user](Call& c) {
         auto q = text::parse_query(c.request.query);
         // Reduced to two known values here, since the result is stored and later picks the
         // redirect.
         const std::string client = param(q, "client") == "desktop" ? "desktop" : "web";
         if (client == "desktop" && q.contains("scheme") && param(q, "scheme") != "ferrowin") {
           return Response::html(400, "<!doctype html><title>Ferrowin</title><p>Unknown app.</p>");
         }
         const std::int64_t now = clock.now_ms();
         std::optional<std::string> user;
         // The mere presence of a link decides: an unknown or expired one does not fall back to
         // the cookie, and a desktop start without one ends in the error below.
         if (q.contains("link")) {
           Statement l(db,
                       "SELECT user_id FROM link_tokens WHERE token_hash = ? AND "
                       "expires_at > ?");
           l.bind(1, crypto::sha256_hex(param(q, "link"))).bind(2, now);
           if (l.step()) user = l.text(0);
         } else if (client == "web" && cookie_user) {
           user = cookie_user(c.request);
         }
         // TickTick connects to an existing Ferrowin user only.
         if (!user) return finish(client, "error=desktop_signin_failed");
         // Consents that were never finished leave their rows behind; each start that gets this
         // far clears the expired ones.
         Statement(db, "DELETE FROM auth_states WHERE created_at <= ?")
             .bind(1, now - kStateMs)
             .run();
         // The page carries the state itself and the table only its hash, so the callback must
         // hash what comes back before looking it up.
         const std::string state = crypto::random_token();
         // Literals sit between the placeholders: the four bound values are state_hash, client,
         // link_user_id and created_at, in that order.
         Statement(db,
                   "INSERT INTO auth_states (state_hash, provider, client, scheme, "
                   "link_user_id, link_via, tasks, created_at) VALUES (?, 'ticktick', ?, "
                   "'ferrowin', ?, 'token', 1, ?)")
             .bind(1, crypto::sha256_hex(state))
             .bind(2, client)
             .bind(3, *user)
             .bind(4, now)
             .run();
         return Response::html(200, consent_page(state, param(q, "hl")));
       }});
  router.add({"POST", "/auth/ticktick/callback", [&db, &clock, &tasks](Call& c) {
                auto form = text::parse_query(c.request.body);
                const std::string hash = crypto::sha256_hex(param(form, "state"));
                Statement q(db,
                            "SELECT client, link_user_id, created_at FROM auth_states WHERE "
                            "state_hash = ? AND provider = 'ticktick'");
                q.bind(1, hash);
                // step() has to come first, as the columns exist only once a row is there. The age
                // is checked again because expired rows stay until some later start removes them.
                if (!q.step() || q.is_null(1) || q.int64(2) <= clock.now_ms() - kStateMs) {
                  return finish(param(form, "client") == "desktop" ? "desktop" : "web",
                                "error=invalid_state");
                }
                const std::string client = q.text(0);
                const std::string user = q.text(1);
                // Deleted before the action is looked at, so cancelling uses the state up too, and
                // posting the same form again gets invalid_state.
                Statement(db, "DELETE FROM auth_states WHERE state_hash = ?").bind(1, hash).run();
                const std::string action = param(form, "action");
                // Cancel, a missing action and any unknown value all count as a refusal.
                if (action != "authorize" && action != "readonly") {
                  return finish(client, "error=access_denied");
                }
                tasks.connect_ticktick(user, action == "readonly");
                c.changed.push_back(user);
                return finish(client, "connected=ticktick");
              }});
}

}  // namespace ferrowin::cloud::tasks
