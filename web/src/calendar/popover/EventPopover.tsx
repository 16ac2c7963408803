import type { EventPopoverProps } from "./types";

export function EventPopover(props: EventPopoverProps) {
  const { event, anchor, onClose } = props;
  return (
    <div
      className="event-popover"
      role="dialog"
      aria-label={event.title}
      style={{ position: "fixed", left: anchor.x, top: anchor.y + 8 }}
    >
      <div className="popover-title">{event.title}</div>
      <button type="button" aria-label="Close" onClick={onClose}>
        ×
      </button>
    </div>
  );
}
