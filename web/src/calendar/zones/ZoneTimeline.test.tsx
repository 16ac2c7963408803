// @vitest-environment jsdom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { translatorFor } from "../../lang";
import type { ClockFormat } from "../time";
import { ZoneTimeline, type TimelineDraft } from "./ZoneTimeline";

const en = translatorFor("en");

// One pixel of the track is one minute of the day.
const TRACK_WIDTH = 1440;

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (
    this: HTMLElement,
  ) {
    const width = this.classList.contains("tzt-track") ? TRACK_WIDTH : 0;
    return { x: 0, y: 0, left: 0, top: 0, right: width, bottom: 0, width, height: 0 } as DOMRect;
  });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const tokyoNine: TimelineDraft = {
  startDate: "2026-01-15",
  startTime: "09:00",
  endDate: "2026-01-15",
  endTime: "10:00",
  tz: "Asia/Tokyo",
};

/** The timeline over a draft the test owns, as the form owns it. */
function mount(
  initial: TimelineDraft,
  opts: { displayZone?: string; extraZones?: string[]; clockFormat?: ClockFormat } = {},
) {
  const changes: Partial<TimelineDraft>[] = [];
  const onClose = vi.fn();
  let current = initial;
  function Host() {
    const [draft, setDraft] = useState(initial);
    current = draft;
    return (
      <ZoneTimeline
        draft={draft}
        displayZone={opts.displayZone ?? "Europe/London"}
        extraZones={opts.extraZones ?? []}
        clockFormat={opts.clockFormat ?? "24h"}
        locale="en"
        t={en}
        onChange={(patch) => {
          changes.push(patch);
          setDraft((d) => ({ ...d, ...patch }));
        }}
        onClose={onClose}
      />
    );
  }
  const view = render(<Host />);
  const $ = (selector: string) => view.container.querySelector(selector) as HTMLElement;
  const $$ = (selector: string) => [...view.container.querySelectorAll<HTMLElement>(selector)];
  return { view, $, $$, changes, onClose, draft: () => current };
}

/** Presses on an element, travels by the given pixel steps, and lets go. */
function drag(target: HTMLElement, track: HTMLElement, steps: number[]) {
  fireEvent.pointerDown(target, { clientX: 500, pointerId: 1 });
  for (const dx of steps) fireEvent.pointerMove(track, { clientX: 500 + dx, pointerId: 1 });
  fireEvent.pointerUp(track, { clientX: 500 + (steps.at(-1) ?? 0), pointerId: 1 });
}

describe("the zone timeline's rows", () => {
  it("lists the draft's zone first, then the display and extra zones once each", () => {
    const { $$ } = mount(tokyoNine, {
      displayZone: "Europe/London",
      extraZones: ["America/New_York", "Asia/Tokyo", "Europe/London"],
    });
    const rows = $$(".tzt-label");
    expect(rows.map((r) => r.classList.contains("source"))).toEqual([true, false, false]);
    // 09:00 in Tokyo is midnight in London and 19:00 the evening before in New York.
    expect(rows.map((r) => r.lastElementChild?.textContent)).toEqual([
      "09:00 – 10:00",
      "00:00 – 01:00",
      "19:00 – 20:00",
    ]);
    expect($$(".tzt-row")).toHaveLength(3);
    expect($$(".tzt-row").every((r) => r.querySelectorAll(".tzt-cell").length === 24)).toBe(true);
  });

  it("shades each row by the local day and night during the draft zone's day", () => {
    const { $$ } = mount(tokyoNine, { displayZone: "Europe/London" });
    const phase = (row: number, hour: number) =>
      [...$$(".tzt-row")[row].children[hour].classList].find((c) => c.startsWith("phase-"));
    // Tokyo's own row: midnight is night, noon is day.
    expect([phase(0, 0), phase(0, 12)]).toEqual(["phase-night", "phase-day"]);
    // London runs nine hours behind: Tokyo's 09:00 is London's midnight, Tokyo's
    // 21:00 London's noon.
    expect([phase(1, 9), phase(1, 21)]).toEqual(["phase-night", "phase-day"]);
  });

  it.each([
    ["24h", ["00", "03", "06", "09", "12", "15", "18", "21"]],
    ["12h", ["12 AM", "3 AM", "6 AM", "9 AM", "12 PM", "3 PM", "6 PM", "9 PM"]],
  ] as const)("ticks the axis every three hours (%s)", (clockFormat, ticks) => {
    const { $$ } = mount(tokyoNine, { clockFormat });
    expect($$(".tzt-axis span").map((s) => s.textContent?.replace(/\s/g, " "))).toEqual(ticks);
  });

  it("exposes the band as a slider over the day with the source zone's times", () => {
    const { $ } = mount(tokyoNine);
    const band = $(".tzt-band");
    expect(band.getAttribute("role")).toBe("slider");
    expect([band.getAttribute("aria-valuemin"), band.getAttribute("aria-valuemax")]).toEqual([
      "0",
      "1440",
    ]);
    expect(band.getAttribute("aria-valuenow")).toBe("540");
    expect(band.getAttribute("aria-valuetext")).toBe("09:00 to 10:00");
    expect([band.style.left, band.style.width]).toEqual([
      `${(540 / 1440) * 100}%`,
      `${(60 / 1440) * 100}%`,
    ]);
  });
});

