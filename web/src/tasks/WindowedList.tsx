// A list of rows that builds only those in and near the scrolled view. Each run
// of rows away from the view is one gap of their height, so the scroll bar keeps
// its length; where the engine can find text in hidden content ("until-found"),
// the gap also carries the rows' text once the page is idle, so find-in-page
// still reaches every row.
// The first and last rows and those around the focus stay built, so Tab walks
// the whole list.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactElement,
  type ReactNode,
} from "react";
import { flushSync } from "react-dom";
import { isBuilt, nextRange, NO_ROWS, type RowRange } from "./rowWindow";

/** Lists up to this long build every row: cheaper than the bookkeeping. */
export const WINDOW_FROM = 40;
/** Rows are built this far, in pixels, above and below the view. */
const MARGIN = 600;
/** Rows built on either side of the focused one. */
const FOCUS_REACH = 3;

const findsHiddenText =
  typeof document !== "undefined" && "onbeforematch" in document.documentElement;

export interface WindowedListProps<T> {
  className: string;
  items: readonly T[];
  keyOf(item: T): string;
  /** The full row: an `li` keyed by the item's key and carrying it as `data-row-key`. */
  row(item: T): ReactElement;
  /** An item's searchable text, carried while its row is not built. */
  text(item: T): string;
  /** A guess at a row's height before it was ever built. */
  estimate(item: T): number;
  /** Heights measured so far, by key; shared so a row keeps its height across lists. */
  heights: Map<string, number>;
  /** A key whose row stays built wherever it is (an open banner). */
  kept: string | null;
}

// React takes `hidden` for a yes-or-no attribute; the engine's searchable kind is
// set by hand as each gap arrives.
function hideUntilFound(gap: HTMLElement | null) {
  gap?.setAttribute("hidden", "until-found");
}

function scrollerOf(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const { overflowY } = getComputedStyle(p);
    if (overflowY === "auto" || overflowY === "scroll") return p;
  }
  return null;
}

export function WindowedList<T>(p: WindowedListProps<T>) {
  const { items, keyOf, estimate, heights } = p;
  const windowed = items.length > WINDOW_FROM;
  const listRef = useRef<HTMLUListElement>(null);
  const [range, setRange] = useState<RowRange>(NO_ROWS);
  const [focusKey, setFocusKey] = useState<string | null>(null);
  // The gaps' text serves a search, never the first frame: it comes when idle.
  const [searchable, setSearchable] = useState(false);
  const keys = useMemo(() => items.map(keyOf), [items, keyOf]);
  const guesses = useMemo(() => items.map(estimate), [items, estimate]);
  // What the listeners, which outlive a render, work from.
  const latest = useRef({ keys, guesses, heights, range, windowed });
  latest.current = { keys, guesses, heights, range, windowed };

  /** Measures the built rows, then moves the range to the view when it no longer covers it. */
  const refit = useCallback((sync: boolean) => {
    const ul = listRef.current;
    const now = latest.current;
    if (!ul || !now.windowed) return;
    // Gaps the engine opened for a find are closed again.
    if (findsHiddenText)
      for (const gap of ul.querySelectorAll(":scope > .task-gap:not([hidden])"))
        gap.setAttribute("hidden", "until-found");
    for (const li of ul.children) {
      const key = (li as HTMLElement).dataset.rowKey;
      if (key !== undefined) now.heights.set(key, li.getBoundingClientRect().height);
    }
    const sizes = now.keys.map((key, i) => now.heights.get(key) ?? now.guesses[i]);
    const scroller = scrollerOf(ul);
    const box = ul.getBoundingClientRect();
    const viewTop = scroller ? scroller.getBoundingClientRect().top : 0;
    const viewBottom = viewTop + (scroller ?? document.documentElement).clientHeight;
    const next = nextRange(now.range, sizes, viewTop - box.top, viewBottom - box.top, MARGIN);
    if (next === now.range) return;
    now.range = next;
    if (sync) flushSync(() => setRange(next));
    else setRange(next);
  }, []);

  // After every commit (rows built, grown or removed), once the whole commit is
  // in: a sibling list's gaps are hidden only as it attaches them, and measuring
  // before that would lay out all their text.
  useLayoutEffect(() => {
    queueMicrotask(() => refit(true));
  });

  // Scrolling, a resized view, and anything above the list folding or growing.
  useLayoutEffect(() => {
    if (!windowed) return;
    let live = true;
    let detach = () => {};
    queueMicrotask(() => {
      const ul = listRef.current;
      if (!live || !ul) return;
      const scroller = scrollerOf(ul);
      const target: HTMLElement | Window = scroller ?? window;
      const onScroll = () => refit(true);
      target.addEventListener("scroll", onScroll, { passive: true });
      const resized = new ResizeObserver(() => refit(true));
      if (scroller) resized.observe(scroller);
      resized.observe(scroller?.firstElementChild ?? document.body);
      detach = () => {
        target.removeEventListener("scroll", onScroll);
        resized.disconnect();
      };
    });
    return () => {
      live = false;
      detach();
    };
  }, [windowed, refit]);

  useEffect(() => {
    if (!windowed || !findsHiddenText || searchable) return;
    const idle = requestIdleCallback(() => setSearchable(true), { timeout: 1000 });
    return () => cancelIdleCallback(idle);
  }, [windowed, searchable]);

  if (!windowed) return <ul className={p.className}>{items.map(p.row)}</ul>;

  const focused = focusKey === null ? -1 : keys.indexOf(focusKey);
  const kept = p.kept === null ? -1 : keys.indexOf(p.kept);
  const out: ReactNode[] = [];
  let gapStart = -1;
  let gaps = 0;
  const closeGap = (end: number) => {
    if (gapStart < 0) return;
    let height = 0;
    const texts: ReactNode[] = [];
    for (let i = gapStart; i < end; i++) {
      const h = heights.get(keys[i]) ?? guesses[i];
      height += h;
      if (searchable)
        texts.push(
          <div key={keys[i]} className="task-stand-in" style={{ height: h }}>
            {p.text(items[i])}
          </div>,
        );
    }
    out.push(
      <li
        // Gaps go by their place among the gaps, not by their first row: as the
        // view moves, a gap keeps its element and only its edges change.
        key={`gap-${gaps++}`}
        className="task-gap"
        style={{ height }}
        ref={findsHiddenText ? hideUntilFound : undefined}
      >
        {texts}
      </li>,
    );
    gapStart = -1;
  };
  for (let i = 0; i < items.length; i++) {
    if (isBuilt(i, items.length, range, focused, FOCUS_REACH, kept)) {
      closeGap(i);
      out.push(p.row(items[i]));
    } else if (gapStart < 0) {
      gapStart = i;
    }
  }
  closeGap(items.length);

  return (
    <ul
      ref={listRef}
      className={p.className}
      onFocus={(e) => {
        const key = (e.target as Element).closest<HTMLElement>("[data-row-key]")?.dataset.rowKey;
        if (key !== undefined) setFocusKey(key);
      }}
      onBlur={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setFocusKey(null);
      }}
    >
      {out}
    </ul>
  );
}
