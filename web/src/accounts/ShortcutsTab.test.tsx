// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, expect, test } from "vitest";
import { SHELL_GLOBAL } from "../foundation/bridge/shell";
import { translatorFor } from "../lang";
import { ShortcutsTab } from "./ShortcutsTab";

const globals = globalThis as Record<string, unknown>;

afterEach(() => {
  cleanup();
  delete globals[SHELL_GLOBAL];
});

/** Renders the tab; resolves once the host's answer, if any, has been taken in. */
async function renderTab(state?: string, locale: "en" | "ja" = "en") {
  const answer = Promise.resolve(state);
  if (state !== undefined) globals[SHELL_GLOBAL] = { globalShortcut: { state: () => answer } };
  render(<ShortcutsTab features={new Set()} t={translatorFor(locale)} />);
  await act(async () => {
    await answer;
  });
}

test.each(["en", "ja"] as const)(
  "says how to bind the palette's link when the desktop did not grant the shortcut (%s)",
  async (locale) => {
    await renderTab("unavailable", locale);
    const note = screen.getByRole("note");
    expect(note.querySelector("code")?.textContent).toBe("xdg-open ferrowin://palette");
    expect(note.querySelector("kbd")?.textContent).toBe("Super+Shift+K");
  },
);

test.each([["granted"], ["pending"], [undefined]])(
  "says nothing of it when the shortcut is %s or there is no desktop host",
  async (state) => {
    await renderTab(state);
    expect(screen.getAllByText("Keyboard shortcuts").length).toBeGreaterThan(0);
    expect(screen.queryByRole("note")).toBeNull();
  },
);
