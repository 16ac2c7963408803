import { expect, test } from "vitest";
import { isComposing, isImeKey, markCompositionEnd } from "./ime";

test("composition flag and key code 229 count as composing", () => {
  expect(isComposing({ isComposing: true })).toBe(true);
  expect(isComposing({ keyCode: 229 })).toBe(true);
  expect(isComposing({ nativeEvent: { isComposing: true } })).toBe(true);
  expect(isComposing({ keyCode: 13 })).toBe(false);
});

test("the Enter right after a composition ended is still an input-method key", () => {
  markCompositionEnd(1_000);
  expect(isImeKey({ keyCode: 13 }, 1_049)).toBe(true);
  expect(isImeKey({ keyCode: 13 }, 1_050)).toBe(false);
});
