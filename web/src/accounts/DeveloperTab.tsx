import { useState } from "react";
import { BIAS_PRESETS } from "./dialogModel";
import { pagePlatform, withCommandKey } from "../foundation/platform";

export interface DeveloperTools {
  bias: string;
  onBias(bias: string): void;
  onResetCapture(): void;
  onResetBadges(): void;
}

/** Tools for a local service; shown in English only, like any developer console. */
export function DeveloperTab({ bias, onBias, onResetCapture, onResetBadges }: DeveloperTools) {
  const preset = BIAS_PRESETS.some((p) => p.value === bias);
  const [custom, setCustom] = useState(preset ? "" : bias);
  return (
    <section className="developer-settings" lang="en">
      <h3 className="settings-title">Developer</h3>
      <div className="settings-block">
        <h4 className="settings-block-title">Location bias</h4>
        <p className="settings-caption">
          Local dev has no edge geolocation, so set an approximate location to test place
          autocomplete biasing. Ignored in production, where real edge geo wins.
        </p>
        <div className="chip-row">
          {BIAS_PRESETS.map((p) => (
            <button
              key={p.label}
              type="button"
              className={`ghost-chip${bias === p.value ? " on" : ""}`}
              aria-pressed={bias === p.value}
              onClick={() => {
                setCustom("");
                onBias(p.value);
              }}
            >
              {p.label}
            </button>
          ))}
        </div>
        <label className="inline-field">
          <span>Custom (lat,lng)</span>
          <input
            value={custom}
            placeholder="35.66,139.7"
            aria-label="Bias latitude and longitude"
            onChange={(e) => {
              setCustom(e.target.value);
              onBias(e.target.value.trim());
            }}
          />
        </label>
      </div>
      <div className="settings-block">
        <h4 className="settings-block-title">Onboarding</h4>
        <p className="settings-caption">
          Re-arm the one-time capture cues: the topbar bubble and the post-create tip.
        </p>
        <button type="button" onClick={onResetCapture}>
          Reset capture onboarding
        </button>
        <p className="settings-caption">
          {`Re-arm the "New" badges in the ${withCommandKey("⌘K", pagePlatform())} box so freshly introduced features highlight again.`}
        </p>
        <button type="button" onClick={onResetBadges}>
          Reset New badges
        </button>
      </div>
    </section>
  );
}
