import { useCallback, useEffect, useRef, useState } from "react";
import { retryDelay } from "./backoff";
import type { CalendarEvent, Completion } from "./types";

export interface RangeQuery {
  /** Loads only while signed in. */
  enabled: boolean;
  start: string;
  days: number;
  zone: string;
}

export interface CalendarData {
  events: CalendarEvent[];
  completions: Completion[];
  offline: boolean;
  /** Loads the visible range; superseded answers are dropped. */
  reload(): Promise<void>;
  /** "Try now" and the recovery triggers: load at once and restart the back-off. */
  retryNow(): void;
  /** For optimistic changes made by features before their reload. */
  setEvents(update: (events: CalendarEvent[]) => CalendarEvent[]): void;
}

export function eventsPath(start: string, days: number, zone: string): string {
  return `/api/events?start=${start}&days=${days}&tz=${encodeURIComponent(zone)}`;
}

/** The loaded event and completion lists of the visible range, with the offline state. */
export function useCalendarData(query: RangeQuery): CalendarData {
  const [events, setEventList] = useState<CalendarEvent[]>([]);
  const [completions, setCompletions] = useState<Completion[]>([]);
  const [offline, setOffline] = useState(false);
  const counter = useRef(0);
  const latest = useRef(query);
  useEffect(() => {
    latest.current = query;
  });
  // The reply text last applied and the list made from it: a reload that brings
  // the same text while that list still stands (no optimistic change since)
  // leaves the state alone, so the grid is not laid out again for nothing, as
  // after the sync that follows the first load.
  const applied = useRef<{ text: string; events: CalendarEvent[] } | null>(null);
  const shown = useRef(events);
  shown.current = events;

  const reload = useCallback(async () => {
    const { enabled, start, days, zone } = latest.current;
    if (!enabled || days === 0) return;
    const ticket = ++counter.current;
    try {
      const reply = await fetch(eventsPath(start, days, zone));
      if (!reply.ok) return;
      const text = await reply.text();
      const body = JSON.parse(text) as { events?: CalendarEvent[]; completions?: Completion[] };
      if (ticket !== counter.current) return;
      setOffline(false);
      if (applied.current?.text === text && applied.current.events === shown.current) return;
      const list = Array.isArray(body.events) ? body.events : [];
      applied.current = { text, events: list };
      setEventList(list);
      setCompletions(Array.isArray(body.completions) ? body.completions : []);
    } catch {
      if (ticket === counter.current) setOffline(true);
    }
  }, []);

  const { enabled, start, days, zone } = query;
  useEffect(() => {
    if (enabled && days > 0) void reload();
  }, [enabled, start, days, zone, reload]);

  // Offline: retry with a growing, jittered wait until a load succeeds.
  const restartRetry = useRef<() => void>(() => undefined);
  useEffect(() => {
    if (!offline) return;
    let attempt = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let cancelled = false;
    const schedule = () => {
      timer = setTimeout(async () => {
        attempt += 1;
        await reload();
        if (!cancelled) schedule();
      }, retryDelay(attempt));
    };
    const restart = () => {
      clearTimeout(timer);
      attempt = 0;
      void reload();
      schedule();
    };
    restartRetry.current = restart;
    const onVisible = () => {
      if (document.visibilityState === "visible") restart();
    };
    window.addEventListener("online", restart);
    window.addEventListener("focus", restart);
    document.addEventListener("visibilitychange", onVisible);
    schedule();
    return () => {
      cancelled = true;
      clearTimeout(timer);
      restartRetry.current = () => undefined;
      window.removeEventListener("online", restart);
      window.removeEventListener("focus", restart);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [offline, reload]);

  const retryNow = useCallback(() => restartRetry.current(), []);
  const setEvents = useCallback(
    (update: (e: CalendarEvent[]) => CalendarEvent[]) => setEventList(update),
    [],
  );

  return { events, completions, offline, reload, retryNow, setEvents };
}

/** The current instant, renewed every minute. */
export function useMinuteClock(intervalMs = 60_000): string {
  const [now, setNow] = useState(() => new Date().toISOString());
  useEffect(() => {
    const id = setInterval(() => setNow(new Date().toISOString()), intervalMs);
    return () => clearInterval(id);
  }, [intervalMs]);
  return now;
}
