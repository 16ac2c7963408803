import type { MessageKey, Translate } from "../foundation/shell/translate";
import type { Settings } from "./settings";

type FeatureField = "premiumTravel" | "premiumQuickadd" | "premiumReview";

const FEATURES: readonly {
  glyph: string;
  name: MessageKey;
  desc: MessageKey;
  field: FeatureField;
}[] = [
  {
    glyph: "🧭",
    name: "settings.premium.travel",
    desc: "settings.premium.travelDesc",
    field: "premiumTravel",
  },
  {
    glyph: "✨",
    name: "settings.premium.quickadd",
    desc: "settings.premium.quickaddDesc",
    field: "premiumQuickadd",
  },
  {
    glyph: "📖",
    name: "settings.premium.review",
    desc: "settings.premium.reviewDesc",
    field: "premiumReview",
  },
];

export function PremiumTab({
  settings,
  onChange,
  t,
}: {
  settings: Settings;
  onChange(field: FeatureField, on: boolean): void;
  t: Translate;
}) {
  return (
    <section className="premium-settings">
      <h3 className="settings-title">{t("settings.tab.premium")}</h3>
      <p className="settings-caption">{t("settings.premium.caption")}</p>
      {FEATURES.map((f) => (
        <label key={f.field} className="feature-row" data-field={f.field}>
          <span className="feature-glyph" aria-hidden="true">
            {f.glyph}
          </span>
          <span className="feature-text">
            <span className="feature-name">{t(f.name)}</span>
            <span className="feature-desc">{t(f.desc)}</span>
          </span>
          <input
            type="checkbox"
            role="switch"
            checked={settings[f.field]}
            onChange={(e) => onChange(f.field, e.target.checked)}
          />
        </label>
      ))}
    </section>
  );
}
