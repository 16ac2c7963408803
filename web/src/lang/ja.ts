import type { MessageKey } from "./en";

// Japanese dictionary; typed against the English keys so neither can drift.
export const ja: { [K in MessageKey]: unknown } = {
  "action.tryAgain": "再試行",
};
