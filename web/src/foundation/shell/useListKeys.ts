import { useId, useState, type KeyboardEvent } from "react";
import { isImeKey } from "./ime";

/**
 * The keys of a text field that offers a list under it: Up and
 * Down move the active option with wrap-around, Enter picks it, Escape closes
 * the list before anything around the field hears the key. The focus stays in
 * the field; the active option is announced through aria-activedescendant.
 */
export function useListKeys<T>(
  items: readonly T[],
  keyOf: (item: T) => string,
  onPick: (item: T) => void,
  onClose?: () => void,
) {
  const listId = useId();
  const [active, setActive] = useState(-1);
  // A list with other entries starts with no option active; the same entries
  // drawn again (a new array each render) keep the one chosen.
  const signature = items.map(keyOf).join("\n");
  const [seen, setSeen] = useState(signature);
  if (seen !== signature) {
    setSeen(signature);
    setActive(-1);
  }
  const current = items.length > 0 ? Math.min(active, items.length - 1) : -1;
  const optionId = (i: number) => `${listId}-option-${i}`;

  /** Handles the key when it belongs to the list; returns whether it did. */
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>): boolean => {
    if (items.length === 0 || isImeKey(e)) return false;
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      const step = e.key === "ArrowDown" ? 1 : -1;
      setActive(
        current < 0 && step < 0 ? items.length - 1 : (current + step + items.length) % items.length,
      );
      return true;
    }
    if (e.key === "Enter" && current >= 0) {
      e.preventDefault();
      onPick(items[current]);
      return true;
    }
    if (e.key === "Escape" && onClose) {
      e.preventDefault();
      e.stopPropagation();
      onClose();
      return true;
    }
    return false;
  };

  return {
    active: current,
    listId,
    optionId,
    onKeyDown,
    // The field stays a text box (it takes free text as well); the list it
    // controls and its active option are tied to it by id.
    inputProps: {
      "aria-controls": items.length > 0 ? listId : undefined,
      "aria-activedescendant": current >= 0 ? optionId(current) : undefined,
    },
  };
}
