import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./theme/tokens.css";
import { App } from "./App";
import { installDescriptionSanitizer } from "./calendar/popover/description";
import { initAnalytics, track } from "./foundation/analytics";
import { prefetchProfile } from "./foundation/session/session";
import { installApiFetch } from "./foundation/transport";
import { LocaleContext, languagePreference, resolveLocale, translatorFor } from "./lang";

// The request wrapper goes first, before anything can issue a request.
installApiFetch();
prefetchProfile();
installDescriptionSanitizer();

// Analytics loads in the background and never holds up the first render.
void initAnalytics().then(() => track("app_opened"));

const root = document.getElementById("root");
if (!root) throw new Error("missing #root");

// App provides its own locale as the preference changes; this is the start value.
const locale = resolveLocale(languagePreference());

createRoot(root).render(
  <StrictMode>
    <LocaleContext.Provider value={{ locale, t: translatorFor(locale) }}>
      <App />
    </LocaleContext.Provider>
  </StrictMode>,
);
