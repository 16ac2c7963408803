import { describe, expect, it } from "vitest";
import { calendarFileFromLink } from "./calendar-file-link";

describe("calendar files opened with the application", () => {
  it.each([
    ["ferrowin://auth?code=abc", null],
    ["ferrowin://import?name=x.ics", null],
    ["https://example.org/import?ics=BEGIN", null],
    ["not a link", null],
  ])("%s is not a calendar file", (link, expected) => {
    expect(calendarFileFromLink(link)).toBe(expected);
  });

  it("carries the host's name and the file's text, decoded", async () => {
    const text = "BEGIN:VCALENDAR\r\nSUMMARY:Café & tea + cake\r\nEND:VCALENDAR\r\n";
    const encoded = Array.from(new TextEncoder().encode(text), (b) =>
      /[A-Za-z0-9\-._~]/.test(String.fromCharCode(b))
        ? String.fromCharCode(b)
        : "%" + b.toString(16).toUpperCase().padStart(2, "0"),
    ).join("");
    const file = calendarFileFromLink(`ferrowin://import?name=Invite%20A.ics&ics=${encoded}`);
    expect(file?.name).toBe("Invite A.ics");
    expect(file?.type).toBe("text/calendar");
    expect(await file?.text()).toBe(text);
  });
});
