import type { ReactNode } from "react";
import type { Translator } from "../../lang";
import type { sessionScreen, SessionState } from "./profile";
import { LinkedScreen, ServiceDownScreen, SignInScreen, Splash } from "./screens";

/** The screen shown instead of the main layout, or null when the layout is shown. */
export function sessionScreenElement(
  screen: ReturnType<typeof sessionScreen>,
  session: SessionState,
  retry: () => void,
  t: Translator,
): ReactNode {
  if (screen === "linked") return <LinkedScreen t={t} email={session.linkedEmail ?? ""} />;
  if (screen === "splash") return <Splash />;
  if (screen === "serviceDown") return <ServiceDownScreen t={t} onRetry={retry} />;
  if (screen === "signIn" || !session.profile) {
    return <SignInScreen t={t} authError={session.authError} />;
  }
  return null;
}
