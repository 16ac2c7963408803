// Quick add: the phrase reader under a fixed clock, its fallback, quotas, the size
// limits, the vision modes and bad input.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "./helpers.mjs";

let svc;
let token;
before(async () => {
  svc = await startService({ demo: false });
  await svc.hook("clock", { now: "2026-12-30T10:00:00Z" });
  await svc.hook("seed", { fixture: "demo" });
  token = await svc.session("alex.morgan@example.com");
  await svc.hook("knobs", { quickaddQuotaPerDay: 10000 });
});
after(() => svc.stop());

const quickAdd = (body) => svc.call("POST", "/api/quickadd", { token, body });

// Wednesday 2026-12-30, 10:00 in London; 19:00 in Tokyo.
const LONDON = "Europe/London";
const TOKYO = "Asia/Tokyo";
const HANA = "hana@partner.example";
const PRIYA = "priya.natarajan@example.com";

const PHRASES = [
  // [text, tz, expected draft fields]
  ["Lunch with Hana tomorrow 12:30 at Marunouchi", LONDON,
    { title: "Lunch", allDay: false, start: "2026-12-31T12:30:00", end: "2026-12-31T13:00:00", location: "Marunouchi", attendeeEmails: [HANA] }],
  ["lunch with Sam tomorrow 12:30", LONDON,
    { title: "Lunch", start: "2026-12-31T12:30:00", attendeeEmails: ["sam.rivera@example.net"] }],
  ["lunch with Zoe tomorrow 12:30", LONDON,
    { title: "Lunch", start: "2026-12-31T12:30:00", unresolvedAttendees: ["Zoe"] }],
  ["Dentist day after tomorrow 9am", LONDON, { title: "Dentist", start: "2027-01-01T09:00:00", end: "2027-01-01T09:30:00" }],
  ["Call at 3", LONDON, { title: "Call", start: "2026-12-30T15:00:00" }],
  ["Call at 9", LONDON, { title: "Call", start: "2026-12-31T09:00:00" }],
  ["Standup 3pm ET", LONDON, { title: "Standup", start: "2026-12-30T15:00:00", tz: "America/New_York" }],
  ["Call 3pm JST", LONDON, { title: "Call", tz: TOKYO }],
  ["Offsite May 5-7", LONDON, { title: "Offsite", allDay: true, start: "2027-05-05", end: "2027-05-08" }],
  ["Conference 2027-02-10", LONDON, { title: "Conference", allDay: true, start: "2027-02-10", end: "2027-02-11" }],
  ["Review 1/4 2pm", LONDON, { title: "Review", start: "2027-01-04T14:00:00" }],
  ["Dinner Jan 2 7pm", LONDON, { title: "Dinner", start: "2027-01-02T19:00:00" }],
  ["Party 3 January", LONDON, { title: "Party", allDay: true, start: "2027-01-03", end: "2027-01-04" }],
  ["Sync next Friday 10:00", LONDON, { title: "Sync", start: "2027-01-08T10:00:00" }],
  ["Gym Friday 7am", LONDON, { title: "Gym", start: "2027-01-01T07:00:00" }],
  ["Standup Mon 9:15", LONDON, { title: "Standup", start: "2027-01-04T09:15:00" }],
  ["Coffee noon", LONDON, { title: "Coffee", start: "2026-12-30T12:00:00" }],
  ["Meeting 2-3pm", LONDON, { title: "Meeting", start: "2026-12-30T14:00:00", end: "2026-12-30T15:00:00" }],
  ["Workshop 13:00-16:30 tomorrow", LONDON, { title: "Workshop", start: "2026-12-31T13:00:00", end: "2026-12-31T16:30:00" }],
  ["Talk from 3pm to 5pm tomorrow", LONDON, { title: "Talk", start: "2026-12-31T15:00:00", end: "2026-12-31T17:00:00" }],
  ["Planning tomorrow 9am for 90 minutes", LONDON, { title: "Planning", end: "2026-12-31T10:30:00" }],
  ["Flight tomorrow 11pm for 2 hours", LONDON, { title: "Flight", start: "2026-12-31T23:00:00", end: "2027-01-01T01:00:00" }],
  ["Holiday all day tomorrow", LONDON, { title: "Holiday", allDay: true, start: "2026-12-31", end: "2027-01-01" }],
  ["Party at midnight tomorrow", LONDON, { title: "Party", start: "2026-12-31T00:00:00" }],
  ["Meet dana@partner.example tomorrow 4pm", LONDON, { title: "Meet", attendeeEmails: ["dana@partner.example"] }],
  ["Sync with Priya and Bob tomorrow 11am", LONDON, { title: "Sync", attendeeEmails: [PRIYA], unresolvedAttendees: ["Bob"] }],
  ["Tea @ Blue Bottle tomorrow 3pm", LONDON, { title: "Tea", location: "Blue Bottle", start: "2026-12-31T15:00:00" }],
  ["Team dinner Dec 31 at 8pm", LONDON, { title: "Team dinner", start: "2026-12-31T20:00:00" }],
  ["Ｌｕｎｃｈ　明日　１２：３０", LONDON, { title: "Lunch", start: "2026-12-31T12:30:00" }],
  ["明日12時にハナさんとランチ", TOKYO, { title: "ランチ", start: "2026-12-31T12:00:00", unresolvedAttendees: ["ハナ"] }],
  ["来週金曜 午後3時半 打ち合わせ", TOKYO, { title: "打ち合わせ", start: "2027-01-08T15:30:00", end: "2027-01-08T16:00:00" }],
  ["5月5日〜7日 旅行", TOKYO, { title: "旅行", allDay: true, start: "2027-05-05", end: "2027-05-08" }],
  ["1月10日 10時〜11時 会議", TOKYO, { title: "会議", start: "2027-01-10T10:00:00", end: "2027-01-10T11:00:00" }],
  ["今日 午後8時 歯医者", TOKYO, { title: "歯医者", start: "2026-12-30T20:00:00" }],
  ["明後日 終日 休み", TOKYO, { title: "休み", allDay: true, start: "2027-01-01", end: "2027-01-02" }],
  ["金曜日 9時 ミーティング", TOKYO, { title: "ミーティング", start: "2027-01-01T09:00:00" }],
  ["(金) 13時 会議", TOKYO, { title: "会議", start: "2027-01-01T13:00:00" }],
  ["渋谷で飲み会 明日19時", TOKYO, { title: "飲み会", location: "渋谷", start: "2026-12-31T19:00:00" }],
  ["明日 10時 JST 面談", LONDON, { title: "面談", tz: TOKYO, start: "2026-12-31T10:00:00" }],
  ["明日 15:00 2時間 ワークショップ", TOKYO, { title: "ワークショップ", end: "2026-12-31T17:00:00" }],
  ["明日 9時30分 面接 45分", TOKYO, { title: "面接", start: "2026-12-31T09:30:00", end: "2026-12-31T10:15:00" }],
  ["正午 ランチ", TOKYO, { title: "ランチ", start: "2026-12-31T12:00:00" }],
  ["12月31日 大掃除", TOKYO, { title: "大掃除", allDay: true, start: "2026-12-31", end: "2027-01-01" }],
  ["午前10時 電話", TOKYO, { title: "電話", start: "2026-12-31T10:00:00" }],
  ["午後9時 電話", TOKYO, { title: "電話", start: "2026-12-30T21:00:00" }],
];

