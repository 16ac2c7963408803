import { useEffect, useRef, useState } from "react";
import type { Translate } from "../foundation/shell/translate";

const COPIED_MS = 2_000;

/** A sign-in link for another browser profile, to connect the account signed in there. */
export function ConnectLinkPanel({ produce, t }: { produce(): Promise<string>; t: Translate }) {
  const [link, setLink] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [copied, setCopied] = useState(false);
  const [failed, setFailed] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const generate = async () => {
    setBusy(true);
    setFailed(false);
    try {
      setLink(await produce());
    } catch {
      setFailed(true);
    } finally {
      setBusy(false);
    }
  };
  const copy = async (text: string) => {
    setFailed(false);
    try {
      await navigator.clipboard.writeText(text);
      setCopied(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), COPIED_MS);
    } catch {
      setFailed(true);
    }
  };

  return (
    <details className="connect-link">
      <summary>{t("settings.connectLink.summary")}</summary>
      <p className="settings-caption">{t("settings.connectLink.note")}</p>
      {link === null ? (
        <button type="button" disabled={busy} onClick={() => void generate()}>
          {busy ? t("settings.connectLink.generating") : t("settings.connectLink.generate")}
        </button>
      ) : (
        <div className="connect-link-row">
          <input
            readOnly
            value={link}
            aria-label={t("settings.connectLink.urlAria")}
            onFocus={(e) => e.currentTarget.select()}
          />
          <button type="button" onClick={() => void copy(link)}>
            {copied ? t("settings.connectLink.copied") : t("settings.connectLink.copy")}
          </button>
        </div>
      )}
      {failed && (
        <p className="settings-error" role="alert">
          {t("settings.connectLink.error")}
        </p>
      )}
    </details>
  );
}
