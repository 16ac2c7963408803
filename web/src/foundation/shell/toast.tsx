import { useCallback, useEffect, useRef, useState } from "react";
import type { Translate } from "./translate";

export const TOAST_LIFETIME_MS = 4_500;

export interface ToastMessage {
  text: string;
  undo?: () => void;
}

export type ShowToast = (message: string | ToastMessage | null | undefined) => void;

/** One toast at a time; each new one replaces the old and restarts the lifetime. */
export function useToast(): [ToastMessage | null, ShowToast] {
  const [toast, setToast] = useState<ToastMessage | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const showToast = useCallback<ShowToast>((message) => {
    clearTimeout(timer.current);
    const next = !message ? null : typeof message === "string" ? { text: message } : message;
    setToast(next);
    if (next) timer.current = setTimeout(() => setToast(null), TOAST_LIFETIME_MS);
  }, []);
  useEffect(() => () => clearTimeout(timer.current), []);
  return [toast, showToast];
}

export function Toast({
  toast,
  onClose,
  t,
}: {
  toast: ToastMessage | null;
  onClose: () => void;
  t: Translate;
}) {
  // A polite live region: screen readers speak each toast once, after what
  // they are reading, and the focus stays where it is.
  return (
    <div className="toast-region" role="status" aria-live="polite">
      {toast && (
        <div className="toast">
          <span className="toast-text">{toast.text}</span>
          {toast.undo && (
            <button
              type="button"
              className="toast-undo"
              onClick={() => {
                toast.undo?.();
                onClose();
              }}
            >
              {t("toast.undo")}
            </button>
          )}
          <button
            type="button"
            className="toast-close"
            aria-label={t("action.dismiss")}
            onClick={onClose}
          >
            ×
          </button>
        </div>
      )}
    </div>
  );
}
