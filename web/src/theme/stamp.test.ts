// The inline stamp of index.html, run against fake storage and browser tags.
// It repeats applyTheme and resolveLocale, so it is checked against them here.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { LOCALES, matchLocale } from "../lang";

const html = readFileSync(
  join(dirname(fileURLToPath(import.meta.url)), "..", "..", "index.html"),
  "utf8",
);
const stampSource = /<script>([\s\S]*?)<\/script>/.exec(html)?.[1] ?? "";

interface FakeRoot {
  lang: string;
  attributes: Map<string, string>;
  setAttribute(name: string, value: string): void;
}

/** Runs the stamp; `failFrom` makes the n-th storage read (0-based) and later ones throw. */
function runStamp(stored: Record<string, string>, tag: string | undefined, failFrom = Infinity) {
  const root: FakeRoot = {
    lang: "en",
    attributes: new Map(),
    setAttribute(name, value) {
      this.attributes.set(name, value);
    },
  };
  let reads = 0;
  const localStorage = {
    getItem(key: string) {
      if (reads++ >= failFrom) throw new Error("storage disabled");
      return Object.hasOwn(stored, key) ? stored[key] : null;
    },
  };
  const navigator = tag === undefined ? {} : { language: tag };
  new Function("document", "localStorage", "navigator", stampSource)(
    { documentElement: root },
    localStorage,
    navigator,
  );
  return { theme: root.attributes.get("data-theme") ?? null, lang: root.lang };
}

describe("pre-paint stamp", () => {
  it("is inline in the head, before the module script", () => {
    const head = html.slice(html.indexOf("<head>"), html.indexOf("</head>"));
    expect(stampSource).not.toBe("");
    expect(head.indexOf("<script>")).toBeLessThan(head.indexOf('<script type="module"'));
    expect(head.indexOf("<title>")).toBeLessThan(head.indexOf("<script>"));
  });

  it.each([
    [{}, "en-US", null, "en"],
    [{ theme: "dark" }, "en-US", "dark", "en"],
    [{ theme: "light" }, "en-US", "light", "en"],
    [{ theme: "system" }, "en-US", null, "en"],
    [{ theme: "sepia" }, "en-US", null, "en"],
    [{ lang: "system" }, "ja-JP", null, "ja"],
    [{ lang: "system" }, "fr-FR", null, "en"],
    [{ lang: "de" }, "ja", null, "ja"],
    [{ lang: "ja" }, "en-GB", null, "ja"],
    [{ lang: "en" }, "ja-JP", null, "en"],
    [{}, "zh-TW", null, "en"],
    [{}, undefined, null, "en"],
  ])("%j with browser %s -> theme %j, lang %s", (stored, tag, theme, lang) => {
    expect(runStamp(stored, tag)).toEqual({ theme, lang });
  });

  it("keeps what it set before storage failed and the page's values after", () => {
    expect(runStamp({ theme: "dark", lang: "ja" }, "ja-JP", 0)).toEqual({
      theme: null,
      lang: "en",
    });
    expect(runStamp({ theme: "dark", lang: "ja" }, "ja-JP", 1)).toEqual({
      theme: "dark",
      lang: "en",
    });
  });

  it.each(Object.keys(LOCALES))("applies the stored locale %s as the client would", (code) => {
    expect(runStamp({ lang: code }, "xx")).toEqual({ theme: null, lang: code });
  });

  it.each(["ja-JP", "en-GB", "zh-TW", "fr", "ja"])(
    "resolves the browser tag %s as matchLocale does",
    (tag) => {
      expect(runStamp({ lang: "system" }, tag).lang).toBe(matchLocale(tag));
    },
  );
});