test("a table of English and Japanese phrases gives the expected drafts", async () => {
  const failures = [];
  for (const [text, tz, want] of PHRASES) {
    const lang = /[^\x00-\x7f]/.test(text.replace(/[Ａ-ｚ０-９：　]/g, "")) ? "ja" : "en";
    const r = await quickAdd({ text, tz, lang });
    assert.equal(r.status, 200, `${text}: ${r.text}`);
    assert.equal(r.json.source, "rules", text);
    const got = r.json.draft;
    for (const [key, value] of Object.entries({ tz, allDay: false, ...want })) {
      if (key === "allDay" && !("allDay" in want) && got.allDay) continue;
      try {
        assert.deepEqual(got[key], value);
      } catch {
        failures.push(`${text}: ${key} = ${JSON.stringify(got[key])}, want ${JSON.stringify(value)}`);
      }
    }
  }
  assert.deepEqual(failures, []);
  assert.ok(PHRASES.length >= 40);
});

test("relative days cross month and year edges in the request's zone", async () => {
  for (const [now, text, tz, start] of [
    ["2026-03-31T12:00:00Z", "Lunch tomorrow noon", TOKYO, "2026-04-01T12:00:00"],
    ["2026-03-31T12:00:00Z", "Call at 5", TOKYO, "2026-04-01T17:00:00"],
    ["2026-03-31T12:00:00Z", "Call at 5", LONDON, "2026-03-31T17:00:00"],
    ["2026-12-31T20:00:00Z", "今日 10時 会議", TOKYO, "2027-01-01T10:00:00"],
    ["2026-12-31T20:00:00Z", "Review tomorrow 10am", LONDON, "2027-01-01T10:00:00"],
    ["2027-02-28T09:00:00Z", "Standup tomorrow 9:30", LONDON, "2027-03-01T09:30:00"],
  ]) {
    await svc.hook("clock", { now });
    const r = await quickAdd({ text, tz, lang: "en" });
    assert.equal(r.status, 200, r.text);
    assert.equal(r.json.draft.start, start, `${now} ${tz} ${text}`);
  }
  await svc.hook("clock", { now: "2026-12-30T10:00:00Z" });
});

