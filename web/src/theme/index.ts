// Appearance: light, dark, or following the system. The page expresses it as
// the root's data-theme attribute, which the token style sheet keys on.
import "./tokens.css";
import "./access.css";
import { readPreference, writePreference } from "../foundation/preferences";
import { setWindowTheme } from "../foundation/bridge";

export const THEMES = ["system", "light", "dark"] as const;
export type Theme = (typeof THEMES)[number];

/** The stored appearance: "light" or "dark" when pinned, otherwise "system". */
export function storedTheme(): Theme {
  const stored = readPreference("theme");
  return stored === "light" || stored === "dark" ? stored : "system";
}

/** Shows the theme on the page, stores it, and matches the window's chrome to it. */
export function applyTheme(theme: Theme): void {
  const root = document.documentElement;
  if (theme === "system") root.removeAttribute("data-theme");
  else root.setAttribute("data-theme", theme);
  writePreference("theme", theme);
  void setWindowTheme(theme);
}
