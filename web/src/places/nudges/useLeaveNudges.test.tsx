// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { CalendarEvent } from "../../calendar/model";
import { useLeaveNudges, type LeaveNudgeOptions } from "./useLeaveNudges";

afterEach(cleanup);

function ev(id: string, startUtc: string): CalendarEvent {
  return {
    id,
    title: "Standup",
    allDay: false,
    startWall: "",
    endWall: "",
    startUtc,
    endUtc: startUtc,
    status: "confirmed",
    busy: true,
    color: "#000",
    calendarId: "c",
    calendarSummary: "Work",
    accountEmail: "me@example.com",
    accessRole: "owner",
  };
}

function Harness(o: LeaveNudgeOptions) {
  useLeaveNudges(o);
  return null;
}

const calendars = { hidden: new Set<string>(), informational: new Set<string>() };

describe("leave nudges", () => {
  it("nudges once per event per page life, even after a move or reload", () => {
    const send = vi.fn();
    const base: LeaveNudgeOptions = {
      active: true,
      events: [ev("a", "2026-05-05T09:10:00Z")],
      now: "2026-05-05T09:00:00Z",
      leadMinutes: 5,
      calendars,
      clockFormat: "24h",
      locale: "en",
      primaryZone: "UTC",
      noTitle: "(no title)",
      send,
    };
    const { rerender } = render(<Harness {...base} />);
    expect(send).not.toHaveBeenCalled();
    rerender(<Harness {...base} now="2026-05-05T09:05:00Z" />);
    expect(send).toHaveBeenCalledExactlyOnceWith("Standup", "09:10");
    rerender(
      <Harness {...base} now="2026-05-05T09:06:00Z" events={[ev("a", "2026-05-05T09:08:00Z")]} />,
    );
    expect(send).toHaveBeenCalledTimes(1);
  });

  it("does nothing while inactive (outside the host, signed out or switched off)", () => {
    const send = vi.fn();
    render(
      <Harness
        active={false}
        events={[ev("a", "2026-05-05T09:01:00Z")]}
        now="2026-05-05T09:00:00Z"
        leadMinutes={5}
        calendars={calendars}
        clockFormat="24h"
        locale="en"
        primaryZone="UTC"
        noTitle="(no title)"
        send={send}
      />,
    );
    expect(send).not.toHaveBeenCalled();
  });
});
