import type { MessageKey } from "../../foundation/shell/translate";
import { jsonInit } from "../../foundation/transport";
import type { Locale, Zone } from "../time";
import { isCaptureReply, type CaptureReply } from "./captureDraft";

export type CaptureInput = { text: string } | { image: { mediaType: string; data: string } };

export type CaptureOutcome =
  { ok: true; reply: CaptureReply } | { ok: false; errorKey: MessageKey };

/** The toast for a refused capture, by status. */
export function captureErrorKey(status: number): MessageKey {
  if (status === 429) return "capture.err.limit";
  if (status === 413) return "capture.err.tooLarge";
  if (status === 501) return "capture.err.noVision";
  return "capture.err.failed";
}

/** POST /api/quickadd with the text or the image alone, plus the display zone and locale. */
export async function requestCapture(
  input: CaptureInput,
  tz: Zone,
  lang: Locale,
): Promise<CaptureOutcome> {
  let reply: Response;
  try {
    reply = await fetch("/api/quickadd", jsonInit("POST", { ...input, tz, lang }));
  } catch {
    return { ok: false, errorKey: "capture.err.failed" };
  }
  if (!reply.ok) return { ok: false, errorKey: captureErrorKey(reply.status) };
  try {
    const body: unknown = await reply.json();
    if (isCaptureReply(body)) return { ok: true, reply: body };
  } catch {
    // An unreadable answer counts as a failed capture.
  }
  return { ok: false, errorKey: "capture.err.failed" };
}
