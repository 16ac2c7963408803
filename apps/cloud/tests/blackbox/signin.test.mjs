// Sign-in through the consent page to a token, on the real process.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSocket, startService } from "./helpers.mjs";

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.stop());

async function consent(query, fields, headers = {}) {
  const page = await svc.call("GET", "/auth/google/start?" + query, { headers });
  assert.equal(page.status, 200);
  assert.match(page.headers.get("content-type"), /text\/html/);
  const state = /name="state" value="([^"]+)"/.exec(page.text)[1];
  const client = /name="client" value="([^"]+)"/.exec(page.text)[1];
  const form = new URLSearchParams({ state, client, ...fields });
  return svc.call("POST", "/auth/google/callback", {
    body: form.toString(),
    headers: { "content-type": "application/x-www-form-urlencoded", ...headers },
  });
}

const allGrants = { calendar: "1", contacts: "1", offline: "1", action: "allow" };

test("desktop sign-in: consent page, deep link with a one-use code, token", async () => {
  const r = await consent("client=desktop&scheme=ferrowin", { email: "fresh@example.com", ...allGrants });
  assert.equal(r.status, 302);
  const link = new URL(r.headers.get("location"));
  assert.equal(link.protocol, "ferrowin:");
  assert.equal(link.host, "auth");
  assert.ok(link.searchParams.has("created"));
  assert.ok(!link.searchParams.has("people"));
  const code = link.searchParams.get("code");
  const ex = await svc.call("POST", "/auth/desktop/exchange", { body: { code } });
  assert.equal(ex.status, 200);
  assert.equal(ex.json.created, true);
  const me = await svc.call("GET", "/api/me", { token: ex.json.token });
  assert.equal(me.status, 200);
  assert.equal(me.json.accounts[0].email, "fresh@example.com");
  const again = await svc.call("POST", "/auth/desktop/exchange", { body: { code } });
  assert.equal(again.status, 400);
  assert.equal(again.json.error, "invalid_code");

  // The log names the path only: no code, token or state. Each line is written
  // before its reply, so once the last request's is in, all of them are.
  await svc.logged(/^POST \/auth\/desktop\/exchange 400 /m, "the refused exchange");
  assert.doesNotMatch(svc.log(), new RegExp(code));
  assert.doesNotMatch(svc.log(), new RegExp(ex.json.token));
});

test("picking a listed identity signs into the existing user", async () => {
  const r = await consent("client=desktop", { pick: "alex.morgan@example.com", calendar: "1", offline: "1" });
  const link = new URL(r.headers.get("location"));
  assert.ok(!link.searchParams.has("created"));
  assert.ok(link.searchParams.has("people"));
  const ex = await svc.call("POST", "/auth/desktop/exchange", { body: { code: link.searchParams.get("code") } });
  const me = await svc.call("GET", "/api/me", { token: ex.json.token });
  assert.equal(me.json.accounts.length, 2);
});

test("every refusal of the consent page", async () => {
  const cases = [
    [{ email: "a@example.com", ...allGrants, action: "cancel" }, "access_denied"],
    [{ email: "a@example.com", calendar: "1", contacts: "1" }, "no_refresh_token"],
    [{ email: "a@example.com", offline: "1" }, "calendar_scope_missing"],
  ];
  for (const [fields, error] of cases) {
    const r = await consent("client=desktop", fields);
    assert.equal(new URL(r.headers.get("location")).searchParams.get("error"), error);
  }
  const token = await svc.session("alex.morgan@example.com");
  const { token: link } = (await svc.call("POST", "/api/desktop/link-token", { token })).json;
  const r = await consent("client=desktop&link=" + link, { email: "sam.rivera@example.net", ...allGrants });
  assert.equal(new URL(r.headers.get("location")).searchParams.get("error"), "account_belongs_to_other_user");
});

test("browser sign-in sets a session cookie the served client can use", async () => {
  const r = await consent("", { email: "browser@example.com", ...allGrants });
  assert.equal(r.status, 302);
  assert.equal(r.headers.get("location"), "/?created=1");
  const cookie = r.headers.get("set-cookie");
  assert.match(cookie, /HttpOnly/);
  assert.match(cookie, /SameSite=Lax/);
  const pair = cookie.split(";")[0];
  const me = await svc.call("GET", "/api/me", { headers: { cookie: pair } });
  assert.equal(me.status, 200);
  assert.equal(me.json.accounts[0].email, "browser@example.com");
  // Another origin cannot ride on the cookie.
  const cross = await svc.call("GET", "/api/me", { headers: { cookie: pair, origin: "http://localhost:5173" } });
  assert.equal(cross.status, 401);
  await svc.call("POST", "/auth/logout", { headers: { cookie: pair } });
  assert.equal((await svc.call("GET", "/api/me", { headers: { cookie: pair } })).status, 401);
});

test("the served client's live-sync socket signs in with its cookie, only from its own origin", async () => {
  const r = await consent("", { email: "socket@example.com", ...allGrants });
  const pair = r.headers.get("set-cookie").split(";")[0];
  const own = openSocket(svc.base, undefined, { cookie: pair, origin: svc.base });
  await own.opened;
  own.ws.close();
  for (const origin of ["http://localhost:5173", undefined]) {
    const headers = origin ? { cookie: pair, origin } : { cookie: pair };
    const other = openSocket(svc.base, undefined, headers);
    await assert.rejects(other.opened, (e) => e.status === 401);
  }
});

test("the consent page speaks the language the client hints at, also when it asks again", async () => {
  const cases = [
    ["", "en", "Choose an account", "Allow"],
    ["&hl=en-GB", "en", "Choose an account", "Allow"],
    ["&hl=ja", "ja", "アカウントの選択", "許可"],
    ["&hl=ja-JP", "ja", "アカウントの選択", "許可"],
    ["&hl=fr", "en", "Choose an account", "Allow"],
  ];
  for (const [hint, lang, heading, allow] of cases) {
    const page = await svc.call("GET", `/auth/google/start?client=desktop${hint}&tasks=1`);
    assert.equal(page.status, 200, hint);
    assert.match(page.text, new RegExp(`<html lang="${lang}">`), hint);
    assert.match(page.text, new RegExp(`<h1>${heading}</h1>`), hint);
    assert.match(page.text, new RegExp(`value="allow">${allow}</button>`), hint);
  }
  const page = await svc.call("GET", "/auth/google/start?client=desktop&hl=ja");
  assert.match(page.text, /カレンダーへのアクセス/);
  assert.doesNotMatch(page.text, /Calendar access|Choose an account/);
  // A refused address shows the page again, in the same language.
  const state = /name="state" value="([^"]+)"/.exec(page.text)[1];
  const hl = /name="hl" value="([^"]+)"/.exec(page.text)[1];
  const again = await svc.call("POST", "/auth/google/callback", {
    body: new URLSearchParams({ state, client: "desktop", hl, email: "not-an-address", ...allGrants }).toString(),
    headers: { "content-type": "application/x-www-form-urlencoded" },
  });
  assert.equal(again.status, 400);
  assert.match(again.text, /<html lang="ja">/);
  assert.match(again.text, /role="alert">有効なメールアドレスを入力してください。</);
});
