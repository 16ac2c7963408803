import type { ShortcutFeature } from "./shortcuts";

/**
 * The surfaces this client draws. Shortcuts and triggers for any other are not
 * offered, so no key sets state that nothing shows; a surface joins the set
 * when it is rendered.
 */
export const FEATURES: ReadonlySet<ShortcutFeature> = new Set<ShortcutFeature>([
  "eventEditor",
  "hourZoom",
  "dayLog",
  "weeklyReview",
  "palette",
  "zonePicker",
]);
