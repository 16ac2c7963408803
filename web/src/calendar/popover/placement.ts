export const POPOVER_WIDTH = 380;
const MARGIN = 8;

function clamp(value: number, low: number, high: number): number {
  // A window smaller than the panel keeps its top-left corner in view.
  return Math.max(low, Math.min(value, high));
}

/** The panel's top-left corner: at the click, 8 px below it, kept 8 px inside the window. */
export function popoverPosition(
  anchor: { x: number; y: number },
  panelHeight: number,
  viewport: { width: number; height: number },
): { left: number; top: number } {
  return {
    left: clamp(anchor.x, MARGIN, viewport.width - POPOVER_WIDTH - MARGIN),
    top: clamp(anchor.y + MARGIN, MARGIN, viewport.height - panelHeight - MARGIN),
  };
}
