import { expect, test } from "vitest";
import { commandKeyCaption, withCommandKey } from "./platform";

test.each([
  ["MacIntel", "Settings (⌘,)", "Settings (⌘,)"],
  ["Linux x86_64", "Settings (⌘,)", "Settings (Ctrl+,)"],
  [
    "Linux x86_64",
    "Tip: next time press ⌘K and just type",
    "Tip: next time press Ctrl+K and just type",
  ],
  [
    "Linux x86_64",
    "Press <1>?</1> or <2>⌘</2><3>/</3> anywhere",
    "Press <1>?</1> or <2>Ctrl</2><3>/</3> anywhere",
  ],
  ["Win32", "設定（⌘,）", "設定（Ctrl+,）"],
  ["", "no key here", "no key here"],
])("%s: %j -> %j", (platform, text, shown) => {
  expect(withCommandKey(text, platform)).toBe(shown);
});

test("Apple platforms keep the Command glyph", () => {
  expect(commandKeyCaption("iPad")).toBe("⌘");
  expect(commandKeyCaption("Linux armv8l")).toBe("Ctrl");
});
