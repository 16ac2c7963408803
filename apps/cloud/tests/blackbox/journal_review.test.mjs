// The weekly review: the offline narrative for a fixed week in both languages,
// staleness, the availability, consent and quota knobs, and bad input.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "./helpers.mjs";

let svc;
let nora;
const WEEK = "2026-03-02";
const TZ = "Europe/London";
const body = (lang, week = WEEK, tz = TZ) => ({ week, tz, lang });
const generate = (lang, token = nora, week = WEEK) =>
  svc.call("POST", "/api/review", { token, body: body(lang, week) });
const read = (lang = "en", token = nora) =>
  svc.call("GET", `/api/review?week=${WEEK}&tz=${encodeURIComponent(TZ)}&lang=${lang}`, { token });

before(async () => {
  svc = await startService({ demo: false });
  await svc.hook("clock", { now: "2026-03-07T12:00:00Z" });
  await svc.hook("seed", { fixture: "empty" });
  nora = await svc.session("nora@example.org");
  const me = await svc.call("GET", "/api/me", { token: nora });
  const calendarId = me.json.accounts[0].calendars[0].id;
  const events = [
    ["Standup", "2026-03-02T10:00", "2026-03-02T10:30"],
    ["Design review", "2026-03-03T09:00", "2026-03-03T10:00"],
    ["1:1 with Sam", "2026-03-03T14:00", "2026-03-03T14:30"],
    ["Pitch prep", "2026-03-03T16:00", "2026-03-03T17:30"],
    ["Lunch with Kai", "2026-03-05T12:00", "2026-03-05T13:00"],
  ];
  for (const [title, start, end] of events) {
    const r = await svc.call("POST", "/api/events", {
      token: nora,
      body: { calendarId, title, allDay: false, busy: true, start, end, tz: TZ },
    });
    assert.equal(r.status, 201, r.text);
  }
  const days = [
    ["2026-03-02", 4, null],
    ["2026-03-03", 2, null],
    ["2026-03-04", 4, "Good talk with Sam about the launch."],
    ["2026-03-05", 5, null],
  ];
  for (const [date, mood, note] of days) {
    const r = await svc.call("PUT", "/api/annotations", { token: nora, body: { date, mood, note } });
    assert.equal(r.status, 200, r.text);
  }
  await svc.call("PUT", "/api/annotations", {
    token: nora,
    body: { date: WEEK, kind: "week", mood: null, note: "Shipped the draft. Next week: rest.\nMore." },
  });
});
after(() => svc.stop());

test("nothing is written before consent, and a week without a narrative reads as null", async () => {
  assert.deepEqual((await read()).json, { narrative: null, stale: false });
  const r = await generate("en");
  assert.equal(r.status, 403);
  assert.equal(r.json.error, "consent_required");
  const consent = await svc.call("PUT", "/api/settings", {
    token: nora,
    body: { aiReviewConsent: true },
  });
  assert.equal(consent.status, 200, consent.text);
});

test("the narrative tells the week from its own data, in English and in Japanese", async () => {
  const en = await generate("en");
  assert.equal(en.status, 200, en.text);
  assert.equal(
    en.json.narrative,
    "You had 5 events this week, and Tuesday was the busiest day with 3. " +
      "Your mood was mostly Good (🙂), and Thursday felt best. " +
      "You wrote a day note on one day. You noted: “Shipped the draft.”",
  );
  // Deterministic: the same week reads the same.
  assert.equal((await generate("en")).json.narrative, en.json.narrative);
  const ja = await generate("ja");
  assert.equal(
    ja.json.narrative,
    "今週は予定が5件あり、いちばん忙しかったのは火曜日（3件）でした。" +
      "気分はおおむね「よい」🙂で、いちばん良かったのは木曜日でした。" +
      "1日分の日記を書きました。週のメモには「Shipped the draft.」とあります。",
  );
  assert.deepEqual((await read("ja")).json, { narrative: ja.json.narrative, stale: false });
});

