import { resetAnalytics, track } from "../analytics";
import { APP_SCHEME } from "../config";
import type { Store } from "../store";
import { clearSessionToken, jsonInit, storeSessionToken } from "../transport";
import type { Profile, SessionState } from "./profile";

export type SessionStore = Store<SessionState>;

let earlyProfile: Promise<Response> | null = null;

/**
 * Sends the start-up profile request as the script starts, so it travels while
 * the first render runs; the first `loadProfile` takes its answer.
 */
export function prefetchProfile(): void {
  earlyProfile = fetch("/api/me");
  // A failure is seen (and handled) by the load that takes the answer.
  earlyProfile.catch(() => undefined);
}

/** Full profile load: the splash shows meanwhile; failures lead to sign-in or service-down. */
export async function loadProfile(session: SessionStore): Promise<void> {
  session.set({ loading: true });
  const early = earlyProfile;
  earlyProfile = null;
  try {
    const reply = await (early ?? fetch("/api/me"));
    if (reply.ok) {
      const profile = (await reply.json()) as Profile;
      session.set({ profile, serviceDown: false });
    } else {
      session.set({ profile: null, serviceDown: reply.status !== 401 });
      resetAnalytics();
    }
  } catch {
    session.set({ profile: null, serviceDown: true });
    resetAnalytics();
  } finally {
    session.set({ loading: false });
  }
}

// Quiet loads are numbered per store. An answer is taken only if nothing newer
// has been shown since its request went out: a later answer, or a change made
// here (an optimistic edit, which its own change notice confirms later). The
// service answers reads side by side, so answers may arrive out of order.
const profileOrder = new WeakMap<SessionStore, { asked: number; shown: number }>();

function orderOf(session: SessionStore) {
  let order = profileOrder.get(session);
  if (!order) {
    order = { asked: 0, shown: 0 };
    profileOrder.set(session, order);
  }
  return order;
}

/** Shows a profile changed here, ahead of the service's answer. */
export function setLocalProfile(session: SessionStore, profile: Profile): void {
  const order = orderOf(session);
  order.asked += 1;
  order.shown = order.asked;
  session.set({ profile });
}

/**
 * Quiet profile load: only a good answer changes anything, and only while
 * signed in. A quiet answer never signs the user back in after a 401 or a
 * sign-out, even one asked before it.
 */
export async function refreshProfile(session: SessionStore): Promise<void> {
  if (session.get().profile === null) return;
  const order = orderOf(session);
  order.asked += 1;
  const mine = order.asked;
  try {
    const reply = await fetch("/api/me");
    if (!reply.ok) return;
    const profile = (await reply.json()) as Profile;
    // A sign-out or 401 since the request counts as newer (see dropProfile).
    if (mine < order.shown) return;
    order.shown = mine;
    // An unchanged profile keeps its identity so nothing derived from it re-renders.
    if (JSON.stringify(profile) === JSON.stringify(session.get().profile)) return;
    session.set({ profile });
  } catch {
    // Background refresh: silent.
  }
}

/** Ends the local session; the logout request goes out first so it still carries the token. */
export function signOut(session: SessionStore): void {
  fetch("/auth/logout", { method: "POST" }).catch(() => undefined);
  clearSessionToken();
  dropProfile(session);
}

/** A 401 anywhere: back to sign-in, keeping the stored token for the next sign-in to replace. */
export function onUnauthorized(session: SessionStore): void {
  dropProfile(session);
}

// Quiet loads asked before this point are stale from now on.
function dropProfile(session: SessionStore): void {
  const order = orderOf(session);
  order.asked += 1;
  order.shown = order.asked;
  session.set({ profile: null });
  resetAnalytics();
}

const RESULT_KEYS = ["error", "created", "people", "move", "linked"];

/** Reads the sign-in result parameters of the page address once, then loads the profile. */
export function readPageResult(session: SessionStore, page: Location = window.location): void {
  const q = new URLSearchParams(page.search);
  const patch: Partial<SessionState> = {};
  const error = q.get("error");
  if (error !== null) patch.authError = error;
  if (q.has("created")) patch.welcome = true;
  if (q.has("people")) patch.contacts = true;
  const move = q.get("move");
  if (move !== null) patch.moveOffer = { token: move, email: q.get("email") ?? "" };
  const linked = q.get("linked");
  if (linked !== null) patch.linkedEmail = linked;
  session.set(patch);
  if (q.has("created") || linked !== null) {
    track("account_connected", { kind: q.has("created") ? "created" : "linked" });
  }
  if (RESULT_KEYS.some((k) => q.has(k))) window.history.replaceState(null, "", "/");
  void loadProfile(session);
}

export interface AuthLinkEffects {
  toast(key: "toast.ticktickConnected" | "err.desktopOtherUser"): void;
}

/** Handles one delivered list of deep links: the first sign-in result in it, if any. */
export async function handleAuthLink(
  session: SessionStore,
  links: readonly string[],
  effects: AuthLinkEffects,
): Promise<void> {
  const link = links.find((l) => l.startsWith(`${APP_SCHEME}://auth`));
  if (link === undefined) return;
  const queryAt = link.indexOf("?");
  const q = new URLSearchParams(queryAt < 0 ? "" : link.slice(queryAt + 1));

  const error = q.get("error");
  if (error !== null) {
    session.set({ authError: error });
    return;
  }
  const move = q.get("move");
  if (move !== null) {
    session.set({ moveOffer: { token: move, email: q.get("email") ?? "" } });
    return;
  }
  if (q.get("connected") === "ticktick") {
    effects.toast("toast.ticktickConnected");
    await loadProfile(session);
    return;
  }
  const code = q.get("code");
  if (code === null) return;

  let reply: Response;
  try {
    reply = await fetch("/auth/desktop/exchange", jsonInit("POST", { code }));
  } catch {
    return;
  }
  if (reply.ok) {
    const body = (await reply.json().catch(() => ({}))) as { token?: unknown };
    if (typeof body.token === "string") storeSessionToken(body.token);
    const created = q.has("created");
    session.set({
      authError: null,
      ...(created ? { welcome: true } : {}),
      ...(q.has("people") ? { contacts: true } : {}),
    });
    track("signed_in", { kind: created ? "created" : "returning" });
    await loadProfile(session);
    return;
  }
  if (reply.status === 409) {
    effects.toast("err.desktopOtherUser");
    return;
  }
  try {
    const me = await fetch("/api/me");
    if (!me.ok) session.set({ authError: "desktop_signin_failed" });
  } catch {
    session.set({ authError: "desktop_signin_failed" });
  }
}

/** Accepts the move offer: the offer is cleared before the request goes out. */
export async function acceptMoveOffer(session: SessionStore, onExpired: () => void): Promise<void> {
  const offer = session.get().moveOffer;
  if (!offer) return;
  session.set({ moveOffer: null });
  try {
    const reply = await fetch("/api/accounts/move", jsonInit("POST", { token: offer.token }));
    if (reply.ok) {
      await loadProfile(session);
      return;
    }
  } catch {
    // A failed request means the same to the user as a refused one.
  }
  onExpired();
}
