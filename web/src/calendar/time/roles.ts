export function isWritableRole(accessRole: string | undefined | null): boolean {
  return accessRole === "owner" || accessRole === "writer";
}

export type AutoDeclineMode = "declineOnlyNewConflictingInvitations" | "declineNone";

export function autoDeclineModeFor(on: boolean): AutoDeclineMode {
  return on ? "declineOnlyNewConflictingInvitations" : "declineNone";
}
