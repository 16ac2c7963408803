// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, expect, test } from "vitest";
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

test("the introduction's button marks it seen", () => {
  let seen = 0;
  render(<CaptureHint t={translatorFor("en")} onSeen={() => seen++} />);
  screen.getByRole("button", { name: "Got it" }).click();
  expect(seen).toBe(1);
});
