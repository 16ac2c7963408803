// Mounts the real command palette alone, open, with every command, for an outside
// harness to time its filtering as the user types. See README.md beside this file.
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import { Palette, paletteCommands, settingsTabs } from "../../src/calendar/palette";
import { flatOptions, paletteGroups } from "../../src/calendar/palette/options";
import { translatorFor } from "../../src/lang";

type Lang = "en" | "ja";

let root: Root | null = null;
let lang: Lang = "en";

const commands = paletteCommands({
  hasWritableCalendar: true,
  overrideActive: false,
  settingsTabs: settingsTabs(true),
});

const noop = () => undefined;

/** The input's value set as typing sets it, so React sees a real input event. */
function typeValue(input: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  setter?.call(input, value);
  input.dispatchEvent(new InputEvent("input", { bubbles: true, data: value.slice(-1) }));
}

const titled = () => {
  const t = translatorFor(lang);
  return commands.map((command) => ({ command, title: t(command.titleKey) as string }));
};

const bench = {
  commandCount: commands.length,
  mount(container: HTMLElement, language: Lang = "en") {
    root?.unmount();
    lang = language;
    root = createRoot(container);
    const t = translatorFor(language);
    flushSync(() =>
      root?.render(
        <Palette
          open
          t={t}
          locale={language}
          displayZone="UTC"
          commands={commands}
          seen={new Set()}
          quickAddAvailable
          onClose={noop}
          onRun={noop}
          onCaptured={noop}
          onCapturingChange={noop}
          showToast={noop}
        />,
      ),
    );
  },
  /**
   * Types `text` one character at a time, then deletes it again one character at
   * a time; for every keystroke the time from the input event until React has
   * committed the new rows and the browser has laid them out, and the row count.
   */
  async type(text: string): Promise<{ ms: number; rows: number; query: string }[]> {
    const input = document.querySelector<HTMLInputElement>(".palette-input");
    const list = document.querySelector<HTMLElement>(".palette-options");
    if (!input || !list) throw new Error("the palette is not mounted");
    const chars = [...text];
    const steps = [
      ...chars.map((_, i) => chars.slice(0, i + 1).join("")),
      ...chars.map((_, i) => chars.slice(0, chars.length - i - 1).join("")),
    ];
    const out: { ms: number; rows: number; query: string }[] = [];
    for (const query of steps) {
      const t0 = performance.now();
      typeValue(input, query);
      // React commits input updates at the latest in a microtask after the event.
      await Promise.resolve();
      void list.getBoundingClientRect().height;
      out.push({
        ms: performance.now() - t0,
        rows: list.querySelectorAll("[role=option]").length,
        query,
      });
    }
    return out;
  },
  /** The rows the filter alone yields for a query (to check what was drawn). */
  expectedRows(query: string): number {
    return flatOptions(paletteGroups(titled(), query, new Set(), true, false)).length;
  },
  /** Mean microseconds of the filter alone (matching, sections, capture row) per query. */
  filterOnly(queries: string[], rounds: number): number {
    const list = titled();
    const seen = new Set<string>();
    let rows = 0;
    const t0 = performance.now();
    for (let r = 0; r < rounds; r += 1) {
      for (const q of queries)
        rows += flatOptions(paletteGroups(list, q, seen, true, false)).length;
    }
    const us = ((performance.now() - t0) * 1000) / (rounds * queries.length);
    return rows < 0 ? -1 : us;
  },
};

declare global {
  interface Window {
    paletteBench: typeof bench;
  }
}
window.paletteBench = bench;
