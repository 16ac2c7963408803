/** Apple keyboards have a Command key; everywhere else its shortcuts use Control. */
export function commandKeyCaption(platform: string): string {
  return /^(Mac|iPhone|iPad|iPod)/.test(platform) ? "⌘" : "Ctrl";
}

/** The platform of this page, or "" where there is no navigator (tests, workers). */
export function pagePlatform(): string {
  return typeof navigator === "undefined" ? "" : navigator.platform;
}

/**
 * Rewrites the Command-key glyph in a text for the platform: "⌘K" reads "Ctrl+K"
 * outside Apple's, and a lone glyph (a key cap of its own) reads "Ctrl".
 */
export function withCommandKey(text: string, platform: string): string {
  const caption = commandKeyCaption(platform);
  if (caption === "⌘") return text;
  return text.replace(/⌘(?=[^\s<])/gu, `${caption}+`).replaceAll("⌘", caption);
}
