// @vitest-environment jsdom
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyTheme, storedTheme, type Theme } from "./index";
import { SHELL_GLOBAL } from "../foundation/bridge";

// Vitest hands style sheets to tests empty, so read the file itself.
const css = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "tokens.css"), "utf8");

// light value, dark value (null: the light value holds in both)
const COLOUR_TOKENS: [string, string, string | null][] = [
  ["--bg", "#ffffff", "#212121"],
  ["--bg-sidebar", "#fbfbfa", "#282828"],
  ["--surface", "#ffffff", "#212121"],
  ["--text", "#37352f", "#d4d4d2"],
  ["--text-secondary", "#62615c", "#9b9b98"],
  ["--text-faint", "#6f6e69", "#9a9a97"],
  ["--hairline", "rgba(55, 53, 47, .09)", "rgba(255, 255, 255, .08)"],
  ["--hairline-strong", "rgba(55, 53, 47, .16)", "rgba(255, 255, 255, .14)"],
  ["--hover", "rgba(55, 53, 47, .06)", "rgba(255, 255, 255, .055)"],
  ["--accent", "#1a73c8", "#3f97e8"],
  ["--on-accent", "#ffffff", "#0f1720"],
  ["--focus-ring", "#1a73c8", "#7cb8f2"],
  ["--today", "#cf3a3a", "#eb5757"],
  ["--today-fill", "#cf3a3a", null],
  ["--danger", "#d4351c", "#f87171"],
  ["--warn", "#d9822b", "#e0932f"],
  ["--prio-high", "#e5732f", "#f08a4b"],
  ["--prio-medium", "#d9a441", "#e0b354"],
  ["--prio-low", "#7b8794", "#8b96a3"],
  ["--done", "#3b7555", "#55a077"],
  ["--event-text-mix", "#1d1c1a", "#f4f4f2"],
  ["--event-bg-mix", "#ffffff", "#212121"],
  [
    "--shadow",
    "0 1px 2px rgba(15, 15, 15, .04), 0 4px 16px rgba(15, 15, 15, .08)",
    "0 1px 2px rgba(0, 0, 0, .3), 0 4px 16px rgba(0, 0, 0, .4)",
  ],
  ["--tint-night", "rgba(96, 118, 168, .1)", "rgba(96, 124, 180, .14)"],
  ["--tint-morning", "rgba(232, 168, 96, .08)", "rgba(232, 176, 104, .1)"],
  ["--tint-evening", "rgba(216, 132, 96, .08)", "rgba(224, 140, 100, .1)"],
  ["--past-wash", "rgba(55, 53, 47, .035)", "rgba(0, 0, 0, .16)"],
];

const FIXED_TOKENS: [string, string][] = [
  ["--bar-h", "49px"],
  ["--fs-title", "1.05rem"],
  ["--fs-body", "0.8125rem"],
  ["--fs-label", "0.75rem"],
  ["--fs-micro", "0.6875rem"],
];

/** Same value whatever the spelling: "0.09" and ".09", spacing, case. */
function normalise(value: string): string {
  return value
    .replace(/\s+/g, " ")
    .replace(/(^|[^\d])0\./g, "$1.")
    .trim()
    .toLowerCase();
}

