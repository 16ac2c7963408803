/** Any of these present means a modal surface is open. */
export const OVERLAY_SELECTOR =
  "dialog[open], .overlay, .event-popover, .quickadd-panel, .tz-override-picker, .tz-override-confirm, .move-confirm";

export function overlayOpen(doc: Document = document): boolean {
  return doc.querySelector(OVERLAY_SELECTOR) !== null;
}
