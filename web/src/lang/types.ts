/** A positional parameter of a catalogue entry. */
export type Param = number | string;

/**
 * A catalogue entry: plain text, or a function of one or two positional parameters (numbers or
 * texts) that does all of its own formatting. Each function variant is listed so that an entry
 * declaring any other kind of parameter, or a third one, does not type-check.
 */
export type Entry =
  | string
  | ((a: number) => string)
  | ((a: string) => string)
  | ((a: number, b: number) => string)
  | ((a: number, b: string) => string)
  | ((a: string, b: number) => string)
  | ((a: string, b: string) => string);

/** The same kind of entry as `E`: any text for a text, the identical signature for a function. */
export type SameKind<E> = E extends string ? string : E;

/**
 * An entry that picks one of `names` by index and yields "" for any index outside the table
 * (negative, fractional, too large), so a bad index renders as nothing instead of "undefined".
 */
export function indexed(names: readonly string[]): (index: number) => string {
  return (index) => (Number.isInteger(index) && index >= 0 ? (names[index] ?? "") : "");
}
