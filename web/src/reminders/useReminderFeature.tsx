import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { findEvent, type CalendarEvent } from "../calendar/model";
import { dateInZone, type ClockFormat, type IsoDate, type Locale } from "../calendar/time";
import { listenNotificationClicks, sendNotification } from "../foundation/bridge";
import { readPreference, removePreference, writePreference } from "../foundation/preferences";
import type { Translate } from "../foundation/shell/translate";
import { alertText, coveredByNudge, type Alert, type NudgeRule } from "./alerts";
import { useReminders } from "./useReminders";

export interface ReminderFeatureOptions {
  signedIn: boolean;
  /** Inside the desktop host: notifications go through the host. */
  inShell: boolean;
  /** The loaded events, for the leave nudges' share. */
  loaded: readonly CalendarEvent[];
  /** The displayed events, where a clicked reminder's event is looked up. */
  shown: readonly CalendarEvent[];
  nudge: NudgeRule;
  clockFormat: ClockFormat;
  locale: Locale;
  primaryZone: string;
  displayZone: string;
  /** Changes on every live-sync notice. */
  refreshSignal: number;
  t: Translate;
  /** Shows the date of a clicked reminder's event. */
  showDate(date: IsoDate): void;
  renderPopover(
    event: CalendarEvent,
    anchor: { x: number; y: number },
    close: () => void,
  ): ReactNode;
}

const TAG_PREFIX = "event:";

function browserNotifications(): typeof Notification | undefined {
  return typeof Notification === "undefined" ? undefined : Notification;
}

async function fetchAlerts(from: string, to: string, zone: string): Promise<Alert[] | null> {
  const q = new URLSearchParams({ from, to, tz: zone });
  try {
    const reply = await fetch(`/api/alerts?${q.toString()}`);
    if (!reply.ok) return null;
    const body = (await reply.json()) as { alerts?: Alert[] };
    return Array.isArray(body.alerts) ? body.alerts : null;
  } catch {
    return null;
  }
}

/**
 * Reminders for the shell: delivery through the host's notifications, or the
 * page's Notification API in a plain browser once the user has switched them
 * on; a click on one shows its event's date and opens its popover.
 */
export function useReminderFeature(o: ReminderFeatureOptions) {
  const [browserOn, setBrowserOn] = useState(
    () =>
      readPreference("reminders-browser") === "on" &&
      browserNotifications()?.permission === "granted",
  );
  const [opened, setOpened] = useState<string | null>(null);
  const latest = useRef(o);
  useEffect(() => {
    latest.current = o;
  });

  const open = useCallback((eventId: string, date?: IsoDate) => {
    if (date) latest.current.showDate(date);
    setOpened(eventId);
  }, []);
  const dateOf = (a: Alert): IsoDate =>
    a.allDay && a.startWall ? a.startWall : dateInZone(latest.current.displayZone, a.startUtc);

  const show = useCallback(
    (a: Alert, nowMs: number) => {
      const c = latest.current;
      const { title, body } = alertText(
        a,
        nowMs,
        c.t,
        c.clockFormat,
        c.locale,
        c.primaryZone,
        (ms) => dateInZone(c.primaryZone, new Date(ms).toISOString()),
      );
      if (c.inShell) {
        void sendNotification(title, body, TAG_PREFIX + a.eventId);
        return;
      }
      const N = browserNotifications();
      if (!N || N.permission !== "granted") return;
      try {
        const n = new N(title, { body, tag: TAG_PREFIX + alertKeyTag(a) });
        n.onclick = () => {
          window.focus();
          open(a.eventId, dateOf(a));
          n.close();
        };
      } catch {
        // A notification the page cannot show is not shown.
      }
    },
    [open],
  );

  // The host reports clicks by tag; the date comes from the loaded alert when
  // this page showed it, else the event is opened once it is on screen.
  const shownAlerts = useRef(new Map<string, Alert>());
  useEffect(() => {
    if (!o.inShell) return;
    return listenNotificationClicks((tag) => {
      if (!tag.startsWith(TAG_PREFIX)) return;
      const id = tag.slice(TAG_PREFIX.length);
      const a = shownAlerts.current.get(id);
      open(id, a ? dateOf(a) : undefined);
    });
  }, [o.inShell, open]);

  const active = o.signedIn && (o.inShell || browserOn);
  useReminders({
    active,
    refreshSignal: o.refreshSignal,
    fetchAlerts: (from, to) => fetchAlerts(from, to, latest.current.primaryZone),
    covered: (a) => coveredByNudge(a, latest.current.loaded, latest.current.nudge),
    show: (a, nowMs) => {
      shownAlerts.current.set(a.eventId, a);
      show(a, nowMs);
    },
  });

  const switchBrowser = useCallback(async (on: boolean): Promise<"granted" | "denied"> => {
    if (!on) {
      removePreference("reminders-browser");
      setBrowserOn(false);
      return "granted";
    }
    const N = browserNotifications();
    const answer = N
      ? N.permission === "granted"
        ? "granted"
        : await N.requestPermission()
      : "denied";
    if (answer !== "granted") return "denied";
    writePreference("reminders-browser", "on");
    setBrowserOn(true);
    return "granted";
  }, []);

  const event = opened ? findEvent([...o.shown], opened) : undefined;
  const close = useCallback(() => setOpened(null), []);
  const anchor = useMemo(
    () => ({ x: Math.max(8, Math.round((window.innerWidth - 380) / 2)), y: 80 }),
    // Placed once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [opened],
  );
  return {
    element: event ? o.renderPopover(event, anchor, close) : null,
    browser: {
      available: !o.inShell && browserNotifications() !== undefined,
      on: browserOn,
      switch: switchBrowser,
    },
  };
}

function alertKeyTag(a: Alert): string {
  return `${a.eventId}|${a.offset}`;
}
