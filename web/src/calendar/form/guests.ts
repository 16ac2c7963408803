// The guest field keeps its entries as one comma-separated string.

export function guestEntries(text: string): string[] {
  return text
    .split(",")
    .map((entry) => entry.trim())
    .filter(Boolean);
}

/** Adds the trimmed entries that hold an "@" and are not present yet (ignoring case). */
export function addGuests(current: string, additions: readonly string[]): string {
  const entries = guestEntries(current);
  const seen = new Set(entries.map((e) => e.toLowerCase()));
  for (const raw of additions) {
    const entry = raw.trim();
    if (!entry.includes("@") || seen.has(entry.toLowerCase())) continue;
    seen.add(entry.toLowerCase());
    entries.push(entry);
  }
  return entries.join(", ");
}

export function removeGuest(current: string, entry: string): string {
  return guestEntries(current)
    .filter((e) => e !== entry)
    .join(", ");
}

/** Typed text with commas: every part before the last comma is added, the rest stays in the input. */
export function splitTyped(text: string): { add: string[]; rest: string } {
  const cut = text.lastIndexOf(",");
  if (cut < 0) return { add: [], rest: text };
  return { add: text.slice(0, cut).split(","), rest: text.slice(cut + 1).replace(/^\s+/, "") };
}