test("text without a date or time is a fallback draft at the next whole hour", async () => {
  const r = await quickAdd({ text: "write the report", tz: LONDON, lang: "en" });
  assert.equal(r.status, 200);
  assert.equal(r.json.source, "fallback");
  assert.deepEqual(r.json.draft, {
    title: "Write the report",
    allDay: false,
    start: "2026-12-30T11:00:00",
    end: "2026-12-30T11:30:00",
    tz: LONDON,
  });
  const ja = await quickAdd({ text: "ランチ", tz: TOKYO, lang: "ja" });
  assert.equal(ja.json.source, "fallback");
  assert.equal(ja.json.draft.title, "ランチ");
  await svc.hook("knobs", { quickaddFallback: true });
  const forced = await quickAdd({ text: "Lunch tomorrow noon", tz: LONDON, lang: "en" });
  assert.equal(forced.json.source, "fallback");
  assert.equal(forced.json.draft.start, "2026-12-31T12:00:00");
  await svc.hook("knobs", { quickaddFallback: false });
});

test("the default event length comes from the user's settings", async () => {
  const put = await svc.call("PUT", "/api/settings", { token, body: { defaultEventMinutes: 45 } });
  assert.equal(put.status, 200, put.text);
  const r = await quickAdd({ text: "Call tomorrow 3pm", tz: LONDON, lang: "en" });
  assert.equal(r.json.draft.end, "2026-12-31T15:45:00");
  await svc.call("PUT", "/api/settings", { token, body: {} });
});

test("bad input is refused with a readable sentence", async () => {
  const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]).toString("base64");
  for (const body of [
    { text: "   ", tz: LONDON, lang: "en" },
    { tz: LONDON, lang: "en" },
    { text: "Lunch", image: { mediaType: "image/jpeg", data: png }, tz: LONDON },
    { text: "Lunch", tz: "Mars/Olympus", lang: "en" },
    { text: "Lunch", lang: "en" },
    { text: "Lunch", tz: LONDON, lang: "fr" },
    { text: 42, tz: LONDON },
    { text: "x".repeat(1001), tz: LONDON },
    { image: { mediaType: "image/jpeg", data: "not base64!!" }, tz: LONDON },
    { image: { mediaType: "image/jpeg", data: Buffer.from("plain text").toString("base64") }, tz: LONDON },
    { image: { mediaType: "text/plain", data: png }, tz: LONDON },
    { image: "abc", tz: LONDON },
  ]) {
    await svc.hook("knobs", { vision: "canned" });
    const r = await quickAdd(body);
    assert.equal(r.status, 400, `${JSON.stringify(body).slice(0, 80)}: ${r.text}`);
    assert.match(r.json.error, /\w+ \w+/);
  }
  const noToken = await svc.call("POST", "/api/quickadd", { body: { text: "x", tz: LONDON } });
  assert.equal(noToken.status, 401);
});

