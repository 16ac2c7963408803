import type { MainLayoutProps } from "../layout/MainLayout";
import type { ShowToast } from "../shell/toast";
import type { Translator } from "../../lang";
import { acceptMoveOffer, type SessionStore } from "./session";

/** The banners' actions: the offline retry and the session's offers and notices. */
export function shellBanners(o: {
  sessionStore: SessionStore;
  calendar: { offline: boolean; retryNow(): void };
  openAccounts(): void;
  showToast: ShowToast;
  t: Translator;
}): MainLayoutProps["banners"] {
  const { sessionStore: store } = o;
  return {
    offline: o.calendar.offline,
    onRetryNow: o.calendar.retryNow,
    onDismissAuthError: () => store.set({ authError: null }),
    onAcceptMove: () => void acceptMoveOffer(store, () => o.showToast(o.t("err.moveOfferExpired"))),
    onDismissMove: () => store.set({ moveOffer: null }),
    onDismissWelcome: () => store.set({ welcome: false }),
    onDismissContacts: () => store.set({ contacts: false }),
    onOpenAccounts: o.openAccounts,
  };
}
