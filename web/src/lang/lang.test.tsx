// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { isValidElement, type ReactElement, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  LOCALES,
  LocaleContext,
  applyLanguage,
  isLocale,
  languagePreference,
  makeTranslator,
  matchLocale,
  renderMarkup,
  resolveLocale,
  translatorFor,
  useLocale,
  useTranslator,
} from "./index";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("locales", () => {
  it("lists English then Japanese with their own names", () => {
    expect(Object.keys(LOCALES)).toEqual(["en", "ja"]);
    expect(Object.values(LOCALES).map((entry) => entry.label)).toEqual(["English", "日本語"]);
  });

  it.each([
    ["en", true],
    ["ja", true],
    ["system", false],
    ["de", false],
    ["EN", false],
    ["", false],
    [null, false],
    ["toString", false],
    ["__proto__", false],
  ])("isLocale(%j) is %s", (value, expected) => {
    expect(isLocale(value)).toBe(expected);
  });

  it.each([
    ["ja", "ja"],
    ["ja-JP", "ja"],
    ["JA-jp", "ja"],
    ["en-GB", "en"],
    ["en-US", "en"],
    ["zh-TW", "en"],
    ["fr-FR", "en"],
    ["", "en"],
    [undefined, "en"],
    [null, "en"],
  ])("matchLocale(%j) is %s", (tag, expected) => {
    expect(matchLocale(tag)).toBe(expected);
  });
});

describe("language preference", () => {
  beforeEach(() => {
    localStorage.clear();
    document.documentElement.lang = "en";
  });

  it.each([
    [null, "system"],
    ["en", "en"],
    ["ja", "ja"],
    ["system", "system"],
    ["de", "system"],
  ])("stored %j reads as %s", (stored, expected) => {
    if (stored !== null) localStorage.setItem("lang", stored);
    expect(languagePreference()).toBe(expected);
  });

  it.each([
    ["en", "ja-JP", "en"],
    ["ja", "en-US", "ja"],
    ["system", "ja-JP", "ja"],
    ["system", "fr-FR", "en"],
    ["system", "zh-TW", "en"],
  ] as const)("%s with browser %s resolves to %s", (preference, tag, expected) => {
    vi.stubGlobal("navigator", { language: tag });
    expect(resolveLocale(preference)).toBe(expected);
  });

  it("resolves system to English without a navigator", () => {
    vi.stubGlobal("navigator", undefined);
    expect(resolveLocale("system")).toBe("en");
  });

  it("stores the preference itself and sets the resolved page language", () => {
    vi.stubGlobal("navigator", { language: "ja-JP" });
    applyLanguage("system");
    expect(localStorage.getItem("lang")).toBe("system");
    expect(document.documentElement.lang).toBe("ja");
    applyLanguage("en");
    expect(localStorage.getItem("lang")).toBe("en");
    expect(document.documentElement.lang).toBe("en");
  });

  it("overwrites a stored value that is not a locale with system at start", () => {
    localStorage.setItem("lang", "de");
    applyLanguage(languagePreference());
    expect(localStorage.getItem("lang")).toBe("system");
  });
});

describe("translator", () => {
  const dict = {
    "a.plain": "Plain",
    "a.one": (n: number) => `${n} item${n === 1 ? "" : "s"}`,
    "a.two": (a: string, b: number) => `${a}:${b}`,
  };
  const t = makeTranslator(dict) as unknown as (key: string, ...params: unknown[]) => string;

  it.each([
    ["a.plain", [], "Plain"],
    ["a.one", [1], "1 item"],
    ["a.one", [0], "0 items"],
    ["a.two", ["x", 2], "x:2"],
    ["a.missing", [], ""],
    ["toString", [], ""],
    ["constructor", [], ""],
  ] as [string, unknown[], string][])("%s %j -> %j", (key, params, expected) => {
    expect(t(key, ...params)).toBe(expected);
  });

  it("is built once per locale", () => {
    expect(translatorFor("ja")).toBe(translatorFor("ja"));
    expect(translatorFor("en")).not.toBe(translatorFor("ja"));
  });

  it("serves each locale's dictionary", () => {
    expect(translatorFor("en")("weekday.short", 0)).toBe("Mon");
    expect(translatorFor("ja")("weekday.short", 0)).toBe("月");
    expect(translatorFor("en")("weekday.short", 7)).toBe("");
  });
});

