import { invokeCommand, shellBridge } from "./shell";

/** The host's position record, degrees with north and east positive. */
export interface Position {
  lat: number;
  lng: number;
}

function isPosition(value: unknown): value is Position {
  if (typeof value !== "object" || value === null) return false;
  const { lat, lng } = value as Record<string, unknown>;
  return (
    typeof lat === "number" &&
    Number.isFinite(lat) &&
    typeof lng === "number" &&
    Number.isFinite(lng)
  );
}

/**
 * The current position from the host's location service. Rejects with
 * "unsupported" outside the desktop shell and with the host's refusal text
 * ("denied", "timeout", ...) otherwise.
 */
export async function getCurrentPosition(): Promise<Position> {
  const shell = shellBridge();
  if (!shell) throw new Error("unsupported");
  const answer = await invokeCommand(shell, "get_current_position");
  if (!isPosition(answer)) throw new Error("invalid position");
  return answer;
}
