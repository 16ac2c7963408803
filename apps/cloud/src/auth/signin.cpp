/*
 * Runs a local sign-in from the consent page to the session. start() writes a state row and shows
 * the page, or decides at once for an automatic consent, and callback() checks the posted form
 * against that row. Both lead to decide(), which creates, links or offers to move an account, and
 * finish() turns the result into a redirect. A web sign-in gets its session cookie there; the
 * desktop client gets a one-time code to trade in exchange(). States, codes, link tokens and move
 * offers are stored as SHA-256 hashes with a time limit, so each step hashes what the client
 * brings to find its row.
 */
#include "auth/signin.hpp"

#include "accounts/accounts.hpp"
#include "auth/sessions.hpp"
#include "core/crypto.hpp"

namespace ferrowin::cloud::auth {
namespace {

using nlohmann::json;
using store::Statement;

// Lifetimes of a state, a one-time code, a link token and a move offer. States and codes store
// when they were made and are measured against these on reading; link tokens and offers store when
// they end, so a change to kLinkMs or kMoveMs affects new rows only.
constexpr std::int64_t kStateMs = 10 * 60 * 1000;
constexpr std::int64_t kCodeMs = 5 * 60 * 1000;
constexpr std::int64_t kLinkMs = 10 * 60 * 1000;
constexpr std::int64_t kMoveMs = 30 * 60 * 1000;

std::string param(const text::Params& p, std::string_view key) {
  auto it = p.find(key);
  return it == p.end() ? std::string() : it->second;
}

// The '@' must be the only one, with something on both sides: "a@b" passes, while "@b", "a@" and
// "a@b@c" do not. Blanks, quotes, angle brackets and list separators are refused too.
bool plausible_email(const std::string& email) {
  auto at = email.find('@');
  return email.size() <= 254 && text::valid_text(email) && at != std::string::npos && at > 0 &&
         at + 1 < email.size() && email.find('@', at + 1) == std::string::npos &&
         email.find_first_of(" \t\r\n<>\"'\\,;") == std::string::npos;
}

// The consent page in the language the client asked for with "hl", as the
// hosted sign-in takes its locale hint: Japanese for any "ja" tag, else English.
std::string language_of(const std::string& hint) {
  // Tests a prefix, so "JA" and "ja-JP" give "ja" and an absent hint gives "en". The result is one
  // of two fixed strings, which lets consent_page write it into the HTML without escaping.
  return text::ascii_lower(hint).starts_with("ja") ? "ja" : "en";
}

// Both tables below are filled by position, so a new member needs its text at the same place in
// each.
struct ConsentTexts {
  const char* title;
  const char* heading;
  const char* lead;
  const char* email;
  const char* wants;
  const char* calendar;
  const char* contacts;
  const char* offline;
  const char* read_tasks;
  const char* write_tasks;
  const char* cancel;
  const char* allow;
  const char* invalid_email;
};

constexpr ConsentTexts kEnglish{
    "Sign in - Ferrowin (local)",
    "Choose an account",
    "to continue to Ferrowin. This local service stands in for Google sign-in.",
    "E-mail",
    "Ferrowin wants to",
    "Calendar access",
    "Contacts access",
    "Offline access",
    "Read your tasks",
    "Complete and add tasks",
    "Cancel",
    "Allow",
    "Enter a valid e-mail address.",
};

constexpr ConsentTexts kJapanese{
    "サインイン - Ferrowin（ローカル）",
    "アカウントの選択",
    "Ferrowin に進みます。このローカルサービスが Google のサインインの代わりを務めます。",
    "メールアドレス",
    "Ferrowin が求めるアクセス",
    "カレンダーへのアクセス",
    "連絡先へのアクセス",
    "オフラインアクセス",
    "タスクの読み取り",
    "タスクの完了と追加",
    "キャンセル",
    "許可",
    "有効なメールアドレスを入力してください。",
};

http::Response bad_page(std::string_view message) {
  return http::Response::html(
      400, "<!doctype html><title>Ferrowin</title><p>" + text::html_escape(message) + "</p>");
}

}  // namespace

std::string session_cookie(const std::string& token) {
  return std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Lax";
}

std::string clear_session_cookie() {
  // Max-Age=0 makes the browser drop the cookie. The name and Path have to equal those in
  // session_cookie, since a different Path would mean a different cookie.
  return std::string(kSessionCookie) + "=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0";
}

Outcome SignIn::start(const text::Params& query, const std::optional<std::string>& cookie_user) {
  State st;
  st.client = param(query, "client") == "desktop" ? "desktop" : "web";
  st.scheme = kAppScheme;
  // Only our own scheme: anything else would turn the sign-in into an open
  // redirect that hands one-time codes to another application.
  if (st.client == "desktop" && query.contains("scheme") && param(query, "scheme") != kAppScheme) {
    return {bad_page("Unknown app."), {}};
  }
  st.tasks = param(query, "tasks") == "1";
  st.lang = language_of(param(query, "hl"));
  if (!text::valid_params(query)) return {bad_page("The address is not valid."), {}};
  // Automatic consent (headless tests) is decided before anything is written, and
  // never from the browser's session cookie: a link on any page could otherwise
  // attach an identity of the link author's choosing to the signed-in user. The web
  // client answers with a session cookie of its own, so it gets no automatic path.
  std::optional<Decision> automatic;
  if (auto_decide_ && query.contains("local_auto")) {
    if (st.client != "desktop") {
      return {http::Response::error(400, "local_auto only signs in the desktop client"), {}};
    }
    Decision d;
    d.email = text::ascii_lower(text::trim(param(query, "local_auto")));
    if (query.contains("grant")) {
      // Commas at both ends let each name be found as a whole item: "calendar,offline" becomes
      // ",calendar,offline,", which sets calendar and offline, clears contacts and leaves
      // tasks_write true. Without `grant` the Decision defaults stand.
      std::string grant = "," + param(query, "grant") + ",";
      d.calendar = grant.find(",calendar,") != std::string::npos;
      d.contacts = grant.find(",contacts,") != std::string::npos;
      d.offline = grant.find(",offline,") != std::string::npos;
      d.tasks_write = grant.find(",tasks_readonly,") == std::string::npos;
    }
    d.cancel = param(query, "local_auto_action") == "cancel";
    if (!d.cancel && !plausible_email(d.email)) {
      return {http::Response::error(400, "local_auto must be an e-mail address"), {}};
    }
    automatic = d;
  }
  const std::int64_t now = clock_.now_ms();
  // Every sign-in starts here, so this is where spent and expired secrets go.
  Statement(db_, "DELETE FROM auth_states WHERE created_at <= ?").bind(1, now - kStateMs).run();
  Statement(db_, "DELETE FROM auth_codes WHERE created_at <= ?").bind(1, now - kCodeMs).run();
  Statement(db_, "DELETE FROM link_tokens WHERE expires_at <= ?").bind(1, now).run();
  Statement(db_, "DELETE FROM move_offers WHERE expires_at <= ?").bind(1, now).run();
  // A link token takes precedence over the cookie in saying which user the account joins. An
  // unknown or expired one ends here with invalid_state, before a state row is written.
  if (query.contains("link")) {
    Statement q(db_, "SELECT user_id FROM link_tokens WHERE token_hash = ? AND expires_at > ?");
    q.bind(1, crypto::sha256_hex(param(query, "link"))).bind(2, now);
    if (!q.step()) return {finish(st, {{"error", "invalid_state"}}, std::nullopt), {}};
    st.link_user = q.text(0);
    st.link_via = "token";
  } else if (st.client == "web" && cookie_user && !automatic) {
    st.link_user = cookie_user;
    st.link_via = "cookie";
  }

  // The page carries the clear state, the table only its hash. The user to link is kept in the row
  // and not in the form, so the browser cannot change it between page and post.
  std::string state = crypto::random_token();
  std::string state_hash = crypto::sha256_hex(state);
  Statement(db_,
            "INSERT INTO auth_states (state_hash, provider, client, scheme, link_user_id, "
            "link_via, tasks, created_at) VALUES (?, 'google', ?, ?, ?, ?, ?, ?)")
      .bind(1, state_hash)
      .bind(2, st.client)
      .bind(3, st.scheme)
      .bind(4, st.link_user)
      .bind(5, st.link_via)
      .bind(6, st.tasks)
      .bind(7, now)
      .run();

  // The automatic path has written its row as well, so decide() finds and deletes a state just as
  // it does for a posted form.
  if (automatic) return decide(state_hash, st, *automatic);
  return {http::Response::html(200, consent_page(state, st, false)), {}};
}

Outcome SignIn::callback(const text::Params& form) {
  const std::int64_t now = clock_.now_ms();
  State st;
  // The form's word for the client serves only to route the error when no row is found; once the
  // row is read, its value replaces this one.
  st.client = param(form, "client") == "desktop" ? "desktop" : "web";
  st.scheme = kAppScheme;
  // Checked before the state is looked at, so a bad form leaves it usable.
  if (!text::valid_params(form)) return {bad_page("The form is not valid text."), {}};
  std::string state = param(form, "state");
  std::string state_hash = crypto::sha256_hex(state);
  Statement q(db_,
              "SELECT client, link_user_id, link_via, tasks, created_at FROM auth_states "
              "WHERE state_hash = ? AND provider = 'google'");
  q.bind(1, state_hash);
  // Missing, unknown, used and expired states all get the same answer; a used one is gone because
  // decide() deletes it. A state made at 0 is refused from 600,000 ms on.
  if (state.empty() || !q.step() || q.int64(4) + kStateMs <= now) {
    return {finish(st, {{"error", "invalid_state"}}, std::nullopt), {}};
  }
  st.client = q.text(0);
  st.link_user = q.opt_text(1);
  st.link_via = q.text(2);
  st.tasks = q.int64(3) != 0;
  st.lang = language_of(param(form, "hl"));

  Decision d;
  d.cancel = param(form, "action") == "cancel";
  // A press on a known identity sends `pick`, which wins over the text field. That button sends no
  // `action`, so anything but "cancel" counts as consent.
  d.email = text::ascii_lower(
      text::trim(form.contains("pick") ? param(form, "pick") : param(form, "email")));
  d.calendar = form.contains("calendar");
  d.contacts = form.contains("contacts");
  d.offline = form.contains("offline");
  d.tasks_write = form.contains("tasks_write");
  if (!d.cancel && !plausible_email(d.email)) {
    // The state row has not been deleted yet, so the page comes back with the same state and the
    // person can correct the address.
    return {http::Response::html(400, consent_page(state, st, true)), {}};
  }
  return decide(state_hash, st, d);
}

Outcome SignIn::decide(const std::string& state_hash, const State& st, const Decision& d) {
  const std::int64_t now = clock_.now_ms();
  // One transaction covers the spent state, the account changes, the code or offer, and the
  // session that finish() may create.
  store::Transaction tx(db_);
  Statement(db_, "DELETE FROM auth_states WHERE state_hash = ?").bind(1, state_hash).run();
  // Commits before answering, so a refused sign-in still uses up its state and the same form
  // cannot be sent again.
  auto refuse = [&](const char* code) {
    tx.commit();
    return Outcome{finish(st, {{"error", code}}, std::nullopt), {}};
  };
  // Cancelling is tested first, so a cancelled form with unticked boxes reports access_denied and
  // not a missing grant. All three refusals come before any account is touched.
  if (d.cancel) return refuse("access_denied");
  if (!d.offline) return refuse("no_refresh_token");
  if (!d.calendar) return refuse("calendar_scope_missing");

  std::string grants = "calendar,offline";
  if (d.contacts) grants += ",contacts";
  if (st.tasks) grants += ",tasks";
  // Contacts are optional: leaving them out does not refuse the sign-in, it only sets the `people`
  // marker in the answer.
  const bool people = !d.contacts;
  const bool desktop = st.client == "desktop";

  accounts::remember_identity(db_, d.email, "");
  auto existing = accounts::account_by_email(db_, d.email);
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<std::string> changed;
  std::optional<std::string> web_user;

  // Plain sign-in: an unknown address gets a new user, a known one signs in its owner and has its
  // grants refreshed.
  if (!st.link_user) {
    std::string user;
    bool created = false;
    if (!existing) {
      user = accounts::create_user(db_, now);
      std::string account = accounts::add_account(db_, user, d.email, "", true, grants, now);
      // add_account is not given the choices about tasks, so this second call passes them on for a
      // new account.
      if (st.tasks) accounts::reconnect_account(db_, account, grants, true, !d.tasks_write);
      created = true;
    } else {
      user = existing->user_id;
      accounts::reconnect_account(db_, existing->id, grants, st.tasks, !d.tasks_write);
      changed.push_back(user);
    }
    if (desktop)
      params.emplace_back("code", issue_code(user, created, people, false));
    else
      web_user = user;
    if (created) params.emplace_back("created", "1");
    if (people) params.emplace_back("people", "1");
  } else {
    const std::string& link_user = *st.link_user;
    // Linking: an address that is new or already this user's own is attached or refreshed. One
    // that belongs to someone else goes to the branch below.
    if (!existing || existing->user_id == link_user) {
      if (!existing) {
        std::string account =
            accounts::add_account(db_, link_user, d.email, "", false, grants, now);
        if (st.tasks) accounts::reconnect_account(db_, account, grants, true, !d.tasks_write);
      } else {
        accounts::reconnect_account(db_, existing->id, grants, st.tasks, !d.tasks_write);
      }
      changed.push_back(link_user);
      if (desktop) {
        params.emplace_back("code", issue_code(link_user, false, people, false));
      } else if (st.link_via == "token") {
        params.emplace_back("linked", d.email);
      }
      if (people && (desktop || st.link_via != "token")) params.emplace_back("people", "1");
    } else {
      // Unless the knob forces an outcome, a primary account or a user's only one gives "error",
      // so the owner is not left without it. The non-primary one of two accounts gives "move".
      std::string outcome = knobs_.other_user_outcome;
      if (outcome != "error" && outcome != "move" && outcome != "409") {
        bool anchor = existing->is_primary || accounts::account_count(db_, existing->user_id) <= 1;
        outcome = anchor ? "error" : "move";
      }
      // Only the desktop client goes through exchange(), where the 409 is given, so the web falls
      // back to the plain error.
      if (outcome == "409" && !desktop) outcome = "error";
      if (outcome == "error") return refuse("account_belongs_to_other_user");
      if (outcome == "move") {
        std::string token = crypto::random_token();
        // The offer records the present owner, which accept_move() compares again. Nothing moves
        // yet; the clear token travels only in the redirect.
        Statement(db_,
                  "INSERT INTO move_offers (token_hash, account_id, from_user_id, to_user_id, "
                  "expires_at) VALUES (?, ?, ?, ?, ?)")
            .bind(1, crypto::sha256_hex(token))
            .bind(2, existing->id)
            .bind(3, existing->user_id)
            .bind(4, link_user)
            .bind(5, now + kMoveMs)
            .run();
        params.emplace_back("move", token);
        params.emplace_back("email", d.email);
      } else {
        // The conflict is stored with the code: the redirect looks like a success, and exchange()
        // then answers 409.
        params.emplace_back("code", issue_code(link_user, false, people, true));
      }
    }
  }
  // Comes before the commit because finish() may write a session row, which belongs in the same
  // transaction as the account it is for.
  http::Response response = finish(st, std::move(params), web_user);
  tx.commit();
  return {std::move(response), std::move(changed)};
}

// Keys and values are URL-encoded here, so callers pass them raw. A new web user who granted
// contacts goes to "/?created=1"; the desktop client gets its query after "://auth?" on the app's
// scheme.
http::Response SignIn::finish(const State& st,
                              std::vector<std::pair<std::string, std::string>> params,
                              const std::optional<std::string>& web_session_user) {
  std::string query;
  for (const auto& [k, v] : params) {
    if (!query.empty()) query += '&';
    query += text::url_encode(k) + "=" + text::url_encode(v);
  }
  if (st.client == "desktop") {
    return http::Response::redirect(st.scheme + "://auth?" + query);
  }
  auto r = http::Response::redirect(query.empty() ? "/" : "/?" + query);
  if (web_session_user) {
    r.set_header("Set-Cookie",
                 session_cookie(create_session(db_, *web_session_user, clock_.now_ms())));
  }
  return r;
}

std::string SignIn::issue_code(const std::string& user_id, bool created, bool people,
                               bool conflict) {
  std::string code = crypto::random_token();
  Statement(db_,
            "INSERT INTO auth_codes (code_hash, user_id, link_user_id, created, people, conflict, "
            "created_at, used_at) VALUES (?, ?, NULL, ?, ?, ?, ?, NULL)")
      .bind(1, crypto::sha256_hex(code))
      .bind(2, user_id)
      .bind(3, created)
      .bind(4, people)
      .bind(5, conflict)
      .bind(6, clock_.now_ms())
      .run();
  return code;
}

Result<json> SignIn::exchange(const json& body) {
  if (!body.is_object() || !body.contains("code") || !body["code"].is_string()) {
    return bad_request("invalid_code");
  }
  const std::int64_t now = clock_.now_ms();
  store::Transaction tx(db_);
  Statement q(db_,
              "SELECT user_id, created, people, conflict, created_at, used_at FROM auth_codes "
              "WHERE code_hash = ?");
  q.bind(1, crypto::sha256_hex(body["code"].get<std::string>()));
  // Unknown, used and expired codes get one answer. A code made at 0 still works at 299,999 ms and
  // fails at 300,000.
  if (!q.step() || !q.is_null(5) || q.int64(4) + kCodeMs <= now) return bad_request("invalid_code");
  std::string user = q.text(0);
  bool created = q.int64(1) != 0;
  bool people = q.int64(2) != 0;
  bool conflict = q.int64(3) != 0;
  // Both outcomes below commit this mark, so a code works once even when the answer is the 409.
  // The mark shares its commit with the new session, so a code is not spent without one.
  Statement(db_, "UPDATE auth_codes SET used_at = ? WHERE code_hash = ?")
      .bind(1, now)
      .bind(2, crypto::sha256_hex(body["code"].get<std::string>()))
      .run();
  if (conflict) {
    tx.commit();
    return ApiError{409, "account_belongs_to_other_user"};
  }
  json reply{{"token", create_session(db_, user, now)}};
  if (created) reply["created"] = true;
  if (people) reply["people"] = true;
  tx.commit();
  return reply;
}

// The clear token appears only in this answer; start() takes it back as the `link` parameter and
// attaches the account to this user.
json SignIn::link_token(const std::string& user_id) {
  std::string token = crypto::random_token();
  Statement(db_, "INSERT INTO link_tokens (token_hash, user_id, expires_at) VALUES (?, ?, ?)")
      .bind(1, crypto::sha256_hex(token))
      .bind(2, user_id)
      .bind(3, clock_.now_ms() + kLinkMs)
      .run();
  return {{"token", token}};
}

Result<std::vector<std::string>> SignIn::accept_move(const std::string& user_id, const json& body) {
  // One error serves every refusal: a malformed body, an unknown or expired token, an offer made
  // to another user, and an account that has since gone or changed hands.
  const ApiError expired{410, "move_offer_expired"};
  if (!body.is_object() || !body.contains("token") || !body["token"].is_string()) return expired;
  std::string hash = crypto::sha256_hex(body["token"].get<std::string>());
  store::Transaction tx(db_);
  Statement q(db_,
              "SELECT account_id, from_user_id, to_user_id, expires_at FROM move_offers "
              "WHERE token_hash = ?");
  q.bind(1, hash);
  if (!q.step() || q.text(2) != user_id || q.int64(3) <= clock_.now_ms()) return expired;
  std::string account_id = q.text(0);
  std::string from = q.text(1);
  auto account = accounts::account_by_id(db_, account_id);
  // The owner is read again because the account may have been moved or removed during the thirty
  // minutes an offer lasts.
  if (!account || account->user_id != from) return expired;
  accounts::move_account(db_, account_id, user_id);
  Statement(db_, "DELETE FROM move_offers WHERE token_hash = ?").bind(1, hash).run();
  tx.commit();
  // Both users had their accounts changed, the receiver and the former owner.
  return std::vector<std::string>{user_id, from};
}

std::string SignIn::consent_page(const std::string& state, const State& st, bool email_refused) {
  const ConsentTexts& say = st.lang == "ja" ? kJapanese : kEnglish;
  std::string known;
  for (const auto& [email, name] : accounts::identities(db_)) {
    std::string label = name.empty() ? email : name + " (" + email + ")";
    // Each known identity is a submit button of the form, so one press sends its address as `pick`
    // without any typing. Address and label are stored text and are escaped.
    known += "<li><button type=\"submit\" name=\"pick\" value=\"" + text::html_escape(email) +
             "\">" + text::html_escape(label) + "</button></li>\n";
  }
  std::string page = "<!doctype html>\n<html lang=\"" + st.lang + R"("><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)" + say.title +
                     R"(</title>
<style>
body{font:15px/1.4 system-ui,sans-serif;background:#f3f4f7;margin:0;display:flex;justify-content:center}
main{background:#fff;margin:48px 16px;padding:28px 32px;border-radius:12px;max-width:440px;width:100%;box-shadow:0 2px 12px #0002}
h1{font-size:20px;margin:0 0 4px}p{color:#555}ul{list-style:none;padding:0}
li button{width:100%;text-align:left;padding:8px 10px;margin:3px 0;border:1px solid #ccd;border-radius:6px;background:#fafbff;cursor:pointer}
label{display:block;margin:6px 0}input[type=email]{width:100%;box-sizing:border-box;padding:8px;border:1px solid #bbc;border-radius:6px}
.row{display:flex;gap:8px;justify-content:flex-end;margin-top:16px}.row button{padding:8px 18px;border-radius:6px;border:1px solid #889}
.allow{background:#2f5bea;color:#fff;border-color:#2f5bea}.notice{color:#b00020}
</style></head><body><main>
<h1>)" + say.heading +
                     "</h1>\n<p>" + say.lead + "</p>\n";
  if (email_refused)
    page += std::string("<p class=\"notice\" role=\"alert\">") + say.invalid_email + "</p>\n";
  page += "<form method=\"post\" action=\"/auth/google/callback\">\n";
  // The hidden fields let callback() find its row, choose where an error redirect goes and show a
  // second page in the same language.
  page += "<input type=\"hidden\" name=\"state\" value=\"" + text::html_escape(state) + "\">\n";
  page +=
      "<input type=\"hidden\" name=\"client\" value=\"" + text::html_escape(st.client) + "\">\n";
  page += "<input type=\"hidden\" name=\"hl\" value=\"" + st.lang + "\">\n";
  if (!known.empty()) page += "<ul class=\"identities\">\n" + known + "</ul>\n";
  page += std::string(R"(<label for="email">)") + say.email + R"(</label>
<input id="email" type="email" name="email" autocomplete="email" placeholder="you@example.com">
<fieldset><legend>)" +
          say.wants + R"(</legend>
<label><input type="checkbox" name="calendar" value="1" checked> )" +
          say.calendar + R"(</label>
<label><input type="checkbox" name="contacts" value="1" checked> )" +
          say.contacts + R"(</label>
<label><input type="checkbox" name="offline" value="1" checked> )" +
          say.offline + "</label>\n";
  if (st.tasks) {
    // Browsers do not send a disabled checkbox, so the first box is for display only; whether
    // tasks were asked for comes from the state row. Only tasks_write is the person's choice.
    page +=
        std::string(R"(<label><input type="checkbox" name="tasks" value="1" checked disabled> )") +
        say.read_tasks + R"(</label>
<label><input type="checkbox" name="tasks_write" value="1" checked> )" +
        say.write_tasks + "</label>\n";
  }
  // formnovalidate lets Cancel go through even with a half-typed address in the e-mail field.
  page += std::string(R"(</fieldset>
<div class="row"><button type="submit" name="action" value="cancel" formnovalidate>)") +
          say.cancel + R"(</button>
<button class="allow" type="submit" name="action" value="allow">)" +
          say.allow +
          R"(</button></div>
</form></main></body></html>
)";
  return page;
}

}  // namespace ferrowin::cloud::auth
