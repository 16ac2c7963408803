import type { Profile } from "../foundation/session/profile";
import { jsonInit } from "../foundation/transport";

/** The longest name an account may carry; the service refuses longer ones. */
export const ACCOUNT_NAME_MAX = 40;

/**
 * The name to send when a name field is left: the trimmed text, or null when
 * it is blank or the same as the current name (nothing is sent then).
 */
export function renameTarget(current: string, typed: string): string | null {
  const name = typed.trim();
  if (name === "" || name === current) return null;
  // The field caps its length, but pasted text may still carry more.
  return Array.from(name).slice(0, ACCOUNT_NAME_MAX).join("");
}

export function withAccountName(profile: Profile, accountId: string, name: string): Profile {
  return {
    ...profile,
    accounts: profile.accounts.map((a) => (a.id === accountId ? { ...a, displayName: name } : a)),
  };
}

/** Exactly one account primary: the chosen one. */
export function withPrimary(profile: Profile, accountId: string): Profile {
  return {
    ...profile,
    accounts: profile.accounts.map((a) =>
      a.isPrimary === (a.id === accountId) ? a : { ...a, isPrimary: a.id === accountId },
    ),
  };
}

export interface ProfileDeps {
  getProfile(): Profile | null;
  setProfile(profile: Profile): void;
  /** Quiet reload: restores what the service holds after a refusal. */
  refreshProfile(): Promise<void>;
  /** Full reload with the splash, after an account or connection leaves. */
  loadProfile(): Promise<void>;
  toast(key: "err.changeSave" | "err.accountDisconnect" | "err.connectionDisconnect"): void;
}

async function succeeded(request: Promise<Response>): Promise<boolean> {
  try {
    return (await request).ok;
  } catch {
    return false;
  }
}

// The change is shown first; a refusal says so and reloads the service's copy.
async function optimistic(
  deps: ProfileDeps,
  change: (p: Profile) => Profile,
  request: () => Promise<Response>,
): Promise<boolean> {
  const profile = deps.getProfile();
  if (profile) deps.setProfile(change(profile));
  if (await succeeded(request())) return true;
  deps.toast("err.changeSave");
  await deps.refreshProfile();
  return false;
}

const accountPath = (id: string) => `/api/accounts/${encodeURIComponent(id)}`;

export function renameAccount(deps: ProfileDeps, accountId: string, name: string) {
  return optimistic(
    deps,
    (p) => withAccountName(p, accountId, name),
    () => fetch(accountPath(accountId), jsonInit("PATCH", { displayName: name })),
  );
}

export function makePrimary(deps: ProfileDeps, accountId: string) {
  return optimistic(
    deps,
    (p) => withPrimary(p, accountId),
    () => fetch(accountPath(accountId), jsonInit("PATCH", { primary: true })),
  );
}

/** Not optimistic: the account's calendars leave with the reload, never before. */
export async function disconnectAccount(deps: ProfileDeps, accountId: string): Promise<boolean> {
  const ok = await succeeded(fetch(`${accountPath(accountId)}/disconnect`, { method: "POST" }));
  if (!ok) {
    deps.toast("err.accountDisconnect");
    return false;
  }
  await deps.loadProfile();
  return true;
}

export async function disconnectConnection(
  deps: ProfileDeps,
  connectionId: string,
  reloadTasks: () => void,
): Promise<boolean> {
  const ok = await succeeded(
    fetch(`/api/connections/${encodeURIComponent(connectionId)}/disconnect`, { method: "POST" }),
  );
  if (!ok) {
    deps.toast("err.connectionDisconnect");
    return false;
  }
  await deps.loadProfile();
  reloadTasks();
  return true;
}
