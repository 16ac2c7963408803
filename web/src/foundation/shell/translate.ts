import type { MessageKey } from "../../lang/en";

export type { MessageKey };

/** The translator as the shell's modules call it: a key and its positional parameters. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type Translate = (key: MessageKey, ...args: any[]) => string | undefined;
