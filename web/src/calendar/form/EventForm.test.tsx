// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { timedDraft } from "./draft";
import { EventForm, type EventFormProps } from "./EventForm";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function open(over: Partial<EventFormProps> = {}) {
  const props: EventFormProps = {
    mode: "create",
    initial: { ...timedDraft("2026-05-05", 600, 660, "cal-1", "UTC"), title: "Plan" },
    calendars: [{ id: "cal-1", summary: "Work", accountLabel: "me@example.com", color: "#36c" }],
    clockFormat: "24h",
    displayZone: "UTC",
    extraZones: [],
    deviceZone: "UTC",
    meetAttached: false,
    onSubmit: vi.fn(),
    onClose: vi.fn(),
    ...over,
  };
  render(<EventForm {...props} />);
  return props;
}

const title = () => screen.getByRole("textbox", { name: "Event title" });
const guests = () => screen.getByRole("textbox", { name: "Add guests" });

describe("EventForm", () => {
  // The input-method grace is reckoned on performance.now(), which fake timers hold
  // still: only the time the test moves on passes between the events.
  it("does not submit on the Enter that confirms an input-method conversion", () => {
    vi.useFakeTimers();
    const { onSubmit } = open();
    fireEvent.keyDown(title(), { key: "Enter", keyCode: 229 });
    fireEvent.keyDown(title(), { key: "Enter", isComposing: true });
    fireEvent.compositionEnd(title());
    fireEvent.keyDown(title(), { key: "Enter" });
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it("submits on Enter once the conversion is over", () => {
    vi.useFakeTimers();
    const { onSubmit } = open();
    fireEvent.compositionEnd(title());
    vi.advanceTimersByTime(60);
    fireEvent.keyDown(title(), { key: "Enter" });
    expect(onSubmit).toHaveBeenCalledOnce();
  });

  it("keeps Create disabled while the title is blank", () => {
    open({ initial: timedDraft("2026-05-05", 600, 660, "cal-1", "UTC") });
    expect((screen.getByRole("button", { name: "Create" }) as HTMLButtonElement).disabled).toBe(
      true,
    );
  });

  it("turns typed addresses into pills and adds what is left on submit", () => {
    const { onSubmit } = open();
    fireEvent.change(guests(), { target: { value: "a@x.com, bob, c@y" } });
    expect(screen.getByRole("button", { name: "Remove a@x.com" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Remove bob" })).toBeNull();
    expect((guests() as HTMLInputElement).value).toBe("c@y");
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(onSubmit).toHaveBeenCalledWith(expect.objectContaining({ attendees: "a@x.com, c@y" }));
  });

  it("removes the last guest with Backspace in the empty input", () => {
    open({
      initial: {
        ...timedDraft("2026-05-05", 600, 660, "cal-1", "UTC"),
        attendees: "a@x.com, b@y.com",
      },
    });
    fireEvent.keyDown(guests(), { key: "Backspace" });
    expect(screen.queryByRole("button", { name: "Remove b@y.com" })).toBeNull();
    expect(screen.getByRole("button", { name: "Remove a@x.com" })).toBeTruthy();
  });

  it("searches contacts after a quiet spell and drops those already added", async () => {
    vi.useFakeTimers();
    const searchContacts = vi.fn(async () => [
      { email: "a@x.com", name: "Ann" },
      { email: "dan@x.com", name: "Dan" },
    ]);
    open({
      initial: { ...timedDraft("2026-05-05", 600, 660, "cal-1", "UTC"), attendees: "A@x.com" },
      searchContacts,
    });
    fireEvent.change(guests(), { target: { value: "d" } });
    fireEvent.change(guests(), { target: { value: "da" } });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(200);
    });
    expect(searchContacts).not.toHaveBeenCalled();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(100);
    });
    expect(searchContacts).toHaveBeenCalledExactlyOnceWith("da");
    expect(screen.queryByText("Ann")).toBeNull();
    fireEvent.click(screen.getByText("Dan"));
    expect(
      screen.getByRole("button", { name: "Remove dan@x.com" }).parentElement?.textContent,
    ).toContain("Dan");
  });

  it("moves a weekly preset with the start date", () => {
    const onSubmit = vi.fn();
    open({ onSubmit });
    fireEvent.change(screen.getByRole("combobox", { name: "Repeats" }), {
      target: { value: "weekly" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Edit date and time" }));
    fireEvent.change(screen.getByLabelText("Start date"), { target: { value: "2026-05-07" } });
    expect(
      (screen.getByRole("combobox", { name: "Repeats" }) as HTMLSelectElement).selectedOptions[0]
        ?.textContent,
    ).toBe("Weekly on Thursday");
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(onSubmit).toHaveBeenCalledWith(
      expect.objectContaining({
        startDate: "2026-05-07",
        endDate: "2026-05-07",
        repeat: expect.objectContaining({ freq: "weekly", byDay: ["TH"] }),
      }),
    );
  });
});
