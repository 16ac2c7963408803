import { readCmdSeen, writePreference } from "../../foundation/preferences";

export { readCmdSeen };

/** The seen set with `id` added, stored under "cmd-seen". */
export function markSeen(seen: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(seen);
  next.add(id);
  writePreference("cmd-seen", JSON.stringify([...next]));
  return next;
}
