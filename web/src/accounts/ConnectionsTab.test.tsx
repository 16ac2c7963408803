// @vitest-environment jsdom
import { cleanup, fireEvent, render, within } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import type { Account, Connection } from "../foundation/session/profile";
import { translatorFor } from "../lang";
import { ConnectionsTab, taskListsOf, type ConnectionsTabProps } from "./ConnectionsTab";

afterEach(cleanup);

const t = translatorFor("en");
const NOW = Date.UTC(2026, 0, 10, 12);

const account = (id: string): Account => ({
  id,
  email: `${id}@example.com`,
  displayName: "",
  isPrimary: id === "a1",
  needsReauth: false,
  lastSyncedAt: null,
  calendars: [],
});

const connection = (over: Partial<Connection>): Connection => ({
  id: "k",
  provider: "google-tasks",
  accountId: "a1",
  displayName: "",
  needsReauth: false,
  needsWriteScope: false,
  lastSyncedAt: NOW - 5 * 60_000,
  ...over,
});

function renderTab(over: Partial<ConnectionsTabProps> = {}) {
  const props: ConnectionsTabProps = {
    accounts: [account("a1"), account("a2"), account("a3")],
    connections: [],
    lists: [],
    nowMs: NOW,
    onOpen: vi.fn(),
    onToggleList: vi.fn(),
    onDisconnect: vi.fn(),
    t,
    ...over,
  };
  render(<ConnectionsTab {...props} />);
  return props;
}

const row = (accountId: string) =>
  within(document.querySelector<HTMLElement>(`.connection-row[data-account-id="${accountId}"]`)!);
const links = (scope: ReturnType<typeof row>) =>
  scope.queryAllByRole("link").map((a) => [a.textContent, a.getAttribute("href")]);

test("each account shows its Google Tasks state with the matching actions", () => {
  renderTab({
    connections: [
      connection({ id: "g1", accountId: "a1", needsWriteScope: true }),
      connection({ id: "g2", accountId: "a2", needsReauth: true, needsWriteScope: true }),
    ],
  });
  // Read-only: "Allow completing tasks" and the sync status.
  expect(row("a1").getByText("Synced 5m ago")).toBeTruthy();
  expect(links(row("a1"))).toEqual([["Allow completing tasks", "/auth/google/start?tasks=1"]]);
  // Expired wins over read-only.
  expect(row("a2").getByText("Access expired")).toBeTruthy();
  expect(links(row("a2"))).toEqual([["Reconnect", "/auth/google/start?tasks=1"]]);
  expect(row("a2").getByRole("button", { name: "Disconnect" })).toBeTruthy();
  // No connection: only "Enable".
  expect(row("a3").getByText("Not connected")).toBeTruthy();
  expect(links(row("a3"))).toEqual([["Enable", "/auth/google/start?tasks=1"]]);
  expect(row("a3").queryByRole("button")).toBeNull();
});

test("without a TickTick connection the block offers only Connect TickTick", () => {
  renderTab();
  const block = within(document.querySelector<HTMLElement>('[data-provider="ticktick"]')!);
  expect(block.getByText("Not connected")).toBeTruthy();
  expect(links(block)).toEqual([["Connect TickTick", "/auth/ticktick/start"]]);
  expect(block.queryByRole("button")).toBeNull();
});

test("list switches follow the task data per connection; flipping one reports it", () => {
  const props = renderTab({
    connections: [
      connection({ id: "g1", accountId: "a1" }),
      connection({ id: "tt", provider: "ticktick", accountId: null, displayName: "me@tick" }),
    ],
    lists: taskListsOf([
      { id: "l1", connectionId: "g1", title: "Groceries", hidden: false },
      { id: "l2", connectionId: "tt", title: "Inbox", hidden: true },
      { id: "l3", connectionId: "g1", title: "Work", hidden: true },
      { bogus: true },
    ]),
  });
  expect(props.onOpen).toHaveBeenCalledTimes(1);
  const google = row("a1").getAllByRole("switch") as HTMLInputElement[];
  expect(google.map((s) => [s.parentElement?.textContent, s.checked])).toEqual([
    ["Groceries", true],
    ["Work", false],
  ]);
  const block = within(document.querySelector<HTMLElement>('[data-provider="ticktick"]')!);
  expect(block.getByText("me@tick")).toBeTruthy();
  expect((block.getByRole("switch") as HTMLInputElement).checked).toBe(false);
  fireEvent.click(google[0]);
  expect(props.onToggleList).toHaveBeenCalledWith("l1", true);
  fireEvent.click(block.getByRole("button", { name: "Disconnect" }));
  expect(props.onDisconnect).toHaveBeenCalledWith("tt");
});
