// Every use of the operating system goes through this module: it detects the
// desktop shell, calls the host's native commands and the shell's facilities,
// and falls back or does nothing where a facility is missing.
export {
  SHELL_GLOBAL,
  WINDOW_RESIZED_EVENT,
  errorText,
  isFallbackError,
  shellBridge,
  type ShellApi,
  type ShellEvent,
  type ShellUpdate,
  type ShellWindow,
  type StopListening,
} from "./shell";
export {
  NOTIFICATION_ACTIVATED_EVENT,
  listenNotificationClicks,
  requestNotificationPermission,
  sendNotification,
  type PermissionState,
} from "./notifications";
export { getCurrentPosition, type Position } from "./position";
export { FULLSCREEN_SETTLE_MS, setWindowTheme, watchFullscreen, type WindowTheme } from "./window";
export { checkForUpdate } from "./updates";
export {
  OPEN_FAILED_EVENT,
  isOpenableAddress,
  onOpenFailed,
  openExternal,
  routeExternalLinks,
  type OpenFailure,
} from "./links";
export { listenDeepLinks } from "./deep-links";
