// English dictionary. Both dictionaries hold exactly the same keys.
export const en = {
  "action.tryAgain": "Try again",
} as const satisfies Record<string, unknown>;

export type MessageKey = keyof typeof en;
