/** Travel modes, always listed in this order. */
export const TRAVEL_MODES = ["train", "bus", "drive", "walk"] as const;
export type TravelMode = (typeof TRAVEL_MODES)[number];

/** The buffer choices in minutes. */
export const BUFFER_MINUTES = [0, 5, 10, 15, 20, 25, 30] as const;

export const MODE_KEYS = {
  train: "travel.mode.train",
  bus: "travel.mode.bus",
  drive: "travel.mode.drive",
  walk: "travel.mode.walk",
} as const;
