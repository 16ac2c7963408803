// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, test } from "vitest";
import { viewRange } from "../../calendar/time";
import { translatorFor } from "../../lang";
import { CaptureHint, showsCaptureHint, TopBar } from "./TopBar";

afterEach(cleanup);

const noop = () => undefined;

function renderBar(fields: { quickAddAvailable: boolean }) {
  render(
    <TopBar
      view="week"
      anchor="2026-03-04"
      range={viewRange("week", "2026-03-04")}
      today="2026-03-04"
      locale="en"
      sidebarOpen
      tasksOpen
      captureHintSeen={false}
      onShowSidebar={noop}
      onMonthView={noop}
      onToday={noop}
      onOpenPalette={noop}
      onCaptureHintSeen={noop}
      onOpenSettings={noop}
      onOpenTasks={noop}
      t={translatorFor("en")}
      {...fields}
    />,
  );
}

test.each([
  [true, false, true],
  [true, true, false],
  [false, false, false],
])(
  "quick add %s, banner shown %s: introduction bubble %s",
  (quickAddAvailable, bannersShown, bubble) => {
    expect(showsCaptureHint({ quickAddAvailable, captureHintSeen: false, bannersShown })).toBe(
      bubble,
    );
    expect(showsCaptureHint({ quickAddAvailable, captureHintSeen: true, bannersShown })).toBe(
      false,
    );
    renderBar({ quickAddAvailable });
    expect(screen.queryByText("Capture anything…") !== null).toBe(quickAddAvailable);
  },
);

describe("navigation controls", () => {
  test.each([
    ["day", "Day", "Previous day", "Next day"],
    ["3days", "3 days", "Previous 3 days", "Next 3 days"],
    ["week", "Week", "Previous week", "Next week"],
    ["month", "Month", "Previous month", "Next month"],
    ["year", "Year", "Previous year", "Next year"],
  ] as const)(
    "in the %s view the switcher shows %s and the steps say so",
    (view, label, prev, next) => {
      const steps: number[] = [];
      const views: string[] = [];
      render(
        <TopBar
          view={view}
          anchor="2026-03-04"
          range={viewRange(view, "2026-03-04")}
          today="2026-03-04"
          locale="en"
          sidebarOpen
          tasksOpen
          quickAddAvailable={false}
          captureHintSeen
          onShowSidebar={noop}
          onMonthView={noop}
          onToday={noop}
          onStep={(d) => steps.push(d)}
          onView={(v) => views.push(v)}
          onOpenPalette={noop}
          onCaptureHintSeen={noop}
          onOpenSettings={noop}
          onOpenTasks={noop}
          t={translatorFor("en")}
        />,
      );
      const switcher = within(screen.getByRole("group", { name: "View" }));
      const pressed = switcher.getAllByRole("button", { pressed: true });
      expect(pressed.map((b) => b.textContent)).toEqual([label]);
      // The current view is not switched to again; another one is.
      fireEvent.click(pressed[0]);
      fireEvent.click(switcher.getByRole("button", { name: view === "year" ? "Day" : "Year" }));
      expect(views).toEqual([view === "year" ? "day" : "year"]);
      fireEvent.click(screen.getByRole("button", { name: prev }));
      fireEvent.click(screen.getByRole("button", { name: next }));
      expect(steps).toEqual([-1, 1]);
      // "Today" is there even while today is on screen (the chip is not).
      expect(screen.getAllByRole("button", { name: "Today" })).toHaveLength(1);
    },
  );
});

test("the introduction's button marks it seen", () => {
  let seen = 0;
  render(<CaptureHint t={translatorFor("en")} onSeen={() => seen++} />);
  screen.getByRole("button", { name: "Got it" }).click();
  expect(seen).toBe(1);
});
