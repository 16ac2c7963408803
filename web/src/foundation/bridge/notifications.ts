import {
  deferredStop,
  invokeCommand,
  isFallbackError,
  register,
  shellBridge,
  type ShellApi,
  type StopListening,
} from "./shell";

/** Window event the host emits when the user clicks a notification that carried a tag. */
export const NOTIFICATION_ACTIVATED_EVENT = "notification:activated";

/** "default" means not yet decided, or not determinable. */
export type PermissionState = "granted" | "denied" | "default";

type NotificationFacility = NonNullable<ShellApi["notification"]>;

async function pluginPermission(
  plugin: NotificationFacility,
  ask: boolean,
): Promise<"granted" | "denied"> {
  if (await plugin.isPermissionGranted()) return "granted";
  if (!ask) return "denied";
  return (await plugin.requestPermission()) === "granted" ? "granted" : "denied";
}

/**
 * Asks the host for notification permission; when the native path cannot serve
 * on this machine the shell's own notification facility answers instead.
 */
export async function requestNotificationPermission(): Promise<PermissionState> {
  const shell = shellBridge();
  if (!shell) return "default";
  try {
    const answer = await invokeCommand(shell, "request_notification_permission");
    return answer === "granted" || answer === "denied" ? answer : "default";
  } catch (error) {
    if (!isFallbackError(error) || !shell.notification) return "default";
  }
  try {
    return await pluginPermission(shell.notification, true);
  } catch {
    return "default";
  }
}

/**
 * Posts a system notification; failures are dropped without a message. A
 * notification with a `tag` reports a click on it to `listenNotificationClicks`.
 */
export async function sendNotification(title: string, body?: string, tag?: string): Promise<void> {
  const shell = shellBridge();
  if (!shell) return;
  try {
    const args: Record<string, unknown> = { title, body: body ?? "" };
    if (tag) args.tag = tag;
    await invokeCommand(shell, "send_native_notification", args);
    return;
  } catch (error) {
    if (!isFallbackError(error) || !shell.notification) return;
  }
  try {
    const plugin = shell.notification;
    if ((await pluginPermission(plugin, true)) !== "granted") return;
    await plugin.sendNotification({ title, body: body ?? "", ...(tag ? { tag } : {}) });
  } catch {
    // A nudge that cannot be shown is simply not shown.
  }
}

/** Delivers the tag of every clicked notification that carried one. */
export function listenNotificationClicks(handle: (tag: string) => void): StopListening {
  const facility = shellBridge()?.event;
  if (!facility) return () => {};
  const listening = deferredStop(
    register(() =>
      facility.listen(NOTIFICATION_ACTIVATED_EVENT, (event) => {
        const tag = (event.payload as { tag?: unknown } | null)?.tag;
        if (!listening.isStopped() && typeof tag === "string") handle(tag);
      }),
    ),
  );
  return listening.stop;
}
