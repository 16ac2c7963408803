import { useEffect, useRef } from "react";
import type { Translate } from "../../foundation/shell/translate";
import type { SeriesScope } from "./machine";

const SCOPES: readonly [SeriesScope, "series.this" | "series.following" | "series.all"][] = [
  ["this", "series.this"],
  ["following", "series.following"],
  ["all", "series.all"],
];

/**
 * How much of a repeating series a change applies to. The first choice has
 * the focus; Escape or a press outside cancels the whole gesture.
 */
export function ScopePrompt(p: {
  x: number;
  y: number;
  t: Translate;
  onChoose(scope: SeriesScope): void;
  onCancel(): void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const { onCancel } = p;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.isComposing) return;
      e.stopPropagation();
      onCancel();
    };
    const onDown = (e: PointerEvent) => {
      if (!ref.current?.contains(e.target as Node)) onCancel();
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("pointerdown", onDown, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("pointerdown", onDown, true);
    };
  }, [onCancel]);
  const left = Math.max(8, Math.min(p.x, window.innerWidth - 280));
  const top = Math.max(8, Math.min(p.y, window.innerHeight - 180));
  return (
    <div
      ref={ref}
      className="move-confirm scope-prompt"
      role="dialog"
      aria-label={p.t("series.question")}
      style={{ left, top }}
    >
      <p className="move-confirm-text">{p.t("series.question")}</p>
      <div className="scope-prompt-choices">
        {SCOPES.map(([scope, key], i) => (
          <button
            key={scope}
            type="button"
            className={i === 0 ? "button primary" : "button"}
            autoFocus={i === 0}
            onClick={() => p.onChoose(scope)}
          >
            {p.t(key)}
          </button>
        ))}
      </div>
    </div>
  );
}
