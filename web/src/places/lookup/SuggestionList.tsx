import type { PlaceSuggestion } from "./types";

/** The suggestion list under a place input; one button per suggestion. */
export function SuggestionList({
  suggestions,
  onPick,
}: {
  suggestions: readonly PlaceSuggestion[];
  onPick(s: PlaceSuggestion): void;
}) {
  if (suggestions.length === 0) return null;
  return (
    <div className="combo-results" role="listbox">
      {suggestions.map((s) => (
        <button
          type="button"
          key={s.placeId}
          className="combo-result"
          role="option"
          aria-selected={false}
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
