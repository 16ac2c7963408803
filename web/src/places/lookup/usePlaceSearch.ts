import { useCallback, useEffect, useRef, useState } from "react";
import { SEARCH_DELAY_MS, shouldSearch } from "./searchRule";
import type { PlaceSuggestion } from "./types";

/**
 * Search as you type for one input: each change cancels the pending timer;
 * text worth searching starts a new one that sends the untrimmed text. An
 * answer already on its way is still shown, replacing the list whole.
 */
export function usePlaceSearch(
  search: ((text: string) => Promise<PlaceSuggestion[]>) | undefined,
  skipLinks = false,
) {
  const [suggestions, setSuggestions] = useState<PlaceSuggestion[]>([]);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const cancel = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);
  useEffect(() => cancel, [cancel]);

  const onText = useCallback(
    (text: string) => {
      cancel();
      if (!search || !shouldSearch(text, skipLinks)) {
        setSuggestions([]);
        return;
      }
      timer.current = setTimeout(() => {
        timer.current = null;
        search(text).then(setSuggestions, () => setSuggestions([]));
      }, SEARCH_DELAY_MS);
    },
    [search, skipLinks, cancel],
  );
  const clear = useCallback(() => {
    cancel();
    setSuggestions([]);
  }, [cancel]);
  return { suggestions, onText, clear };
}