test("a narrative is kept per language: the review in one never shows the other's text", async () => {
  const kai = await svc.session("kai@example.org");
  await svc.call("PUT", "/api/settings", { token: kai, body: { aiReviewConsent: true } });
  await svc.call("PUT", "/api/annotations", { token: kai, body: { date: WEEK, mood: 5, note: null } });
  const en = await generate("en", kai);
  assert.equal(en.status, 200, en.text);
  // Read in Japanese, the English text is not offered: there is none in Japanese yet.
  assert.deepEqual((await read("ja", kai)).json, { narrative: null, stale: false });
  const ja = await generate("ja", kai);
  assert.equal(ja.status, 200, ja.text);
  assert.match(ja.json.narrative, /[ぁ-ん]/);
  assert.deepEqual((await read("ja", kai)).json, { narrative: ja.json.narrative, stale: false });
  // Writing the Japanese one kept the English one.
  assert.deepEqual((await read("en", kai)).json, { narrative: en.json.narrative, stale: false });
  // A change to the week makes both out of date.
  await svc.call("PUT", "/api/annotations", { token: kai, body: { date: WEEK, mood: 1, note: null } });
  for (const lang of ["en", "ja"]) assert.equal((await read(lang, kai)).json.stale, true, lang);
});

test("a changed mood, event or week note makes the stored narrative stale", async () => {
  await svc.hook("knobs", { reviewQuotaPerDay: 100 });
  const changes = [
    { date: "2026-03-06", mood: 1, note: null },
    { date: WEEK, kind: "week", mood: null, note: "Rewritten." },
  ];
  for (const change of changes) {
    assert.equal((await generate("en")).status, 200);
    assert.equal((await read()).json.stale, false);
    await svc.call("PUT", "/api/annotations", { token: nora, body: change });
    assert.equal((await read()).json.stale, true, JSON.stringify(change));
  }
  assert.equal((await generate("en")).status, 200);
  assert.equal((await read()).json.stale, false);
  // Events outside the week do not touch it.
  const me = await svc.call("GET", "/api/me", { token: nora });
  await svc.call("POST", "/api/events", {
    token: nora,
    body: {
      calendarId: me.json.accounts[0].calendars[0].id,
      title: "Next week",
      allDay: false,
      busy: true,
      start: "2026-03-09T10:00",
      end: "2026-03-09T11:00",
      tz: TZ,
    },
  });
  assert.equal((await read()).json.stale, false);
  await svc.hook("knobs", { reviewQuotaPerDay: 3 });
});

test("the AI knob answers 503 and the daily quota 429, storing nothing", async () => {
  const kept = (await read()).json.narrative;
  await svc.hook("knobs", { aiAvailable: false });
  assert.equal((await generate("ja")).status, 503);
  await svc.hook("knobs", { aiAvailable: true, reviewQuotaPerDay: 0 });
  const refused = await generate("ja");
  assert.equal(refused.status, 429);
  assert.equal(refused.json.error, "review_quota_exceeded");
  assert.equal((await read()).json.narrative, kept);

  // The quota counts per user and per local day.
  await svc.hook("knobs", { reviewQuotaPerDay: 2 });
  await svc.hook("clock", { now: "2026-03-08T12:00:00Z" });
  assert.equal((await generate("en")).status, 200);
  assert.equal((await generate("en")).status, 200);
  assert.equal((await generate("en")).status, 429);
  const sam = await svc.session("sam@example.org");
  await svc.call("PUT", "/api/settings", { token: sam, body: { aiReviewConsent: true } });
  assert.equal((await generate("en", sam)).status, 200);
  await svc.hook("clock", { now: "2026-03-09T12:00:00Z" });
  assert.equal((await generate("en")).status, 200);
});

test("a week without anything gets its fixed sentence", async () => {
  const sam = await svc.session("sam@example.org");
  const r = await generate("en", sam, "2026-01-05");
  assert.equal(r.status, 200, r.text);
  assert.equal(r.json.narrative, "Nothing was logged this week, so there is no story to tell yet.");
});

test("bad review requests are refused with readable errors", async () => {
  const cases = [
    ["2026-03-03", TZ, "en", /Monday/],
    ["2026-3-2", TZ, "en", /week/],
    [WEEK, "Mars/Olympus", "en", /tz/],
    [WEEK, "", "en", /tz/],
    [WEEK, TZ, "fr", /lang/],
  ];
  for (const [week, tz, lang, why] of cases) {
    const post = await svc.call("POST", "/api/review", { token: nora, body: { week, tz, lang } });
    assert.equal(post.status, 400, `${week} ${tz} ${lang}`);
    assert.match(post.json.error, why);
    const q = `week=${week}&tz=${encodeURIComponent(tz)}&lang=${lang}`;
    const got = await svc.call("GET", "/api/review?" + q, { token: nora });
    assert.equal(got.status, 400, q);
  }
  assert.equal((await svc.call("POST", "/api/review", { token: nora, body: [] })).status, 400);
});
