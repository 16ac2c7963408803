import { shellBridge } from "./shell";

/**
 * Checks once for an update; when one is offered it is downloaded, installed
 * and the application relaunched. Every failure ends the attempt silently.
 */
export async function checkForUpdate(): Promise<void> {
  const shell = shellBridge();
  const updater = shell?.updater;
  if (!updater) return;
  try {
    const update = await updater.check();
    if (!update) return;
    await update.downloadAndInstall();
    await shell.process?.relaunch();
  } catch {
    // The user sees nothing until a later start offers the update again.
  }
}
