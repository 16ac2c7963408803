import { useEffect, useState } from "react";
import { shellBridge } from "../foundation/bridge";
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
  const code = (inner: unknown) => <code>{inner as string}</code>;
  const unavailable = useShortcutUnavailable();
  return (
    <section className="shortcuts-settings">
      <h3 className="settings-title">{t("settings.shortcuts.title")}</h3>
      <p className="settings-caption">
        {renderMarkup(t("settings.shortcuts.intro"), { 1: cap, 2: cap, 3: cap })}
      </p>
      {unavailable && (
        <p className="settings-caption shortcuts-system-missing" role="note">
          {renderMarkup(t("settings.shortcuts.systemMissing"), { 1: cap, 2: code })}
        </p>
      )}
      <ShortcutList features={features} t={t} />
    </section>
  );
}

/** True once the desktop host says the desktop did not grant its global shortcut. */
function useShortcutUnavailable(): boolean {
  const [unavailable, setUnavailable] = useState(false);
  useEffect(() => {
    const facility = shellBridge()?.globalShortcut;
    if (!facility) return;
    let live = true;
    facility.state().then(
      (state) => live && setUnavailable(state === "unavailable"),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return unavailable;
}
