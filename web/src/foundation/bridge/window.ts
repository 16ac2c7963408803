import {
  WINDOW_RESIZED_EVENT,
  deferredStop,
  register,
  shellBridge,
  type ShellWindow,
  type StopListening,
} from "./shell";

export type WindowTheme = "light" | "dark" | "system";

function currentWindow(): ShellWindow | null {
  try {
    return shellBridge()?.window?.getCurrentWindow() ?? null;
  } catch {
    return null;
  }
}

/** Matches the window's title bar and controls to the page; failures are ignored. */
export async function setWindowTheme(theme: WindowTheme): Promise<void> {
  const win = currentWindow();
  if (!win) return;
  try {
    await win.setTheme(theme === "system" ? null : theme);
  } catch {
    // The page still paints the chosen theme; only the window chrome lags.
  }
}

/** Quiet period after the last resize before full screen is asked again. */
export const FULLSCREEN_SETTLE_MS = 200;

/**
 * Reports whether the window is in full screen: once at start and again after
 * each burst of resizes has settled.
 */
export function watchFullscreen(report: (fullscreen: boolean) => void): StopListening {
  const shell = shellBridge();
  const win = currentWindow();
  const events = shell?.event;
  if (!win || !events) return () => {};

  let timer: ReturnType<typeof setTimeout> | undefined;
  const ask = () => {
    let question: Promise<boolean>;
    try {
      question = Promise.resolve(win.isFullscreen());
    } catch {
      return;
    }
    question.then(
      (fullscreen) => {
        if (!listening.isStopped()) report(fullscreen);
      },
      () => {},
    );
  };

  const listening = deferredStop(
    register(() =>
      events.listen(WINDOW_RESIZED_EVENT, () => {
        if (listening.isStopped()) return;
        clearTimeout(timer);
        timer = setTimeout(ask, FULLSCREEN_SETTLE_MS);
      }),
    ),
  );
  ask();

  return () => {
    clearTimeout(timer);
    listening.stop();
  };
}
