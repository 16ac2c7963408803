import type { Profile } from "./profile";

/** A signed-in profile with every flag on and no accounts unless given, for tests. */
export function makeProfile(fields: Partial<Profile> = {}): Profile {
  return {
    userId: "u1",
    push: true,
    degraded: false,
    maps: true,
    jpTransit: true,
    accounts: [],
    ...fields,
  };
}
