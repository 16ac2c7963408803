// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Alert } from "./alerts";
import { useReminders, type ReminderOptions } from "./useReminders";

const START = Date.parse("2026-05-05T09:00:00Z");
const min = 60_000;
const iso = (ms: number) => new Date(ms).toISOString().replace(".000Z", "Z");

function alert(eventId: string, atMs: number, offset = 10): Alert {
  return {
    eventId,
    title: eventId,
    at: iso(atMs),
    startUtc: iso(atMs + offset * min),
    endUtc: iso(atMs + (offset + 30) * min),
    allDay: false,
    offset,
  };
}

function Harness(o: ReminderOptions) {
  useReminders(o);
  return null;
}

beforeEach(() => {
  vi.useFakeTimers({ now: START });
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function options(alerts: Alert[], over: Partial<ReminderOptions> = {}) {
  const show = vi.fn<(a: Alert, nowMs: number) => void>();
  const fetchAlerts = vi.fn(() => Promise.resolve(alerts));
  const o: ReminderOptions = {
    active: true,
    refreshSignal: 0,
    fetchAlerts,
    covered: () => false,
    show,
    ...over,
  };
  return { o, show, fetchAlerts };
}

describe("reminder delivery", () => {
  it("shows an alert once at its minute, and not again after a reload", async () => {
    const { o, show } = options([alert("standup", START + min)]);
    const first = render(<Harness {...o} />);
    await act(() => vi.advanceTimersByTimeAsync(59_000));
    expect(show).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(show).toHaveBeenCalledTimes(1);
    expect(show.mock.calls[0]?.[1]).toBe(START + min);
    first.unmount();

    // The page comes back a minute later: the alert is still within the
    // grace period, but this device has shown it.
    render(<Harness {...o} />);
    await act(() => vi.advanceTimersByTimeAsync(min));
    expect(show).toHaveBeenCalledTimes(1);
  });

  it("at start shows what was missed by less than 15 minutes, and nothing older", async () => {
    const { o, show } = options([
      alert("missed", START - 14 * min),
      alert("too-old", START - 16 * min),
    ]);
    render(<Harness {...o} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(show.mock.calls.map(([a]) => a.eventId)).toEqual(["missed"]);
  });

  it("leaves an alert a leave nudge covers to the nudge, and never shows it later", async () => {
    const { o, show } = options([alert("nudged", START + min)], { covered: () => true });
    const view = render(<Harness {...o} />);
    await act(() => vi.advanceTimersByTimeAsync(min));
    view.rerender(<Harness {...o} covered={() => false} refreshSignal={1} />);
    await act(() => vi.advanceTimersByTimeAsync(min));
    expect(show).not.toHaveBeenCalled();
  });

  it("asks again on every live-sync notice and every 30 minutes", async () => {
    const { o, fetchAlerts } = options([]);
    const view = render(<Harness {...o} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(fetchAlerts).toHaveBeenCalledTimes(1);
    view.rerender(<Harness {...o} refreshSignal={1} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(fetchAlerts).toHaveBeenCalledTimes(2);
    await act(() => vi.advanceTimersByTimeAsync(30 * min));
    expect(fetchAlerts).toHaveBeenCalledTimes(3);
    const [from, to] = fetchAlerts.mock.calls[2] as unknown as [string, string];
    expect([from, to]).toEqual([iso(START + 15 * min), iso(START + 30 * min + 36 * 60 * min)]);
  });

  it("an alert moved by a live-sync notice fires at its new minute", async () => {
    let list = [alert("moved", START + 5 * min)];
    const { o, show } = options([], { fetchAlerts: () => Promise.resolve(list) });
    const view = render(<Harness {...o} />);
    await act(() => vi.advanceTimersByTimeAsync(min));
    list = [alert("moved", START + 10 * min)];
    view.rerender(<Harness {...o} refreshSignal={1} />);
    await act(() => vi.advanceTimersByTimeAsync(5 * min));
    expect(show).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(4 * min));
    expect(show).toHaveBeenCalledTimes(1);
  });
});
