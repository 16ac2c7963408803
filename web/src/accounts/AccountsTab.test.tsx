// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import type { Profile } from "../foundation/session/profile";
import { translatorFor } from "../lang";
import { AccountsTab, type AccountsTabProps } from "./AccountsTab";

afterEach(cleanup);

const t = translatorFor("en");
const NOW = "2026-01-10T12:00:00Z";

const PROFILE: Profile = {
  userId: "u",
  push: true,
  degraded: false,
  maps: true,
  jpTransit: true,
  accounts: [
    {
      id: "a1",
      email: "ana@example.com",
      displayName: "Personal",
      isPrimary: true,
      needsReauth: false,
      lastSyncedAt: Date.parse(NOW) - 3 * 3_600_000,
      calendars: [],
    },
    {
      id: "a2",
      email: "ana@work.example",
      displayName: "",
      isPrimary: false,
      needsReauth: true,
      lastSyncedAt: null,
      calendars: [],
    },
  ],
};

function renderTab(over: Partial<AccountsTabProps> = {}) {
  const props: AccountsTabProps = {
    profile: PROFILE,
    syncStatus: { push: false, localService: false, degraded: false, lastSync: null },
    now: NOW,
    timeFormat: "24h",
    locale: "en",
    onRename: vi.fn(),
    onMakePrimary: vi.fn(),
    onDisconnect: vi.fn(),
    onSignOut: vi.fn(),
    t,
    ...over,
  };
  const view = render(<AccountsTab {...props} />);
  return { props, view };
}

const nameField = (email: string) =>
  screen.getByRole("textbox", { name: `Name for ${email}` }) as HTMLInputElement;

test("rows show the anchor, the primary badge, sync or reconnect, and make-primary on the others", () => {
  renderTab();
  expect(document.querySelector(".account-card strong")?.textContent).toBe("ana@example.com");
  const rows = document.querySelectorAll(".account-row");
  expect(rows[0].textContent).toContain("Primary");
  expect(rows[0].textContent).toContain("Synced 3h ago");
  expect(rows[0].textContent).not.toContain("Make primary");
  expect(rows[1].querySelector(".reauth")?.getAttribute("href")).toBe("/auth/google/start");
  expect(rows[1].textContent).toContain("Make primary");
  expect(document.querySelector(".sync-status")?.textContent).toBe(
    "Calendars refresh automatically every few minutes",
  );
});

test.each([
  ["  Main  ", "Main", "Main"],
  ["   ", null, "Personal"],
  ["Personal", null, "Personal"],
])("leaving the name field holding %j renames to %j", (typed, sent, shown) => {
  const { props } = renderTab();
  const field = nameField("ana@example.com");
  fireEvent.change(field, { target: { value: typed } });
  fireEvent.blur(field);
  if (sent === null) expect(props.onRename).not.toHaveBeenCalled();
  else expect(props.onRename).toHaveBeenCalledWith("a1", sent);
  expect(field.value).toBe(shown);
});

test("a typed name is kept when the dialog closes without leaving the field", () => {
  const { props, view } = renderTab();
  fireEvent.change(nameField("ana@work.example"), { target: { value: "Work" } });
  view.unmount();
  expect(props.onRename).toHaveBeenCalledWith("a2", "Work");
});

test("disconnecting asks once in place before it reports", () => {
  const { props } = renderTab();
  const row = document.querySelectorAll(".account-row")[1] as HTMLElement;
  fireEvent.click(row.querySelector("button.danger")!);
  expect(props.onDisconnect).not.toHaveBeenCalled();
  expect(row.textContent).toContain("Disconnect ana@work.example?");
  fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
  fireEvent.click(row.querySelector("button.danger")!);
  fireEvent.click(row.querySelector(".confirm button.danger")!);
  expect(props.onDisconnect).toHaveBeenCalledWith("a2");
});
