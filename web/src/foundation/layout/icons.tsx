// Small line icons of the layout; all decorative (the buttons carry labels).
const common = {
  width: 16,
  height: 16,
  viewBox: "0 0 16 16",
  fill: "none",
  stroke: "currentColor",
  strokeWidth: 1.3,
  "aria-hidden": true,
} as const;

export function PanelLeftIcon({ filled = false }: { filled?: boolean }) {
  return (
    <svg {...common}>
      <rect x="1.5" y="2.5" width="13" height="11" rx="2" />
      <path d="M6 2.5v11" />
      {filled && (
        <rect x="1.5" y="2.5" width="4.5" height="11" rx="2" fill="currentColor" stroke="none" />
      )}
    </svg>
  );
}

export function PanelRightIcon() {
  return (
    <svg {...common}>
      <rect x="1.5" y="2.5" width="13" height="11" rx="2" />
      <path d="M10 2.5v11" />
      <rect x="10" y="2.5" width="4.5" height="11" rx="2" fill="currentColor" stroke="none" />
    </svg>
  );
}

export function GearIcon() {
  return (
    <svg {...common}>
      <circle cx="8" cy="8" r="2.2" />
      <path d="M8 1.5v2M8 12.5v2M1.5 8h2M12.5 8h2M3.4 3.4l1.4 1.4M11.2 11.2l1.4 1.4M3.4 12.6l1.4-1.4M11.2 4.8l1.4-1.4" />
    </svg>
  );
}

export function ChecklistIcon() {
  return (
    <svg {...common}>
      <path d="M2 4l1.3 1.3L5.5 3M2 10l1.3 1.3L5.5 9M7.5 4.5h6.5M7.5 10.5h6.5" />
    </svg>
  );
}

export function RefreshIcon() {
  return (
    <svg {...common}>
      <path d="M13.5 8a5.5 5.5 0 1 1-1.6-3.9M13.5 2.5v3h-3" />
    </svg>
  );
}

export function ChevronIcon({ direction }: { direction: "left" | "right" }) {
  return (
    <svg {...common}>
      <path d={direction === "left" ? "M10 3L5 8l5 5" : "M6 3l5 5-5 5"} />
    </svg>
  );
}

// The event popover's header buttons draw a little smaller and heavier.
const header = {
  ...common,
  width: 15,
  height: 15,
  strokeWidth: 1.4,
  strokeLinejoin: "round",
} as const;

export function PencilIcon() {
  return (
    <svg {...header}>
      <path d="M11 2.5l2.5 2.5L5.5 13H3v-2.5z" />
    </svg>
  );
}

export function TrashIcon() {
  return (
    <svg {...header}>
      <path d="M3 4.5h10M6.5 4.5V3h3v1.5M4.5 4.5l.7 8.5h5.6l.7-8.5" />
    </svg>
  );
}

export function CopyIcon() {
  return (
    <svg {...header}>
      <rect x="5.5" y="5.5" width="8" height="8" rx="1.5" />
      <path d="M10.5 3.5v-.5a1 1 0 0 0-1-1h-6a1 1 0 0 0-1 1v6a1 1 0 0 0 1 1h.5" />
    </svg>
  );
}

/** Two cards with a plus: a copy in the same place. */
export function DuplicateIcon() {
  return (
    <svg {...header}>
      <rect x="2.5" y="2.5" width="8" height="8" rx="1.5" />
      <path d="M13.5 6.5v6a1 1 0 0 1-1 1h-6M6.5 4.5v4M4.5 6.5h4" />
    </svg>
  );
}
