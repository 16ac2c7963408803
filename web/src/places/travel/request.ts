import type { CalendarEvent } from "../../calendar/model";
import type { Translator } from "../../lang";
import { jsonInit } from "../../foundation/transport";
import type { TravelMode } from "./modes";
import type { TravelRef } from "./origins";

export interface AddTravelDeps {
  t: Translator;
  showToast(text: string | null): void;
  reload(): Promise<void> | void;
  track(event: string, props: Record<string, string>): void;
}

const KNOWN_ERRORS = {
  transit_unavailable_japan: "err.travel.transit_unavailable_japan",
  no_route: "err.travel.no_route",
} as const;

/** Sends one travel request; a refusal is a toast and nothing is reloaded. */
export async function addTravel(
  deps: AddTravelDeps,
  ev: CalendarEvent,
  ref: TravelRef,
  mode: TravelMode,
  bufferMinutes: number,
): Promise<boolean> {
  let reply: Response;
  try {
    reply = await fetch(
      "/api/travel",
      jsonInit("POST", { toEventId: ev.id, ...ref, mode, bufferMinutes }),
    );
  } catch {
    deps.showToast(deps.t("err.travel.network"));
    return false;
  }
  if (!reply.ok) {
    let code: string | undefined;
    try {
      const body = (await reply.json()) as { error?: unknown };
      if (typeof body.error === "string" && body.error) code = body.error;
    } catch {
      // An unreadable body counts as none.
    }
    if (code && code in KNOWN_ERRORS) {
      deps.showToast(deps.t(KNOWN_ERRORS[code as keyof typeof KNOWN_ERRORS]));
    } else {
      deps.showToast(deps.t("err.travel.generic", code ?? reply.status));
    }
    return false;
  }
  deps.showToast(null);
  await deps.reload();
  deps.track("travel_added", { mode });
  return true;
}
