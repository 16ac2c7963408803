import { useEffect, useRef, useState } from "react";
import { onOpenFailed } from "../bridge";
import type { Translate } from "../shell/translate";

async function copyText(text: string, field: HTMLInputElement | null): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    // Older engines and denied clipboard permission: copy the selected field.
    if (!field) return false;
    field.select();
    try {
      return document.execCommand("copy");
    } catch {
      return false;
    }
  }
}

/**
 * When the desktop cannot open an address (no default browser, or its launch
 * failed), shows the address with a Copy button so the user can open it in
 * any browser. Stays until dismissed, since the user needs time to copy it,
 * or until the calendar comes up: the address is most often the sign-in page,
 * which the user has then opened by hand.
 */
export function OpenFailedNotice({ t, signedIn }: { t: Translate; signedIn: boolean }) {
  const [url, setUrl] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const [wasSignedIn, setWasSignedIn] = useState(signedIn);
  const field = useRef<HTMLInputElement>(null);

  if (signedIn !== wasSignedIn) {
    setWasSignedIn(signedIn);
    if (signedIn) setUrl(null);
  }

  useEffect(
    () =>
      onOpenFailed((failure) => {
        setUrl(failure.url);
        setCopied(false);
      }),
    [],
  );

  if (url === null) return null;
  return (
    <div className="open-failed" role="alert">
      <p className="open-failed-text">{t("err.openFailed")}</p>
      <div className="open-failed-row">
        <input
          ref={field}
          className="open-failed-address"
          type="text"
          readOnly
          value={url}
          aria-label={t("err.openFailed")}
          onFocus={(e) => e.currentTarget.select()}
        />
        <button
          type="button"
          className="open-failed-copy"
          onClick={() => void copyText(url, field.current).then(setCopied)}
        >
          {copied ? t("settings.connectLink.copied") : t("settings.connectLink.copy")}
        </button>
        <button
          type="button"
          className="open-failed-close"
          aria-label={t("action.dismiss")}
          onClick={() => setUrl(null)}
        >
          ×
        </button>
      </div>
    </div>
  );
}
