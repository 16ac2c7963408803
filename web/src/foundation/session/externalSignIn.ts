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

/**
 * Adds the page's language to a sign-in link as it is followed ("hl", the
 * locale hint Google's own sign-in takes), so the consent page speaks it too.
 * It runs before the desktop shell's handler above, which reads the link after.
 */
export function startSignInLanguageHint(doc: Document = document): () => void {
  const onClick = (e: MouseEvent) => {
    const target = e.target instanceof Element ? e.target : null;
    const anchor = target?.closest("a");
    const href = anchor?.getAttribute("href");
    if (!anchor || !href) return;
    const url = new URL(href, doc.location.origin);
    if (!SIGN_IN_PATHS.has(url.pathname)) return;
    const lang = doc.documentElement.lang;
    if (!lang || url.searchParams.get("hl") === lang) return;
    url.searchParams.set("hl", lang);
    const sameOrigin = url.origin === doc.location.origin;
    anchor.setAttribute("href", sameOrigin ? url.pathname + url.search : url.toString());
  };
  doc.addEventListener("click", onClick, true);
  return () => doc.removeEventListener("click", onClick, true);
}

/** Outside the shell: a sign-in link for another browser profile of this user. */
export async function makeConnectLink(): Promise<string> {
  const token = await requestLinkToken();
  if (!token) throw new Error("signed out");
  return `${API_BASE}/auth/google/start?link=${encodeURIComponent(token)}`;
}