describe("dragging the band", () => {
  it.each([
    // part, pointer steps in minutes, resulting draft start and end
    ["band", [40], ["2026-01-15", "09:45", "2026-01-15", "10:45"]],
    ["band", [7], ["2026-01-15", "09:00", "2026-01-15", "10:00"]],
    // Every move counts from the press, not from the previous move.
    ["band", [20, 40, -40], ["2026-01-15", "08:15", "2026-01-15", "09:15"]],
    // Pushed past the day's end, it stops with its end at the next midnight.
    ["band", [1000], ["2026-01-15", "23:00", "2026-01-16", "00:00"]],
    ["band", [-1000], ["2026-01-15", "00:00", "2026-01-15", "01:00"]],
    ["end", [-300], ["2026-01-15", "09:00", "2026-01-15", "09:15"]],
    ["end", [90], ["2026-01-15", "09:00", "2026-01-15", "11:30"]],
    ["start", [120], ["2026-01-15", "09:45", "2026-01-15", "10:00"]],
    ["start", [-30], ["2026-01-15", "08:30", "2026-01-15", "10:00"]],
  ] as const)("%s by %o", (part, steps, [startDate, startTime, endDate, endTime]) => {
    const { $, draft } = mount(tokyoNine);
    const target = part === "band" ? $(".tzt-band") : $(`.tzt-handle.${part}`);
    drag(target, $(".tzt-track"), [...steps]);
    expect(draft()).toEqual({ ...tokyoNine, startDate, startTime, endDate, endTime });
  });

  it("writes the draft on every move and not after letting go", () => {
    const { $, changes } = mount(tokyoNine);
    const track = $(".tzt-track");
    drag($(".tzt-band"), track, [15, 30]);
    expect(changes.map((c) => c.startTime)).toEqual(["09:15", "09:30"]);
    fireEvent.pointerMove(track, { clientX: 900, pointerId: 1 });
    expect(changes).toHaveLength(2);
  });

  it("redraws the band and the zone rows as the draft changes", () => {
    const { $, $$ } = mount(tokyoNine, { displayZone: "Europe/London" });
    drag($(".tzt-band"), $(".tzt-track"), [60]);
    expect($(".tzt-band").getAttribute("aria-valuenow")).toBe("600");
    expect($$(".tzt-label")[1].lastElementChild?.textContent).toBe("01:00 – 02:00");
  });
});

describe("closing the timeline", () => {
  it("closes on Escape without letting the form beneath see the key", () => {
    const { onClose } = mount(tokyoNine);
    const formKeys = vi.fn();
    window.addEventListener("keydown", formKeys);
    act(() => {
      document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    window.removeEventListener("keydown", formKeys);
    expect(onClose).toHaveBeenCalledOnce();
    expect(formKeys).not.toHaveBeenCalled();
  });

  it("closes on a press outside, not on one inside", () => {
    const { $, onClose } = mount(tokyoNine);
    fireEvent.mouseDown($(".tzt-hint"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.body);
    expect(onClose).toHaveBeenCalledOnce();
  });
});
