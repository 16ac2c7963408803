import { API_BASE, APP_SCHEME } from "../config";
import { requestLinkToken } from "../transport";

const SIGN_IN_PATHS = new Set(["/auth/google/start", "/auth/ticktick/start"]);

export interface ExternalSignInDeps {
  open(url: string): void;
  onLinkStartFailed(): void;
  linkToken?: () => Promise<string | undefined>;
}

/**
 * Inside the desktop shell, sign-in links open in the system browser with the
 * desktop parameters and, when signed in, a link token that attaches the new
 * account to this user. Returns the function that removes the listener.
 */
export function startExternalSignIn(
  deps: ExternalSignInDeps,
  doc: Document = document,
): () => void {
  const linkToken = deps.linkToken ?? requestLinkToken;
  const onClick = (e: MouseEvent) => {
    const target = e.target instanceof Element ? e.target : null;
    const anchor = target?.closest("a");
    const href = anchor?.getAttribute("href");
    if (!anchor || !href) return;
    const url = new URL(href, doc.location.origin);
    if (!SIGN_IN_PATHS.has(url.pathname)) return;
    e.preventDefault();
    void (async () => {
      let token: string | undefined;
      try {
        token = await linkToken();
      } catch {
        deps.onLinkStartFailed();
        return;
      }
      const query = new URLSearchParams(url.search);
      query.set("client", "desktop");
      query.set("scheme", APP_SCHEME);
      if (token) query.set("link", token);
      deps.open(`${API_BASE}${url.pathname}?${query.toString()}`);
    })();
  };
  doc.addEventListener("click", onClick);
  return () => doc.removeEventListener("click", onClick);
}

/** Outside the shell: a sign-in link for another browser profile of this user. */
export async function makeConnectLink(): Promise<string> {
  const token = await requestLinkToken();
  if (!token) throw new Error("signed out");
  return `${API_BASE}/auth/google/start?link=${encodeURIComponent(token)}`;
}
