import { ShortcutList } from "../foundation/layout/ShortcutsHelp";
import type { ShortcutFeature } from "../foundation/shell/shortcuts";
import type { Translate } from "../foundation/shell/translate";
import { renderMarkup } from "../lang";

/** The shortcut list of the help overlay, with a line on how to reach it. */
export function ShortcutsTab({
  features,
  t,
}: {
  features: ReadonlySet<ShortcutFeature>;
  t: Translate;
}) {
  const cap = (inner: unknown) => <kbd>{inner as string}</kbd>;
  return (
    <section className="shortcuts-settings">
      <h3 className="settings-title">{t("settings.shortcuts.title")}</h3>
      <p className="settings-caption">
        {renderMarkup(t("settings.shortcuts.intro"), { 1: cap, 2: cap, 3: cap })}
      </p>
      <ShortcutList features={features} t={t} />
    </section>
  );
}
