// Screenshots read for real: the test draws an invitation in Chromium, encodes
// it as the client does (JPEG 0.8) and the service reads it with its OCR engine.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { createRequire } from "node:module";
import { startDemo } from "./helpers.mjs";

const require = createRequire(
  new URL("../../../../web/package.json", import.meta.url),
);
const CHROMIUM = process.env.FERROWIN_CHROMIUM ?? "/usr/bin/chromium";

let svc;
let token;
let browser;
let ocr = false;
before(async () => {
  ({ svc, alex: token } = await startDemo({ now: "2026-12-30T10:00:00Z" }));
  ocr = (await svc.hook("knobs", {})).vision === "ocr";
  if (ocr && existsSync(CHROMIUM)) {
    const { chromium } = require("playwright-core");
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: ["--no-sandbox"],
    });
  }
});
after(async () => {
  await browser?.close();
  await svc.stop();
});

/**
 * Lines of text drawn black on white, as Base64 JPEG without the prefix; a line
 * given as [text, pixels] is drawn at that size.
 */
async function screenshot(lines, width = 1200) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(
      ({ text, w }) => {
        const rows = text.map((l) => (Array.isArray(l) ? l : [l, 54]));
        const canvas = document.createElement("canvas");
        canvas.width = w;
        canvas.height = 80 + rows.reduce((sum, [, px]) => sum + px * 1.7, 0);
        const ctx = canvas.getContext("2d");
        ctx.fillStyle = "#fff";
        ctx.fillRect(0, 0, canvas.width, canvas.height);
        ctx.fillStyle = "#111";
        let y = 40;
        for (const [line, px] of rows) {
          y += px * 1.7;
          ctx.font = `${px}px "Noto Sans CJK JP", "DejaVu Sans", sans-serif`;
          ctx.fillText(line, 50, y - px * 0.5);
        }
        return canvas.toDataURL("image/jpeg", 0.8).split(",")[1];
      },
      { text: lines, w: width },
    );
  } finally {
    await page.close();
  }
}

// The draft quick add makes of a JPEG screenshot, read in `tz` and `lang`.
async function draftOf(data, tz, lang) {
  const r = await svc.call("POST", "/api/quickadd", {
    token,
    body: { image: { mediaType: "image/jpeg", data }, tz, lang },
  });
  assert.equal(r.status, 200, r.text);
  return r.json.draft;
}

test("an English invitation screenshot becomes its draft", async (t) => {
  if (!browser) return t.skip("no OCR engine or no Chromium");
  const data = await screenshot([
    "Design review",
    "Thursday 31 December 3pm",
    "with Hana",
  ]);
  const draft = await draftOf(data, "Europe/London", "en");
  assert.equal(draft.start, "2026-12-31T15:00:00");
  assert.match(draft.title, /Design review/);
  assert.deepEqual(draft.attendeeEmails, ["hana@partner.example"]);
});

test("a Japanese invitation screenshot becomes its draft", async (t) => {
  if (!browser) return t.skip("no OCR engine or no Chromium");
  // Tesseract often reads the wave dash "〜" as "て", so the range is spelt out.
  const data = await screenshot(["1月8日 午後3時から4時まで", "打ち合わせ"]);
  const draft = await draftOf(data, "Asia/Tokyo", "ja");
  assert.equal(draft.start, "2027-01-08T15:00:00", JSON.stringify(draft));
  assert.equal(draft.end, "2027-01-08T16:00:00", JSON.stringify(draft));
  assert.match(draft.title.replace(/\s/g, ""), /打ち合わせ/);
});

test("a Japanese range written with the wave dash keeps its end", async (t) => {
  if (!browser) return t.skip("no OCR engine or no Chromium");
  const data = await screenshot(["1月8日 15時〜16時", "打ち合わせ"]);
  const draft = await draftOf(data, "Asia/Tokyo", "ja");
  assert.equal(draft.start, "2027-01-08T15:00:00", JSON.stringify(draft));
  assert.equal(draft.end, "2027-01-08T16:00:00", JSON.stringify(draft));
});

test("an invitation's title is its heading, not its whole text", async (t) => {
  if (!browser) return t.skip("no OCR engine or no Chromium");
  const data = await screenshot(
    [
      ["Invitation: Quarterly planning", 64],
      ["When: Thursday 31 December, 3pm - 4:30pm", 34],
      ["Organizer: dana@partner.example", 34],
      ["Please confirm by replying to this message.", 34],
    ],
    1400,
  );
  const d = await draftOf(data, "Europe/London", "en");
  assert.equal(d.title, "Quarterly planning", JSON.stringify(d));
  assert.equal(d.start, "2026-12-31T15:00:00", JSON.stringify(d));
  assert.equal(d.end, "2026-12-31T16:30:00", JSON.stringify(d));
  // Drawn large and clean, the address is read with confidence.
  assert.deepEqual(
    d.attendeeEmails,
    ["dana@partner.example"],
    JSON.stringify(d),
  );
});

test("an image with too many pixels is refused before it is decoded", async (t) => {
  if (!ocr) return t.skip("no OCR engine");
  // A PNG header claiming 20000 × 20000 pixels over a few bytes of data.
  const png = Buffer.from(
    "89504e470d0a1a0a0000000d4948445200004e2000004e200802000000" +
      "00000000" +
      "0000000049454e44ae426082",
    "hex",
  );
  const r = await svc.call("POST", "/api/quickadd", {
    token,
    body: {
      image: { mediaType: "image/png", data: png.toString("base64") },
      tz: "UTC",
    },
  });
  assert.equal(r.status, 413, r.text);
});
