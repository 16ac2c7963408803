// Screenshots are read on a pool of their own: a burst from one user neither
// takes the threads that answer other users nor queues without end, and work
// for a client that hung up is dropped. The test surface holds each image on
// the pool's thread just before it is read, so what is asserted is the order
// of answers, never how long anything takes.
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { deflateSync } from "node:zlib";
import { startService, waitFor, settled } from "./helpers.mjs";

let svc;
let alex;
let sam;
before(async () => {
  // Two reading threads, whatever the machine: a burst that took them would
  // leave the bystander nothing.
  svc = await startService({ demo: false, args: ["--read-threads", "2"] });
  await svc.hook("clock", { now: "2026-12-30T10:00:00Z" });
  await svc.hook("seed", { fixture: "demo" });
  alex = await svc.hook("session", { email: "alex.morgan@example.com" });
  sam = await svc.hook("session", { email: "sam.rivera@example.net" });
});
after(() => svc.stop());

const hangGuard = { timeout: 60_000 };
// Each test sets the hold rules it needs.
afterEach(async () => {
  await svc.call("DELETE", "/_local/faults");
  await svc.releaseHeld();
});

// A PNG of one colour, built by hand so the test needs no image library.
const CRC = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}
function plainPng(width = 64, height = 32, grey = 255) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 0; // greyscale
  const rows = Buffer.alloc((width + 1) * height, grey);
  for (let y = 0; y < height; y++) rows[y * (width + 1)] = 0; // filter: none
  return Buffer.concat([
    Buffer.from("89504e470d0a1a0a", "hex"),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const IMAGE = plainPng().toString("base64");
const imageBody = {
  image: { mediaType: "image/png", data: IMAGE },
  tz: "Europe/London",
  lang: "en",
};
const imageAdd = (user) =>
  svc.call("POST", "/api/quickadd", { token: user.token, body: imageBody });

const holds = async () => (await svc.call("GET", "/_local/holds")).json;
const untilHeld = (count, what) =>
  waitFor(async () => (await holds()).held.length === count, what);
// Images read by the canned reader under a roomy allowance, every one held on
// the pool's thread until released.
async function holdEveryImage() {
  await svc.hook("knobs", { vision: "canned", quickaddQuotaPerDay: 100 });
  await svc.hook("faults", {
    method: "POST",
    path: "/api/quickadd",
    hold: true,
    times: 1000,
  });
}
// Uses counted against a user's allowance, all days together.
const usage = (user) =>
  Number(
    svc
      .sql(
        `SELECT COALESCE(SUM(count), 0) FROM quickadd_usage WHERE user_id = '${user.userId}'`,
      )
      .trim(),
  );

test(
  "one user's burst of sixteen screenshots leaves another user's reads free and is refused past two",
  hangGuard,
  async () => {
    await holdEveryImage();
    const before = usage(alex);

    const answers = [];
    const burst = Array.from({ length: 16 }, () =>
      imageAdd(alex).then((r) => {
        answers.push(r);
        return r;
      }),
    );
    // Two are taken into the pool and held there; every other one is refused
    // at once, without waiting for them.
    await waitFor(
      async () => answers.length === 14 && (await holds()).held.length === 2,
      "14 refusals and 2 held images",
    );
    for (const r of answers) {
      assert.equal(r.status, 429, r.text);
      assert.match(
        r.json.error,
        /Two of your screenshots are being read already/,
      );
      assert.ok(r.headers.get("retry-after"));
    }
    // The third image sent while two are in flight is refused, however it comes.
    const third = await imageAdd(alex);
    assert.equal(third.status, 429, third.text);

    // The bystander's reads are answered while both images are still held;
    // each week is one not asked for before, so nothing comes from a kept reply.
    for (const start of ["2027-01-04", "2027-01-11", "2027-01-18"]) {
      const me = await svc.call("GET", "/api/me", { token: sam.token });
      assert.equal(me.status, 200, me.text);
      const week = await svc.call(
        "GET",
        `/api/events?start=${start}&days=7&tz=UTC`,
        { token: sam.token },
      );
      assert.equal(week.status, 200, week.text);
    }
    // A second user's image is queued behind the busy threads, not refused.
    const samImage = imageAdd(sam);
    const samAnswered = settled(samImage);
    await waitFor(
      async () => (await holds()).ocr.queued === 1,
      "the bystander's image to be queued",
    );
    assert.equal(answers.length, 14, "neither held image has finished");
    assert.equal(samAnswered.done, false);

    assert.equal(await svc.releaseHeld(), 2);
    const done = (await Promise.all(burst)).filter((r) => r.status === 200);
    assert.equal(done.length, 2);
    for (const r of done) assert.equal(r.json.draft.title, "Event from image");
    // Only the two drafts count against the day's allowance.
    assert.equal(usage(alex) - before, 2);

    // The bystander's image now reaches a thread, is held there, and is read.
    await untilHeld(1, "the bystander's image to be held");
    assert.equal(await svc.releaseHeld(), 1);
    assert.equal((await samImage).status, 200);
    // With nothing in flight the first user may send again.
    const again = imageAdd(alex);
    await untilHeld(1, "a later image to be held");
    assert.equal(await svc.releaseHeld(), 1);
    assert.equal((await again).status, 200);
  },
);

// A request sent on a socket of its own, so the test can hang up on it.
function rawQuickAdd(user) {
  const payload = JSON.stringify(imageBody);
  const req = http.request(`${svc.base}/api/quickadd`, {
    method: "POST",
    headers: {
      authorization: `Bearer ${user.token}`,
      "content-type": "application/json",
      "content-length": Buffer.byteLength(payload),
    },
  });
  req.on("error", () => {});
  req.end(payload);
  return req;
}

test(
  "an image whose client hung up is dropped before it is read and costs nothing",
  hangGuard,
  async () => {
    await holdEveryImage();
    const ocrBefore = (await holds()).ocr;
    const usedBefore = usage(sam);

    const gone = rawQuickAdd(sam);
    await untilHeld(1, "the image to be held");
    gone.destroy();
    await svc.logged(/POST \/api\/quickadd 499 /, "the hang-up");
    assert.equal(await svc.releaseHeld(), 1);
    await waitFor(
      async () => (await holds()).ocr.dropped === ocrBefore.dropped + 1,
      "the job to be dropped",
    );
    const after = (await holds()).ocr;
    assert.equal(after.read, ocrBefore.read, "nothing was read for it");
    assert.equal(usage(sam), usedBefore);

    // Its place is free again: two more of the same user's images are taken.
    const next = [imageAdd(sam), imageAdd(sam)];
    await untilHeld(2, "two more images to be held");
    assert.equal(await svc.releaseHeld(), 2);
    for (const r of await Promise.all(next))
      assert.equal(r.status, 200, r.text);
  },
);

test("only a quick add that gives a draft counts against the day's allowance", async (t) => {
  const knobs = await svc.call("POST", "/_local/knobs", {
    body: { vision: "ocr", quickaddQuotaPerDay: 2 },
  });
  if (knobs.status !== 200) return t.skip("no OCR engine");
  const user = await svc.newUser("counted");
  const add = (body) =>
    svc.call("POST", "/api/quickadd", { token: user.token, body });
  const png = plainPng();
  // A blank screenshot holds no text; one cut short cannot be decoded past its header.
  const blank = await add({
    ...imageBody,
    image: { mediaType: "image/png", data: png.toString("base64") },
  });
  assert.equal(blank.status, 422, blank.text);
  assert.equal(blank.json.error, "no_text_in_image");
  const cut = png.subarray(0, png.length - 20).toString("base64");
  const broken = await add({
    ...imageBody,
    image: { mediaType: "image/png", data: cut },
  });
  assert.equal(broken.status, 400, broken.text);
  assert.equal(usage(user), 0);
  for (const text of ["Lunch tomorrow 12:30", "Call Hana Friday 9am"]) {
    const r = await add({ text, tz: "Europe/London", lang: "en" });
    assert.equal(r.status, 200, r.text);
  }
  assert.equal(usage(user), 2);
  const over = await add({
    text: "One more tomorrow",
    tz: "Europe/London",
    lang: "en",
  });
  assert.equal(over.status, 429);
  assert.equal(over.json.error, "quickadd_quota_exceeded");
  // Refused once spent, before any reading: the blank image now gets the 429 too.
  const late = await add({
    ...imageBody,
    image: { mediaType: "image/png", data: png.toString("base64") },
  });
  assert.equal(late.status, 429);
  assert.equal(usage(user), 2);
});

test(
  "the queue for the pool is bounded: past it an image is refused at once",
  hangGuard,
  async () => {
    await holdEveryImage();
    const users = [];
    for (let i = 0; i < 10; i++) users.push(await svc.newUser("queued"));
    // Two images from each of nine users: the first two reach the pool's threads
    // and are held there before the other sixteen are sent, so those sixteen
    // wait in the queue however quickly the threads pick up their work.
    const first = [imageAdd(users[0]), imageAdd(users[0])];
    await untilHeld(2, "two images held on the pool's threads");
    const sent = [
      ...first,
      ...users.slice(1, 9).flatMap((u) => [imageAdd(u), imageAdd(u)]),
    ];
    await waitFor(async () => {
      const h = await holds();
      return h.held.length === 2 && h.ocr.queued === 16;
    }, "two held images and sixteen queued");
    const refused = await imageAdd(users[9]);
    assert.equal(refused.status, 503, refused.text);
    assert.match(refused.json.error, /Too many screenshots are waiting/);

    // Every queued image is read in its turn.
    let answered = 0;
    sent.forEach((p) => p.then(() => answered++));
    while (answered < sent.length) {
      await waitFor(
        async () => answered === sent.length || (await holds()).held.length > 0,
        "the next images to be held",
      );
      await svc.releaseHeld();
    }
    for (const r of await Promise.all(sent))
      assert.equal(r.status, 200, r.text);
  },
);
