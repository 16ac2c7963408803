const IME_GRACE_MS = 50;
let compositionEndedAt = -Infinity;

interface KeyLike {
  isComposing?: boolean;
  keyCode?: number;
  nativeEvent?: { isComposing?: boolean; keyCode?: number };
}

/** True for a key event that belongs to an input-method composition. */
export function isComposing(e: KeyLike): boolean {
  const n = e.nativeEvent ?? e;
  return Boolean(n.isComposing || e.isComposing) || (n.keyCode ?? e.keyCode) === 229;
}

/** Called on compositionend by fields that act on Enter. */
export function markCompositionEnd(now: number = performance.now()): void {
  compositionEndedAt = now;
}

/**
 * Whether to ignore this key: composing, or the Enter that some engines send
 * right after the composition ended (it confirms a conversion, not the field).
 */
export function isImeKey(e: KeyLike, now: number = performance.now()): boolean {
  return isComposing(e) || now - compositionEndedAt < IME_GRACE_MS;
}