/** Declarations of every rule whose selector is exactly `selector`, inside `scope`. */
function declarations(scope: string, selector: string): Map<string, string> {
  const found = new Map<string, string>();
  const escaped = selector.replace(/[[\]()"=:]/g, "\\$&");
  const rule = new RegExp(`(?:^|(?<=\\}))\\s*${escaped}\\s*\\{([^}]*)\\}`, "g");
  for (const match of scope.replace(/\/\*[\s\S]*?\*\//g, "").matchAll(rule)) {
    for (const declaration of match[1].split(";")) {
      const colon = declaration.indexOf(":");
      if (colon < 0) continue;
      found.set(declaration.slice(0, colon).trim(), normalise(declaration.slice(colon + 1)));
    }
  }
  return found;
}

/** The WCAG contrast ratio of two "#rrggbb" colours. */
function contrast(a: string, b: string): number {
  const luminance = (hex: string) => {
    const [r, g, bl] = [1, 3, 5].map((i) => {
      const c = parseInt(hex.slice(i, i + 2), 16) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

const mediaStart = css.indexOf("@media (prefers-color-scheme: dark)");
const outside = css.slice(0, mediaStart);
const insideMedia = css.slice(mediaStart, css.indexOf("\n}\n", mediaStart) + 3);

describe("token style sheet", () => {
  const light = declarations(outside, ":root");
  const pinnedDark = declarations(outside, ':root[data-theme="dark"]');
  const systemDark = declarations(
    insideMedia.replace(/^[^{]*\{/, ""),
    ':root:not([data-theme="light"])',
  );

  it.each(COLOUR_TOKENS)("%s", (token, lightValue, darkValue) => {
    expect(light.get(token)).toBe(normalise(lightValue));
    const expectedDark = darkValue === null ? undefined : normalise(darkValue);
    expect(pinnedDark.get(token)).toBe(expectedDark);
    expect(systemDark.get(token)).toBe(expectedDark);
  });

  // Text on its backgrounds, 4.5:1 at least (WCAG 2.2 AA for normal text), in both themes.
  const CONTRAST_PAIRS: [string, string][] = [
    ["--text", "--bg"],
    ["--text-secondary", "--bg"],
    ["--text-secondary", "--bg-sidebar"],
    ["--text-faint", "--bg-sidebar"],
    ["--accent", "--bg"],
    ["--on-accent", "--accent"],
    ["--today", "--bg"],
    ["--done", "--bg"],
  ];
  it.each(CONTRAST_PAIRS)("%s on %s reads at 4.5:1 or more", (fg, bg) => {
    for (const dark of [false, true]) {
      const value = (token: string) =>
        (dark ? pinnedDark.get(token) : undefined) ?? light.get(token) ?? "";
      expect(contrast(value(fg), value(bg)), dark ? "dark" : "light").toBeGreaterThanOrEqual(4.5);
    }
  });
  it("puts white text on the today fill at 4.5:1 or more", () => {
    expect(contrast("#ffffff", light.get("--today-fill") ?? "")).toBeGreaterThanOrEqual(4.5);
  });

  it("sets the same dark values for the pinned and the system preference", () => {
    const strip = (map: Map<string, string>) => {
      const copy = new Map(map);
      copy.delete("color-scheme");
      return Object.fromEntries(copy);
    };
    expect(strip(systemDark)).toEqual(strip(pinnedDark));
  });

  it.each(FIXED_TOKENS)("%s is theme-independent", (token, value) => {
    expect(light.get(token)).toBe(normalise(value));
    expect(pinnedDark.has(token)).toBe(false);
  });

  it("ends the font stack with the Japanese system fonts and a sans-serif fall-back", () => {
    expect(light.get("--font")).toMatch(/"hiragino sans", "yu gothic ui", meiryo, sans-serif$/);
  });

  it("declares the colour scheme per pinned theme", () => {
    expect(light.get("color-scheme")).toBe("light dark");
    expect(declarations(outside, ':root[data-theme="light"]').get("color-scheme")).toBe("light");
    expect(pinnedDark.get("color-scheme")).toBe("dark");
  });

  it("styles the body", () => {
    const body = declarations(css, "body");
    expect(body.get("margin")).toBe("0");
    expect(body.get("font-size")).toBe("14px");
    expect(body.get("color")).toBe("var(--text)");
    expect(body.get("background")).toBe("var(--bg)");
    expect(body.get("-webkit-font-smoothing")).toBe("antialiased");
  });
});

describe("storedTheme", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    [null, "system"],
    ["light", "light"],
    ["dark", "dark"],
    ["system", "system"],
    ["Dark", "system"],
    ["sepia", "system"],
  ])("%j -> %s", (stored, expected) => {
    if (stored !== null) localStorage.setItem("theme", stored);
    expect(storedTheme()).toBe(expected);
  });
});

describe("applyTheme", () => {
  const setTheme = vi.fn(() => Promise.resolve());

  beforeEach(() => {
    localStorage.clear();
    setTheme.mockClear();
    document.documentElement.removeAttribute("data-theme");
  });

  afterEach(() => {
    delete (globalThis as Record<string, unknown>)[SHELL_GLOBAL];
  });

  it.each([
    ["light", "light", "light"],
    ["dark", "dark", "dark"],
    ["system", null, null],
  ] as [Theme, string | null, string | null][])(
    "%s sets data-theme %j and asks the window for %j",
    (theme, attribute, windowTheme) => {
      (globalThis as Record<string, unknown>)[SHELL_GLOBAL] = {
        window: { getCurrentWindow: () => ({ setTheme, isFullscreen: vi.fn() }) },
      };
      document.documentElement.setAttribute("data-theme", "light");
      applyTheme(theme);
      expect(document.documentElement.getAttribute("data-theme")).toBe(attribute);
      expect(localStorage.getItem("theme")).toBe(theme);
      expect(setTheme).toHaveBeenCalledWith(windowTheme);
    },
  );

  it("works outside the shell and when the window refuses", () => {
    applyTheme("dark");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    (globalThis as Record<string, unknown>)[SHELL_GLOBAL] = {
      window: {
        getCurrentWindow: () => {
          throw new Error("no window");
        },
      },
    };
    expect(() => applyTheme("light")).not.toThrow();
    expect(storedTheme()).toBe("light");
  });
});
