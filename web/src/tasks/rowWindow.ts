// Which rows of a long list are built: those in and near the scrolled view.
// Pure arithmetic over row heights; the list component measures and renders.

export interface RowRange {
  /** First row built. */
  start: number;
  /** One past the last row built. */
  end: number;
}

export const NO_ROWS: RowRange = { start: 0, end: 0 };

/**
 * The rows overlapping the band from `top` to `bottom`, in pixels from the list's
 * top edge; the band may reach beyond either end of the list.
 */
export function rowsIn(heights: readonly number[], top: number, bottom: number): RowRange {
  if (bottom <= 0 || bottom <= top) return NO_ROWS;
  let y = 0;
  let start = heights.length;
  for (let i = 0; i < heights.length; i++) {
    const next = y + heights[i];
    if (next > top) {
      start = i;
      break;
    }
    y = next;
  }
  let end = start;
  while (end < heights.length && y < bottom) {
    y += heights[end];
    end++;
  }
  return start < end ? { start, end } : NO_ROWS;
}

/** True when `outer` holds every row of `inner`. */
export function covers(outer: RowRange, inner: RowRange): boolean {
  return inner.start >= inner.end || (outer.start <= inner.start && outer.end >= inner.end);
}

/**
 * The range to build for a view band: when the built range still covers the band
 * widened by half the margin it stays, so small scrolls build nothing; otherwise
 * the band widened by the whole margin. An unchanged range is returned as the
 * same object, so callers can tell there is nothing to do.
 */
export function nextRange(
  built: RowRange,
  heights: readonly number[],
  viewTop: number,
  viewBottom: number,
  margin: number,
): RowRange {
  const near = rowsIn(heights, viewTop - margin / 2, viewBottom + margin / 2);
  if (covers(built, near) && (near.start < near.end || built.start >= built.end)) return built;
  const next = rowsIn(heights, viewTop - margin, viewBottom + margin);
  return next.start === built.start && next.end === built.end ? built : next;
}

/**
 * Whether row `i` of `count` is built: inside the range, the first or last row
 * (so Tab can always step into the list from either side), within `reach` rows
 * of the focused one (so Tab can step on), or kept on purpose.
 */
export function isBuilt(
  i: number,
  count: number,
  range: RowRange,
  focused: number,
  reach: number,
  kept: number,
): boolean {
  return (
    (i >= range.start && i < range.end) ||
    i === 0 ||
    i === count - 1 ||
    (focused >= 0 && Math.abs(i - focused) <= reach) ||
    i === kept
  );
}