// A real 8×8 white JPEG.
const TINY_JPEG =
  "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/wAALCAAIAAgBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AVN//2Q==";

test("images: off is 501, canned gives its fixed fallback draft, too large is 413", async () => {
  await svc.hook("knobs", { vision: "off" });
  const off = await quickAdd({ image: { mediaType: "image/jpeg", data: TINY_JPEG }, tz: LONDON, lang: "en" });
  assert.equal(off.status, 501);

  await svc.hook("knobs", { vision: "canned" });
  const canned = await quickAdd({ image: { mediaType: "image/jpeg", data: TINY_JPEG }, tz: LONDON, lang: "en" });
  assert.equal(canned.status, 200, canned.text);
  assert.equal(canned.json.source, "fallback");
  assert.equal(canned.json.draft.title, "Event from image");
  assert.equal(canned.json.draft.start, "2026-12-31T10:00:00");
  assert.equal(canned.json.draft.unresolvedAttendees.length, 1);

  await svc.hook("knobs", { maxImageBytes: 100 });
  const big = Buffer.alloc(300, 7).toString("base64");
  const tooLarge = await quickAdd({ image: { mediaType: "image/jpeg", data: big }, tz: LONDON });
  assert.equal(tooLarge.status, 413);
  await svc.hook("knobs", { maxImageBytes: 4 * 1024 * 1024 });
});

test("a body far over the route's limit gets a 413 the client can read", async () => {
  const data = "A".repeat(14 * 1024 * 1024);
  const r = await svc.call("POST", "/api/quickadd", {
    token,
    body: { image: { mediaType: "image/jpeg", data }, tz: LONDON },
    headers: { origin: "http://localhost:5173" },
  });
  assert.equal(r.status, 413);
  assert.equal(r.headers.get("access-control-allow-origin"), "http://localhost:5173");
  // Other routes keep their smaller limit.
  const settings = await svc.call("PUT", "/api/settings", { token, body: { pad: "x".repeat(2 * 1024 * 1024) } });
  assert.equal(settings.status, 413);
  // An image between the two limits is refused by size, not by the transport.
  const mid = await quickAdd({ image: { mediaType: "image/jpeg", data: "A".repeat(7 * 1024 * 1024) }, tz: LONDON });
  assert.equal(mid.status, 413);
  assert.equal(mid.json.error, "image_too_large");
});

test("text and images share a per-user allowance per local day", async () => {
  await svc.hook("knobs", { quickaddQuotaPerDay: 2, vision: "canned" });
  const mine = await svc.session("first.user@example.com");
  const other = await svc.session("someone.else@example.com");
  const quickAdd = (body) => svc.call("POST", "/api/quickadd", { token: mine, body });
  assert.equal((await quickAdd({ text: "a tomorrow 9am", tz: LONDON })).status, 200);
  assert.equal((await quickAdd({ image: { mediaType: "image/jpeg", data: TINY_JPEG }, tz: LONDON })).status, 200);
  const over = await quickAdd({ text: "b tomorrow 9am", tz: LONDON });
  assert.equal(over.status, 429);
  assert.equal(over.json.error, "quickadd_quota_exceeded");
  const theirs = await svc.call("POST", "/api/quickadd", { token: other, body: { text: "c", tz: LONDON } });
  assert.equal(theirs.status, 200);
  // A refused request costs nothing; the next local day starts afresh.
  assert.equal((await quickAdd({ text: " ", tz: LONDON })).status, 400);
  await svc.hook("clock/advance", { ms: 14 * 3600 * 1000 });
  assert.equal((await quickAdd({ text: "d tomorrow 9am", tz: LONDON })).status, 200);
  await svc.hook("clock", { now: "2026-12-30T10:00:00Z" });
  await svc.hook("knobs", { quickaddQuotaPerDay: 10000 });
});
