import { useEffect, useRef } from "react";
import { readPreference, writePreference } from "../foundation/preferences";
import {
  alertKey,
  alertStretch,
  dueAlerts,
  nextAlertAt,
  readFired,
  REFRESH_MS,
  writeFired,
  type Alert,
} from "./alerts";

export interface ReminderOptions {
  /** Signed in, with a way to show notifications. */
  active: boolean;
  /** Changes on every live-sync notice: the alerts are asked for again. */
  refreshSignal: number;
  fetchAlerts(from: string, to: string): Promise<Alert[] | null>;
  /** True when a leave nudge shows this alert instead. */
  covered(alert: Alert): boolean;
  show(alert: Alert, nowMs: number): void;
}

const LOCK = "ferrowin-reminders";
// setTimeout holds a signed 32-bit delay.
const MAX_DELAY_MS = 2 ** 31 - 1;

/** Runs `work` alone among this device's windows where the platform can say so. */
function exclusive(work: () => void): void {
  const locks = (globalThis.navigator as Navigator | undefined)?.locks;
  if (!locks) {
    work();
    return;
  }
  void locks.request(LOCK, () => work()).catch(() => undefined);
}

/**
 * Asks the service for the alerts of the next 36 hours (at start, on every
 * live-sync notice and every 30 minutes) and shows each one once on this
 * device at its minute, or up to 15 minutes late after sleep or a closed app.
 * Fired alerts are remembered in the device preferences before they are shown,
 * so another window or a reload never shows them again.
 */
export function useReminders(o: ReminderOptions): void {
  const alerts = useRef<Alert[]>([]);
  const latest = useRef(o);
  useEffect(() => {
    latest.current = o;
  });
  const { active, refreshSignal } = o;

  useEffect(() => {
    if (!active) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let asked = 0;

    const check = () => {
      if (stopped) return;
      exclusive(() => {
        if (stopped) return;
        const nowMs = Date.now();
        const fired = readFired(readPreference("reminders-fired"), nowMs);
        const due = dueAlerts(alerts.current, nowMs, fired);
        for (const a of due) fired.set(alertKey(a), Date.parse(a.at));
        if (due.length > 0) writePreference("reminders-fired", writeFired(fired));
        for (const a of due) {
          if (!latest.current.covered(a)) latest.current.show(a, nowMs);
        }
        clearTimeout(timer);
        const next = nextAlertAt(alerts.current, nowMs, fired);
        if (next !== undefined) timer = setTimeout(check, Math.min(next - nowMs, MAX_DELAY_MS));
      });
    };
    const load = () => {
      const mine = ++asked;
      const { from, to } = alertStretch(Date.now());
      void latest.current
        .fetchAlerts(from, to)
        .then((list) => {
          if (stopped || mine !== asked || list === null) return;
          alerts.current = list;
          check();
        })
        .catch(() => undefined);
    };
    load();
    const refresh = setInterval(load, REFRESH_MS);
    return () => {
      stopped = true;
      clearTimeout(timer);
      clearInterval(refresh);
    };
  }, [active, refreshSignal]);
}
