import { useEffect, useState } from "react";
import { listenDeepLinks, openExternal, shellBridge } from "../bridge";
import { calendarFileFromLink, OPEN_CALENDAR_FILE_EVENT } from "../bridge/calendar-file-link";
import { createStore, useStore } from "../store";
import { UNAUTHORIZED_EVENT } from "../transport";
import { INITIAL_SESSION, type SessionState } from "./profile";
import { startExternalSignIn, startSignInLanguageHint } from "./externalSignIn";
import { handleAuthLink, onUnauthorized, readPageResult, type SessionStore } from "./session";

export interface SessionEffects {
  toast(key: "toast.ticktickConnected" | "err.desktopOtherUser" | "err.linkStart"): void;
}

/**
 * The session group of the shell's state. On mount it reads the page address,
 * loads the profile and, inside the desktop shell, takes sign-in deep links and
 * sends sign-in links to the system browser.
 */
export function useSession(effects: SessionEffects): [SessionState, SessionStore] {
  const [store] = useState(() => createStore<SessionState>(INITIAL_SESSION));
  const state = useStore(store);

  useEffect(() => {
    const toast = effects.toast;
    readPageResult(store);
    const onUnauthorizedEvent = () => onUnauthorized(store);
    window.addEventListener(UNAUTHORIZED_EVENT, onUnauthorizedEvent);
    const stops: (() => void)[] = [
      () => window.removeEventListener(UNAUTHORIZED_EVENT, onUnauthorizedEvent),
      startSignInLanguageHint(),
    ];
    if (shellBridge()) {
      stops.push(
        startExternalSignIn({
          open: (url) => void openExternal(url),
          onLinkStartFailed: () => toast("err.linkStart"),
        }),
      );
      stops.push(
        listenDeepLinks((links) => {
          // Calendar files the host opened go to the import; the rest are sign-in links.
          const others = links.filter((link) => {
            const file = calendarFileFromLink(link);
            if (file)
              window.dispatchEvent(new CustomEvent(OPEN_CALENDAR_FILE_EVENT, { detail: file }));
            return !file;
          });
          if (others.length > 0) void handleAuthLink(store, others, { toast });
        }),
      );
    }
    return () => stops.forEach((stop) => stop());
    // Mount-only: the page address is read once and the listeners live as long as the page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [store]);

  return [state, store];
}
