/**
 * Where a dragged row lands: over row `over`, plus one in its lower half.
 * Null when the drop would leave the order as it is.
 */
export function dropIndex(from: number, over: number, lowerHalf: boolean): number | null {
  const index = over + (lowerHalf ? 1 : 0);
  return index === from || index === from + 1 ? null : index;
}

/** The marker a drop index shows: before a row, or after the last one. */
export function dropMarker(
  index: number | null,
  count: number,
): { row: number; where: "drop-before" | "drop-after" } | null {
  if (index === null) return null;
  if (index >= count) return { row: count - 1, where: "drop-after" };
  return { row: index, where: "drop-before" };
}

/** The list with the row at `from` moved to the drop index. */
export function moveRow<T>(list: readonly T[], from: number, index: number): T[] {
  const next = [...list];
  const [row] = next.splice(from, 1);
  next.splice(index > from ? index - 1 : index, 0, row);
  return next;
}
