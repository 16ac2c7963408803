// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const calls: string[] = [];

vi.mock("./foundation/transport", () => ({
  installApiFetch: () => calls.push("installApiFetch"),
}));
vi.mock("./foundation/session/session", () => ({
  prefetchProfile: () => calls.push("prefetchProfile"),
}));
vi.mock("./foundation/analytics", () => ({
  initAnalytics: () => {
    calls.push("initAnalytics");
    return Promise.resolve();
  },
  track: (event: string) => calls.push(`track:${event}`),
}));
vi.mock("./App", async () => {
  const { useLocale, useTranslator } = await import("./lang");
  return {
    App: function FakeApp() {
      calls.push("render");
      return (
        <p id="probe">
          {useLocale()}:{useTranslator()("weekday.short", 0)}
        </p>
      );
    },
  };
});

beforeEach(() => {
  calls.length = 0;
  vi.resetModules();
  document.body.innerHTML = "";
  localStorage.clear();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("start-up", () => {
  it("installs the request wrapper first, starts analytics, then renders in the locale", async () => {
    (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
    document.body.innerHTML = '<div id="root"></div>';
    localStorage.setItem("lang", "ja");
    await act(async () => {
      await import("./main");
    });
    // The early profile request must go through the wrapper to carry the token.
    expect(calls.slice(0, 3)).toEqual(["installApiFetch", "prefetchProfile", "initAnalytics"]);
    expect(calls).toContain("render");
    expect(calls).toContain("track:app_opened");
    expect(document.getElementById("probe")?.textContent).toBe("ja:月");
  });

  it('stops with "missing #root" and renders nothing without the root element', async () => {
    await expect(import("./main")).rejects.toThrow("missing #root");
    expect(calls).not.toContain("render");
    expect(calls[0]).toBe("installApiFetch");
  });
});
