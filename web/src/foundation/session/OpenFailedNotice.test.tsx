// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { en } from "../../lang/en";
import { OPEN_FAILED_EVENT } from "../bridge";
import type { Translate } from "../shell/translate";
import { OpenFailedNotice } from "./OpenFailedNotice";

const t = ((key: keyof typeof en) => en[key]) as Translate;
const fail = (url: string) =>
  act(() => {
    window.dispatchEvent(new CustomEvent(OPEN_FAILED_EVENT, { detail: { url, reason: "x" } }));
  });

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

test("shows the latest address that could not be opened, copies it, and goes when dismissed", async () => {
  const writeText = vi.fn(() => Promise.resolve());
  vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
  render(<OpenFailedNotice t={t} signedIn={false} />);
  expect(screen.queryByRole("alert")).toBeNull();

  fail("https://example.com/first");
  fail("http://127.0.0.1:8787/auth/google/start?client=desktop&scheme=ferrowin");
  const field = screen.getByRole<HTMLInputElement>("textbox");
  expect(field.value).toBe(
    "http://127.0.0.1:8787/auth/google/start?client=desktop&scheme=ferrowin",
  );
  expect(screen.getByRole("alert").textContent).toContain(en["err.openFailed"]);

  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
  });
  expect(writeText).toHaveBeenCalledWith(field.value);
  expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy();

  // A new failure shows its own address, ready to copy again.
  fail("https://example.com/terms/");
  expect(screen.getByRole<HTMLInputElement>("textbox").value).toBe("https://example.com/terms/");
  expect(screen.getByRole("button", { name: "Copy" })).toBeTruthy();

  fireEvent.click(screen.getByRole("button", { name: en["action.dismiss"] }));
  expect(screen.queryByRole("alert")).toBeNull();
});

test("falls back to copying the selected field when the clipboard is refused", async () => {
  vi.stubGlobal("navigator", {
    ...navigator,
    clipboard: { writeText: () => Promise.reject(new Error("denied")) },
  });
  const execCommand = vi.fn(() => true);
  document.execCommand = execCommand;
  render(<OpenFailedNotice t={t} signedIn={false} />);
  fail("https://example.com/privacy/");
  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
  });
  expect(execCommand).toHaveBeenCalledWith("copy");
  expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy();
});

test("goes once the calendar comes up, and a failure while it shows stays until dismissed", () => {
  const signIn = "http://127.0.0.1:8787/auth/google/start?client=desktop&scheme=ferrowin";
  const { rerender } = render(<OpenFailedNotice t={t} signedIn={false} />);
  fail(signIn);
  expect(screen.getByRole("alert")).toBeTruthy();
  // The user opened the address by hand and the sign-in came back.
  rerender(<OpenFailedNotice t={t} signedIn={true} />);
  expect(screen.queryByRole("alert")).toBeNull();

  // A map link that could not be opened over the calendar is the user's to dismiss.
  fail("https://www.google.com/maps/search/?api=1&query=Tokyo");
  rerender(<OpenFailedNotice t={t} signedIn={true} />);
  expect(screen.getByRole<HTMLInputElement>("textbox").value).toContain("maps");

  // Signing in again from the calendar ("Try again" on an auth error): the
  // profile reloads behind the splash, then the calendar comes back.
  fail(signIn);
  rerender(<OpenFailedNotice t={t} signedIn={false} />);
  expect(screen.getByRole("alert")).toBeTruthy();
  rerender(<OpenFailedNotice t={t} signedIn={true} />);
  expect(screen.queryByRole("alert")).toBeNull();
});