describe("locale context", () => {
  function Probe() {
    const t = useTranslator();
    return (
      <p>
        {useLocale()} {t("weekday.long", 4)}
      </p>
    );
  }

  it("defaults to English", () => {
    render(<Probe />);
    expect(screen.getByText("en Friday")).toBeTruthy();
  });

  it("hands components the provided translator", () => {
    render(
      <LocaleContext.Provider value={{ locale: "ja", t: translatorFor("ja") }}>
        <Probe />
      </LocaleContext.Provider>,
    );
    expect(screen.getByText("ja 金曜日")).toBeTruthy();
  });
});

describe("renderMarkup", () => {
  const bold = (content: ReactNode) => <b>{content}</b>;
  const link = (href: string) => (content: ReactNode) => <a href={href}>{content}</a>;

  function describeNodes(nodes: ReactNode[]): string[] {
    return nodes.map((node) => {
      if (typeof node === "string") return `text:${node}`;
      if (isValidElement(node)) {
        const element = node as ReactElement<{ children?: ReactNode; href?: string }>;
        return `${String(element.type)}:${String(element.props.children)}`;
      }
      return `other:${String(node)}`;
    });
  }

  it.each([
    ["no tags", "Just text", {}, ["text:Just text"]],
    ["one tag", "Hi <1>you</1>!", { 1: bold }, ["text:Hi ", "b:you", "text:!"]],
    ["tag at both ends", "<1>a</1> and <1>b</1>", { 1: bold }, ["b:a", "text: and ", "b:b"]],
    ["no renderer", "Hi <1>you</1>!", {}, ["text:Hi you!"]],
    ["renderer for another number", "<2>x</2> y", { 1: bold }, ["text:x y"]],
    ["unclosed tag", "Hi <1>you", { 1: bold }, ["text:Hi <1>you"]],
    ["mismatched close", "Hi <1>you</2>", { 1: bold }, ["text:Hi <1>you</2>"]],
    ["stray close", "a</1> b", { 1: bold }, ["text:a</1> b"]],
    ["empty content", "<1></1>x", { 1: bold }, ["b:", "text:x"]],
    ["multiline", "<1>a\nb</1>", { 1: bold }, ["b:a\nb"]],
  ] as [string, string, Record<number, (c: ReactNode) => ReactNode>, string[]][])(
    "%s",
    (_name, text, renderers, expected) => {
      expect(describeNodes(renderMarkup(text, renderers))).toEqual(expected);
    },
  );

  it("renders the legal line as text, link, text, link, text", () => {
    for (const locale of ["en", "ja"] as const) {
      const text = translatorFor(locale)("splash.legal");
      const nodes = renderMarkup(text, { 1: link("/terms/"), 2: link("/privacy/") });
      expect(nodes.map((node) => (typeof node === "string" ? "text" : "link"))).toEqual([
        "text",
        "link",
        "text",
        "link",
        "text",
      ]);
      const plain = renderMarkup(text);
      expect(plain).toHaveLength(1);
      expect(plain[0]).toBe(text.replace(/<\/?\d>/g, ""));
    }
  });

  it("gives rendered nodes distinct keys", () => {
    const nodes = renderMarkup("<1>a</1><2>b</2><1>c</1>", { 1: bold, 2: bold });
    const keys = nodes.map((node) => (isValidElement(node) ? node.key : null));
    expect(new Set(keys).size).toBe(3);
    const warn = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<p>{nodes}</p>);
    expect(warn).not.toHaveBeenCalled();
  });
});
