import { invokeCommand, isFallbackError, shellBridge, type ShellApi } from "./shell";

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

/** Posts a system notification; failures are dropped without a message. */
export async function sendNotification(title: string, body?: string): Promise<void> {
  const shell = shellBridge();
  if (!shell) return;
  try {
    await invokeCommand(shell, "send_native_notification", { title, body: body ?? "" });
    return;
  } catch (error) {
    if (!isFallbackError(error) || !shell.notification) return;
  }
  try {
    const plugin = shell.notification;
    if ((await pluginPermission(plugin, true)) !== "granted") return;
    await plugin.sendNotification({ title, body: body ?? "" });
  } catch {
    // A nudge that cannot be shown is simply not shown.
  }
}
