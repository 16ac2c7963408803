import type { PlaceSuggestion } from "./types";

/** The suggestion list under a place input; one button per suggestion. */
export function SuggestionList({
  suggestions,
  onPick,
  keys,
}: {
  suggestions: readonly PlaceSuggestion[];
  onPick(s: PlaceSuggestion): void;
  /** The input's list keys: which option is active and the ids that tie them. */
  keys: { active: number; listId: string; optionId(i: number): string };
}) {
  if (suggestions.length === 0) return null;
  return (
    <div className="combo-results" role="listbox" id={keys.listId}>
      {suggestions.map((s, i) => (
        <button
          type="button"
          key={s.placeId}
          id={keys.optionId(i)}
          className={`combo-result${i === keys.active ? " active" : ""}`}
          role="option"
          aria-selected={i === keys.active}
          // The input keeps the focus; the arrows choose among these.
          tabIndex={-1}
          // Keep focus in the input so the pick is not lost to a blur.
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => onPick(s)}
        >
          <span className="combo-main">{s.mainText}</span>
          {s.secondaryText && <span className="combo-secondary">{s.secondaryText}</span>}
        </button>
      ))}
    </div>
  );
}
