// Quick add: the phrase reader under a fixed clock, its fallback, quotas, the size
// limits, the vision modes and bad input.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDemo } from "./helpers.mjs";
import {
  LONDON,
  NOW,
  PHRASES,
  TOKYO,
  differences,
} from "./capture_phrases.mjs";

let svc;
let token;
before(async () => {
  ({ svc, alex: token } = await startDemo({ now: NOW }));
  await svc.hook("knobs", { quickaddQuotaPerDay: 10000 });
});
after(() => svc.stop());

const quickAdd = (body) => svc.call("POST", "/api/quickadd", { token, body });

test("a table of English and Japanese phrases gives the expected drafts", async () => {
  const failures = [];
  for (const { body, want } of PHRASES) {
    const r = await quickAdd(body);
    assert.equal(r.status, 200, `${body.text}: ${r.text}`);
    assert.equal(r.json.source, "rules", body.text);
    for (const line of differences(r.json.draft, want))
      failures.push(`${body.text} (${body.tz}): ${line}`);
  }
  assert.deepEqual(failures, []);
});

test("relative days cross month and year edges in the request's zone", async () => {
  for (const [now, text, tz, start] of [
    [
      "2026-03-31T12:00:00Z",
      "Lunch tomorrow noon",
      TOKYO,
      "2026-04-01T12:00:00",
    ],
    ["2026-03-31T12:00:00Z", "Call at 5", TOKYO, "2026-04-01T17:00:00"],
    ["2026-03-31T12:00:00Z", "Call at 5", LONDON, "2026-03-31T17:00:00"],
    ["2026-12-31T20:00:00Z", "今日 10時 会議", TOKYO, "2027-01-01T10:00:00"],
    [
      "2026-12-31T20:00:00Z",
      "Review tomorrow 10am",
      LONDON,
      "2027-01-01T10:00:00",
    ],
    [
      "2027-02-28T09:00:00Z",
      "Standup tomorrow 9:30",
      LONDON,
      "2027-03-01T09:30:00",
    ],
  ]) {
    await svc.hook("clock", { now });
    const r = await quickAdd({ text, tz, lang: "en" });
    assert.equal(r.status, 200, r.text);
    assert.equal(r.json.draft.start, start, `${now} ${tz} ${text}`);
  }
  await svc.hook("clock", { now: "2026-12-30T10:00:00Z" });
});

test("text without a date or time is a fallback draft at the next whole hour", async () => {
  const r = await quickAdd({
    text: "write the report",
    tz: LONDON,
    lang: "en",
  });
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
  const forced = await quickAdd({
    text: "Lunch tomorrow noon",
    tz: LONDON,
    lang: "en",
  });
  assert.equal(forced.json.source, "fallback");
  assert.equal(forced.json.draft.start, "2026-12-31T12:00:00");
  await svc.hook("knobs", { quickaddFallback: false });
});

test("the default event length comes from the user's settings", async () => {
  const put = await svc.call("PUT", "/api/settings", {
    token,
    body: { defaultEventMinutes: 45 },
  });
  assert.equal(put.status, 200, put.text);
  const r = await quickAdd({
    text: "Call tomorrow 3pm",
    tz: LONDON,
    lang: "en",
  });
  assert.equal(r.json.draft.end, "2026-12-31T15:45:00");
  await svc.call("PUT", "/api/settings", { token, body: {} });
});

test("bad input is refused with a readable sentence", async () => {
  const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]).toString("base64");
  for (const body of [
    { text: "   ", tz: LONDON, lang: "en" },
    { tz: LONDON, lang: "en" },
    {
      text: "Lunch",
      image: { mediaType: "image/jpeg", data: png },
      tz: LONDON,
    },
    { text: "Lunch", tz: "Mars/Olympus", lang: "en" },
    { text: "Lunch", lang: "en" },
    { text: "Lunch", tz: LONDON, lang: "fr" },
    { text: 42, tz: LONDON },
    { text: "x".repeat(1001), tz: LONDON },
    { image: { mediaType: "image/jpeg", data: "not base64!!" }, tz: LONDON },
    {
      image: {
        mediaType: "image/jpeg",
        data: Buffer.from("plain text").toString("base64"),
      },
      tz: LONDON,
    },
    { image: { mediaType: "text/plain", data: png }, tz: LONDON },
    { image: "abc", tz: LONDON },
  ]) {
    await svc.hook("knobs", { vision: "canned" });
    const r = await quickAdd(body);
    assert.equal(
      r.status,
      400,
      `${JSON.stringify(body).slice(0, 80)}: ${r.text}`,
    );
    assert.match(r.json.error, /\w+ \w+/);
  }
  const noToken = await svc.call("POST", "/api/quickadd", {
    body: { text: "x", tz: LONDON },
  });
  assert.equal(noToken.status, 401);
});

