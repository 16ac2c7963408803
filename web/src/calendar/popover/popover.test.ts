// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { descriptionText, linkifyPieces, looksLikeHtml, sanitizeDescription } from "./description";
import { popoverPosition } from "./placement";
import { allDayText, startPhase, timedText } from "./timeText";

describe("popoverPosition", () => {
  const viewport = { width: 1280, height: 800 };
  it.each([
    ["at the click, 8 px below", { x: 300, y: 200 }, 300, { left: 300, top: 208 }],
    ["pulled in from the right edge", { x: 1200, y: 200 }, 300, { left: 892, top: 208 }],
    ["pushed in from the left edge", { x: 2, y: 200 }, 300, { left: 8, top: 208 }],
    ["lifted above the bottom edge", { x: 300, y: 700 }, 300, { left: 300, top: 492 }],
    [
      "taller than the window keeps its top in view",
      { x: 300, y: 100 },
      900,
      { left: 300, top: 8 },
    ],
  ])("%s", (_name, anchor, height, expected) => {
    expect(popoverPosition(anchor, height, viewport)).toEqual(expected);
  });

  it("keeps the left edge in view in a window narrower than the panel", () => {
    expect(popoverPosition({ x: 100, y: 10 }, 100, { width: 300, height: 800 }).left).toBe(8);
  });
});

describe("sanitizeDescription", () => {
  it.each([
    ["<p>hi<script>alert(1)</script></p>", "<p>hi</p>"],
    ['<img src=x onerror="alert(1)">text', "text"],
    ['<b onclick="steal()">bold</b>', "<b>bold</b>"],
    ['<span style="color:red" class="x">s</span>', "<span>s</span>"],
    ['<a href="javascript:alert(1)">x</a>', '<a target="_blank" rel="noreferrer">x</a>'],
    ['<iframe src="https://evil.example"></iframe><u>u</u>', "<u>u</u>"],
  ])("%s → %s", (html, expected) => {
    expect(sanitizeDescription(html)).toBe(expected);
  });

  it("opens every kept link in a new window without a referrer", () => {
    const out = sanitizeDescription(
      '<a href="https://a.example" target="_self" rel="opener">a</a><ul><li><a href="https://b.example">b</a></li></ul>',
    );
    const doc = new DOMParser().parseFromString(out, "text/html");
    const links = [...doc.querySelectorAll("a")];
    expect(links.map((a) => [a.href, a.target, a.rel])).toEqual([
      ["https://a.example/", "_blank", "noreferrer"],
      ["https://b.example/", "_blank", "noreferrer"],
    ]);
  });
});

describe("looksLikeHtml", () => {
  it.each([
    ["<b>x</b>", true],
    ["line<br>", true],
    ["a <P class=x>", true],
    ["1 < 2 and 3 > 2", false],
    ["<3 you >", false],
    ["<b no closing", false],
    ["plain", false],
  ])("%j → %s", (text, expected) => {
    expect(looksLikeHtml(text)).toBe(expected);
  });
});

describe("linkifyPieces", () => {
  it.each([
    [
      "Docs (https://example.com/a).",
      [{ text: "Docs (" }, { href: "https://example.com/a" }, { text: ")." }],
    ],
    [
      "see http://x.io/p?q=1, then https://y.io!",
      [
        { text: "see " },
        { href: "http://x.io/p?q=1" },
        { text: ", then " },
        { href: "https://y.io" },
        { text: "!" },
      ],
    ],
    ["https://a.io<b>", [{ href: "https://a.io" }, { text: "<b>" }]],
    ["[HTTPS://A.IO/x]", [{ text: "[" }, { href: "HTTPS://A.IO/x" }, { text: "]" }]],
    ["ftp://no.io and https://", [{ text: "ftp://no.io and https://" }]],
    ["no links here", [{ text: "no links here" }]],
  ])("%j", (text, expected) => {
    expect(linkifyPieces(text)).toEqual(expected);
  });
});

describe("time row", () => {
  it.each([
    ["one day", "2026-05-05", "2026-05-06", "Tue, May 5 · all day"],
    [
      "three days, last day before the end",
      "2026-05-05",
      "2026-05-08",
      "Tue, May 5 – Thu, May 7 · all day",
    ],
  ])("all-day %s", (_name, startWall, endWall, expected) => {
    expect(allDayText({ startWall, endWall }, "en", "all day")).toBe(expected);
  });

  it("reads the same day once and a midnight crossing with both dates", () => {
    const span = { start: "2026-05-05T13:00:00Z", end: "2026-05-05T14:30:00Z" };
    expect(timedText(span, "UTC", "24h", "en")).toBe("Tue, May 5 · 13:00 – 14:30");
    expect(timedText(span, "Asia/Tokyo", "24h", "en")).toBe("Tue, May 5 · 22:00 – 23:30");
    expect(timedText(span, "Pacific/Kiritimati", "24h", "en")).toBe("Wed, May 6 · 03:00 – 04:30");
    const late = { start: "2026-05-05T14:00:00Z", end: "2026-05-05T16:00:00Z" };
    expect(timedText(late, "Asia/Tokyo", "24h", "en")).toBe("Tue, May 5 23:00 – Wed, May 6 01:00");
  });

  it("tints a zone 14 hours ahead by the hour there", () => {
    // 13:00 in London is 03:00 the next day on Kiritimati.
    expect(startPhase("2026-01-15T13:00:00Z", "Europe/London")).toBe("day");
    expect(startPhase("2026-01-15T13:00:00Z", "Pacific/Kiritimati")).toBe("night");
    expect(startPhase(undefined, "Pacific/Kiritimati")).toBe("day");
  });
});

describe("descriptionText", () => {
  it.each([
    ["paragraphs", "<p>First  line</p><p>Second\n line</p>", "First line\n\nSecond line"],
    ["line breaks", "a<br>b<br><br>c", "a\nb\n\nc"],
    [
      "a link with its address",
      '<p>Notes: <a href="https://docs.example/x">the doc</a>.</p>',
      "Notes: the doc (https://docs.example/x).",
    ],
    [
      "a link that is its address",
      '<a href="https://a.example/">https://a.example/</a>',
      "https://a.example/",
    ],
    ["a mail link", '<a href="mailto:a@b.example">a@b.example</a>', "a@b.example"],
    ["a script's text is dropped", "<p>Hi</p><script>alert(1)</script><style>p{}</style>", "Hi"],
    ["list items", "<ul><li>One</li><li>Two</li></ul>after", "• One\n• Two\nafter"],
    ["divs end lines", "<div>a</div><div><b>b</b> c</div>", "a\nb c"],
    ["entities", "<p>Tom &amp; Jerry &lt;3</p>", "Tom & Jerry <3"],
  ])("%s", (_name, html, expected) => {
    expect(descriptionText(html)).toBe(expected);
  });

  it("never runs what it reads", () => {
    const seen: string[] = [];
    (globalThis as { mark?: (x: string) => void }).mark = (x) => seen.push(x);
    descriptionText('<img src=x onerror="mark(1)"><svg onload="mark(2)"></svg>text');
    expect(seen).toEqual([]);
  });
});
