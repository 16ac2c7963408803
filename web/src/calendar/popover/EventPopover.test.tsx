// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { CalendarEvent } from "../model";
import { londonEvent } from "../model/testEvents";
import { EventPopover } from "./EventPopover";
import type { PopoverHandlers } from "./types";

afterEach(cleanup);

const event = londonEvent;

function show(ev: CalendarEvent, handlers: PopoverHandlers = {}) {
  const onClose = vi.fn();
  render(
    <EventPopover
      event={ev}
      anchor={{ x: 100, y: 100 }}
      displayZone="Europe/London"
      clockFormat="24h"
      accountNames={new Map([["me@example.com", "Me"]])}
      extraZones={[]}
      handlers={handlers}
      onClose={onClose}
    />,
  );
  return { onClose };
}

describe("EventPopover", () => {
  it("offers edit and delete only on writable events, copy whenever the shell gives it", () => {
    const handlers = { edit: vi.fn(), delete: vi.fn(), duplicate: vi.fn() };
    show(event({ accessRole: "reader" }), handlers);
    expect(screen.queryByRole("button", { name: "Edit event" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Delete event" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Copy to another calendar" }));
    expect(handlers.duplicate).toHaveBeenCalledOnce();
  });

  it("closes before it hands an event to delete", () => {
    const order: string[] = [];
    const { onClose } = show(event(), { delete: () => order.push("delete") });
    onClose.mockImplementation(() => order.push("close"));
    fireEvent.click(screen.getByRole("button", { name: "Delete event" }));
    expect(order).toEqual(["close", "delete"]);
  });

  it("answers from the row and shows the new answer at once", () => {
    const answer = vi.fn();
    show(event({ responseStatus: "needsAction" }), { answer });
    fireEvent.click(screen.getByRole("button", { name: "No" }));
    expect(answer).toHaveBeenCalledWith(expect.objectContaining({ id: "ev-1" }), "declined");
    expect(screen.getByRole("button", { name: "No" }).getAttribute("aria-pressed")).toBe("true");
  });

  it("shows the answer as a badge when answering is not offered", () => {
    show(event({ responseStatus: "tentative" }));
    expect(screen.queryByText("Going?")).toBeNull();
    expect(document.querySelector(".rsvp-badge.rsvp-tentative")?.textContent).toBe("Maybe");
  });

  it.each([
    ["a read-only block", "reader", true],
    ["an own block", "owner", false],
  ])("auto-decline on %s: disabled=%s", (_name, accessRole, disabled) => {
    const autoDecline = vi.fn();
    show(event({ eventType: "outOfOffice", accessRole, autoDeclineMode: "declineNone" }), {
      autoDecline,
    });
    const box = screen.getByRole("checkbox", { name: "Auto-decline invitations" });
    expect((box as HTMLInputElement).disabled).toBe(disabled);
    if (!disabled) {
      fireEvent.click(box);
      expect(autoDecline).toHaveBeenCalledWith(expect.anything(), true);
      expect((box as HTMLInputElement).checked).toBe(true);
    }
  });

  it.each([
    ["a location that repeats the call link", " https://zoom.us/j/1 ", "https://zoom.us/j/1", null],
    ["a room, as text", "Conference Room B", null, "📍 Conference Room B"],
    ["an address, linked to the map", "Tokyo Station, Marunouchi", null, "📍 Tokyo Station"],
  ])("place line for %s", (_name, location, meetingUrl, expected) => {
    show(event({ location, meetingUrl }));
    const line = document.querySelector(".popover-place");
    expect(line?.textContent ?? null).toBe(expected);
    if (expected === "📍 Tokyo Station") {
      const link = line?.querySelector("a");
      expect(link?.getAttribute("title")).toBe("Tokyo Station, Marunouchi");
      expect(link?.getAttribute("target")).toBe("_blank");
    }
  });

  it("lists the user first and folds guests past eight", () => {
    const attendees = [
      ...Array.from({ length: 8 }, (_, i) => ({
        email: `g${i}@x.com`,
        name: `Guest ${i}`,
        status: "accepted",
      })),
      { email: "me@example.com", name: "me@example.com", status: "needsAction", self: true },
    ];
    show(event({ attendees }));
    const names = () => [...document.querySelectorAll(".attendee-name")].map((n) => n.textContent);
    expect(names()).toHaveLength(8);
    expect(names()[0]).toBe("You");
    expect(document.querySelector(".attendee-email")?.textContent).toBe(" (me@example.com)");
    fireEvent.click(screen.getByRole("button", { name: "+1 more" }));
    expect(names()).toHaveLength(9);
  });

  it("renders an HTML description without its script and a plain one with links", () => {
    show(
      event({
        description: '<p>Hi<script>window.hit=1</script><img src=x onerror="window.hit=1"></p>',
      }),
    );
    const html = document.querySelector(".popover-description");
    expect(html?.innerHTML).toBe("<p>Hi</p>");
    cleanup();
    show(event({ description: "Notes at https://example.com/n)." }));
    const link = document.querySelector(".description-link");
    expect(link?.getAttribute("href")).toBe("https://example.com/n");
    expect(document.querySelector(".popover-description")?.textContent).toBe(
      "Notes at https://example.com/n).",
    );
  });
});
