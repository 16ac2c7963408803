/** A catalogue entry: plain text, or a function of one or two positional parameters. */
export type Entry = string | ((a: never, b: never) => string);
