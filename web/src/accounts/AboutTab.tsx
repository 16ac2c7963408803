import type { Translate } from "../foundation/shell/translate";
import { renderMarkup } from "../lang";

/** Source page of the neighbourhood data set; a build may point elsewhere. */
export const NEIGHBORHOODS_SOURCE_URL =
  (import.meta.env.VITE_NEIGHBORHOODS_SOURCE_URL as string | undefined) ??
  "https://data.beta.nyc/dataset/pediacities-nyc-neighborhoods";

export function AboutTab({ t }: { t: Translate }) {
  return (
    <section className="about-settings">
      <h3 className="settings-title">{t("settings.tab.about")}</h3>
      <h4 className="settings-block-title">{t("settings.about.acknowledgements")}</h4>
      <p className="settings-credits">
        {renderMarkup(t("settings.about.credits"), {
          1: (inner) => (
            <a href={NEIGHBORHOODS_SOURCE_URL} target="_blank" rel="noreferrer noopener">
              {inner}
            </a>
          ),
        })}
      </p>
      <p className="settings-credits">{t("settings.about.bundled")}</p>
    </section>
  );
}