// A real 8×8 white JPEG.
const TINY_JPEG =
  "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/wAALCAAIAAgBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AVN//2Q==";

test("images: off is 501, canned gives its fixed fallback draft, too large is 413", async () => {
  await svc.hook("knobs", { vision: "off" });
  const off = await quickAdd({
    image: { mediaType: "image/jpeg", data: TINY_JPEG },
    tz: LONDON,
    lang: "en",
  });
  assert.equal(off.status, 501);

  await svc.hook("knobs", { vision: "canned" });
  const canned = await quickAdd({
    image: { mediaType: "image/jpeg", data: TINY_JPEG },
    tz: LONDON,
    lang: "en",
  });
  assert.equal(canned.status, 200, canned.text);
  assert.equal(canned.json.source, "fallback");
  assert.equal(canned.json.draft.title, "Event from image");
  assert.equal(canned.json.draft.start, "2026-12-31T10:00:00");
  assert.equal(canned.json.draft.unresolvedAttendees.length, 1);

  await svc.hook("knobs", { maxImageBytes: 100 });
  const big = Buffer.alloc(300, 7).toString("base64");
  const tooLarge = await quickAdd({
    image: { mediaType: "image/jpeg", data: big },
    tz: LONDON,
  });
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
  assert.equal(
    r.headers.get("access-control-allow-origin"),
    "http://localhost:5173",
  );
  // Other routes keep their smaller limit.
  const settings = await svc.call("PUT", "/api/settings", {
    token,
    body: { pad: "x".repeat(2 * 1024 * 1024) },
  });
  assert.equal(settings.status, 413);
  // An image between the two limits is refused by size, not by the transport.
  const mid = await quickAdd({
    image: { mediaType: "image/jpeg", data: "A".repeat(7 * 1024 * 1024) },
    tz: LONDON,
  });
  assert.equal(mid.status, 413);
  assert.equal(mid.json.error, "image_too_large");
});

test("text and images share a per-user allowance per local day", async () => {
  await svc.hook("knobs", { quickaddQuotaPerDay: 2, vision: "canned" });
  const mine = await svc.session("first.user@example.com");
  const other = await svc.session("someone.else@example.com");
  const quickAdd = (body) =>
    svc.call("POST", "/api/quickadd", { token: mine, body });
  assert.equal(
    (await quickAdd({ text: "a tomorrow 9am", tz: LONDON })).status,
    200,
  );
  assert.equal(
    (
      await quickAdd({
        image: { mediaType: "image/jpeg", data: TINY_JPEG },
        tz: LONDON,
      })
    ).status,
    200,
  );
  const over = await quickAdd({ text: "b tomorrow 9am", tz: LONDON });
  assert.equal(over.status, 429);
  assert.equal(over.json.error, "quickadd_quota_exceeded");
  const theirs = await svc.call("POST", "/api/quickadd", {
    token: other,
    body: { text: "c", tz: LONDON },
  });
  assert.equal(theirs.status, 200);
  // A refused request costs nothing; the next local day starts afresh.
  assert.equal((await quickAdd({ text: " ", tz: LONDON })).status, 400);
  await svc.hook("clock/advance", { ms: 14 * 3600 * 1000 });
  assert.equal(
    (await quickAdd({ text: "d tomorrow 9am", tz: LONDON })).status,
    200,
  );
  await svc.hook("clock", { now: "2026-12-30T10:00:00Z" });
  await svc.hook("knobs", { quickaddQuotaPerDay: 10000 });
});
