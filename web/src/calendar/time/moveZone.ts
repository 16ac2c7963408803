import type { Zone } from "./values";

/**
 * Moves the item of zone `from` to the place the item of zone `to` holds. When
 * nothing would change the very same list is returned, so callers can compare
 * by identity.
 */
export function moveZone<T extends { zone: Zone }>(list: T[], from: Zone, to: Zone): T[] {
  const fromIndex = list.findIndex((item) => item.zone === from);
  const toIndex = list.findIndex((item) => item.zone === to);
  if (fromIndex < 0 || toIndex < 0 || from === to) return list;
  const next = list.slice();
  const [item] = next.splice(fromIndex, 1);
  next.splice(toIndex, 0, item);
  return next;
}
