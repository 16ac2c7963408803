import type { CalendarEvent } from "../model";
import type { PaletteCommand, PaletteSection } from "./commands";

/** A command with its title already in the interface language. */
export interface TitledCommand {
  command: PaletteCommand;
  title: string;
}

export type PaletteOption =
  | { kind: "capture" }
  | { kind: "command"; command: PaletteCommand; title: string; unseenNew: boolean }
  | { kind: "event"; event: CalendarEvent };

export interface OptionGroup {
  /** "New", one of the command sections or the found events; the capture row has none. */
  heading: "New" | PaletteSection | "Events" | null;
  options: PaletteOption[];
}

const normalized = (query: string) => query.trim().toLowerCase();

/** Commands whose title, a blank and keywords contain the trimmed, lower-cased query. */
export function matchingCommands(commands: readonly TitledCommand[], query: string) {
  const q = normalized(query);
  if (q === "") return [...commands];
  return commands.filter((c) => `${c.title} ${c.command.keywords}`.toLowerCase().includes(q));
}

/** Whether the query reads more like a command than an event to capture. */
export function looksLikeCommand(matching: readonly TitledCommand[], query: string): boolean {
  const q = normalized(query);
  if (q === "") return false;
  if (matching.some((c) => c.title.toLowerCase().startsWith(q))) return true;
  if ([...q].length > 12 || /[\s\d]/.test(q)) return false;
  return matching.some((c) =>
    `${c.title} ${c.command.keywords}`
      .toLowerCase()
      .split(/\s+/)
      .some((word) => word.startsWith(q)),
  );
}

export type CapturePlace = "first" | "last" | "alone" | "none";

export function capturePlace(
  quickAddAvailable: boolean,
  hasImage: boolean,
  query: string,
  looksCommand: boolean,
): CapturePlace {
  if (!quickAddAvailable) return "none";
  if (hasImage) return "alone";
  if (query.trim() === "") return "none";
  return looksCommand ? "last" : "first";
}

const SECTIONS: readonly PaletteSection[] = ["Actions", "View", "Settings"];

/**
 * The palette's rows: the capture row where it belongs, then unseen new
 * commands under "New", then the sections with what remains.
 */
export function paletteGroups(
  commands: readonly TitledCommand[],
  query: string,
  seen: ReadonlySet<string>,
  quickAddAvailable: boolean,
  hasImage: boolean,
): OptionGroup[] {
  const matching = matchingCommands(commands, query);
  const place = capturePlace(quickAddAvailable, hasImage, query, looksLikeCommand(matching, query));
  const capture: OptionGroup = { heading: null, options: [{ kind: "capture" }] };
  if (place === "alone") return [capture];
  const isUnseenNew = (c: TitledCommand) => c.command.isNew === true && !seen.has(c.command.id);
  const row = (c: TitledCommand): PaletteOption => ({
    kind: "command",
    command: c.command,
    title: c.title,
    unseenNew: isUnseenNew(c),
  });
  const groups: OptionGroup[] = [];
  if (place === "first") groups.push(capture);
  const fresh = matching.filter(isUnseenNew);
  if (fresh.length > 0) groups.push({ heading: "New", options: fresh.map(row) });
  for (const section of SECTIONS) {
    const rest = matching.filter((c) => c.command.section === section && !isUnseenNew(c));
    if (rest.length > 0) groups.push({ heading: section, options: rest.map(row) });
  }
  if (place === "last") groups.push(capture);
  return groups;
}

export function flatOptions(groups: readonly OptionGroup[]): PaletteOption[] {
  return groups.flatMap((g) => g.options);
}

/** The active row after an arrow key, wrapping at both ends. */
export function stepActive(active: number, count: number, dir: 1 | -1): number {
  if (count === 0) return 0;
  return (((active + dir) % count) + count) % count;
}

/**
 * The rows with the found events after everything else: the capture row and
 * the commands keep the places they have without a search. Searching alone
 * (the search mode) shows only the events.
 */
export function withEvents(
  groups: readonly OptionGroup[],
  events: readonly CalendarEvent[],
  searchOnly: boolean,
): OptionGroup[] {
  const found: OptionGroup[] =
    events.length > 0
      ? [{ heading: "Events", options: events.map((event) => ({ kind: "event", event })) }]
      : [];
  return searchOnly ? found : [...groups, ...found];
}
