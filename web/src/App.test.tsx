// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";

// The first render loads the whole client; allow for a cold start.
vi.setConfig({ testTimeout: 20_000 });
import { App } from "./App";
import { makeProfile } from "./foundation/session/testProfile";
import { json } from "./foundation/testReplies";
import { resetSyncGateForTests } from "./foundation/sync/syncRequest";
import { makeApiFetch } from "./foundation/transport";

const PROFILE = makeProfile({
  accounts: [
    {
      id: "acc_1",
      email: "alex@example.com",
      displayName: "",
      isPrimary: true,
      needsReauth: false,
      lastSyncedAt: null,
      calendars: [
        {
          id: "cal_a",
          summary: "Alex",
          color: "#2383e2",
          accessRole: "owner",
          isPrimary: true,
          hidden: false,
          informational: false,
        },
        {
          id: "cal_b",
          summary: "Team",
          color: "#1a9fb0",
          accessRole: "writer",
          isPrimary: false,
          hidden: false,
          informational: false,
        },
      ],
    },
  ],
});

/** The machine's local date, as the week on screen reckons days, `offset` days on. */
function localDate(offset = 0): string {
  const d = new Date();
  d.setDate(d.getDate() + offset);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

function event(id: string, calendarId: string, title: string) {
  const today = localDate();
  const tomorrow = localDate(1);
  return {
    id,
    title,
    allDay: true,
    startWall: today,
    endWall: tomorrow,
    status: "confirmed",
    busy: true,
    color: "#2383e2",
    calendarId,
    calendarSummary: calendarId,
    accountEmail: "alex@example.com",
    accessRole: "owner",
  };
}

function serve(routes: Record<string, () => Response | Promise<Response>>, log: string[] = []) {
  const native = vi.fn(async (url: string) => {
    const path = url.replace("http://127.0.0.1:8787", "").split("?")[0];
    log.push(path);
    const route = routes[path];
    return route ? route() : json({}, 404);
  });
  vi.stubGlobal(
    "WebSocket",
    class {
      static CONNECTING = 0;
      static OPEN = 1;
      readyState = 0;
      constructor(url: string) {
        log.push(new URL(url).pathname);
      }
      close() {}
    },
  );
  vi.stubGlobal("fetch", makeApiFetch(native as unknown as typeof fetch, "http://127.0.0.1:8787"));
  return native;
}

beforeEach(() => {
  localStorage.clear();
  // Today's local noon, the clock running on from there: the day a test reckons its
  // events on is the day the page shows, even for a run that starts near midnight.
  const noon = new Date();
  noon.setHours(12, 0, 0, 0);
  vi.useFakeTimers({ toFake: ["Date"], shouldAdvanceTime: true });
  vi.setSystemTime(noon);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

test("signed out, the sign-in screen offers Google sign-in", async () => {
  serve({ "/api/me": () => json({ error: "unauthorized" }, 401) });
  render(<App />);
  expect(await screen.findByRole("link", { name: "Sign in with Google" })).toBeTruthy();
});

test("signed in, the layout lists the calendars and hides a hidden calendar's events", async () => {
  let profile = PROFILE;
  serve({
    "/api/me": () => json(profile),
    "/api/settings": () => json({}),
    "/api/sync": () => json({}),
    "/api/events": () =>
      json({ events: [event("e1", "cal_a", "Planning"), event("e2", "cal_b", "Standup")] }),
    "/api/calendars/cal_b": () => {
      profile = {
        ...profile,
        accounts: [
          {
            ...profile.accounts[0],
            calendars: profile.accounts[0].calendars.map((c) =>
              c.id === "cal_b" ? { ...c, hidden: true } : c,
            ),
          },
        ],
      };
      return json({});
    },
  });
  render(<App />);
  expect(await screen.findByText("Standup")).toBeTruthy();
  expect(screen.getByText("Planning")).toBeTruthy();
  fireEvent.click(
    document.querySelector("[data-calendar-id=cal_b] .calendar-toggle") as HTMLElement,
  );
  await waitFor(() => expect(screen.queryByText("Standup")).toBeNull());
  expect(screen.getByText("Planning")).toBeTruthy();
});

test("a refused calendar change shows the error and rolls back", async () => {
  let refuse!: (reply: Response) => void;
  serve({
    "/api/me": () => json(PROFILE),
    "/api/settings": () => json({}),
    "/api/events": () => json({ events: [event("e2", "cal_b", "Standup")] }),
    "/api/calendars/cal_b": () => new Promise<Response>((resolve) => (refuse = resolve)),
  });
  render(<App />);
  await screen.findByText("Standup");
  const toggle = document.querySelector("[data-calendar-id=cal_b] .calendar-toggle") as HTMLElement;
  fireEvent.click(toggle);
  // Optimistic: the calendar's events leave before the service has answered.
  await waitFor(() => expect(screen.queryByText("Standup")).toBeNull());
  expect(refuse).toBeTypeOf("function");
  await act(async () => refuse(json({ error: "nope" }, 500)));
  expect(await screen.findByText("Couldn't save the change; reverted")).toBeTruthy();
  await waitFor(() => expect(screen.getByText("Standup")).toBeTruthy());
});

test("a 401 while signed in brings back the sign-in screen and keeps the token", async () => {
  localStorage.setItem("desktop-token", "tok");
  let events = () => json({ events: [] });
  serve({
    "/api/me": () => json(PROFILE),
    "/api/settings": () => json({}),
    "/api/events": () => events(),
  });
  render(<App />);
  await screen.findByText("Team");
  events = () => json({ error: "unauthorized" }, 401);
  await act(async () => {
    fireEvent.keyDown(window, { key: "ArrowRight" });
  });
  expect(await screen.findByRole("link", { name: "Sign in with Google" })).toBeTruthy();
  expect(localStorage.getItem("desktop-token")).toBe("tok");
});

test("once signed in, loads task data, settings, events, then the socket and the sync", async () => {
  localStorage.setItem("tasks-open", "1");
  resetSyncGateForTests();
  const log: string[] = [];
  serve(
    {
      "/api/me": () => json(PROFILE),
      "/api/settings": () => json({}),
      "/api/tasks": () => json({}),
      "/api/sync": () => json({}),
      "/api/events": () => json({ events: [] }),
    },
    log,
  );
  render(<App />);
  await waitFor(() => expect(log).toContain("/api/sync"));
  const order = ["/api/me", "/api/tasks", "/api/settings", "/api/events", "/api/ws", "/api/sync"];
  expect(order.map((path) => log.indexOf(path))).toEqual(
    order.map((path) => log.indexOf(path)).sort((a, b) => a - b),
  );
  expect(order.every((path) => log.includes(path))).toBe(true);
});

test("the palette takes the keys while open and gives them back when closed", async () => {
  serve({
    "/api/me": () => json(PROFILE),
    "/api/settings": () => json({}),
    "/api/events": () => json({ events: [] }),
  });
  render(<App />);
  await screen.findByText("Team");
  fireEvent.keyDown(window, { key: "/" });
  await screen.findByRole("dialog", { name: "Quick actions and capture" });
  // Every other shortcut is suppressed while the palette is open.
  fireEvent.keyDown(window, { key: "d" });
  expect(document.querySelector(".view-day")).toBeNull();
  fireEvent.keyDown(window, { key: "k", ctrlKey: true });
  await waitFor(() => expect(document.querySelector(".quickadd-panel")).toBeNull());
  fireEvent.keyDown(window, { key: "p", ctrlKey: true });
  await screen.findByRole("dialog", { name: "Quick actions and capture" });
  fireEvent.keyDown(window, { key: "p", ctrlKey: true });
  await waitFor(() => expect(document.querySelector(".quickadd-panel")).toBeNull());
  fireEvent.keyDown(window, { key: "d" });
  await waitFor(() => expect(document.querySelector(".view-day")).not.toBeNull());

  fireEvent.keyDown(window, { key: "?" });
  const help = await screen.findByRole("dialog", { name: "Keyboard shortcuts" });
  expect(help.textContent).toContain("Create event");
  expect(help.textContent).toContain("Jump to today");
  fireEvent.keyDown(window, { key: "Escape" });
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  // Opening the palette acknowledged the introduction; the trigger stays.
  expect(screen.getByText("Capture anything…")).not.toBeNull();
  expect(screen.queryByRole("note")).toBeNull();
});

test("the host's palette event opens the palette, and a second one leaves it open", async () => {
  serve({
    "/api/me": () => json(PROFILE),
    "/api/settings": () => json({}),
    "/api/events": () => json({ events: [] }),
  });
  render(<App />);
  await screen.findByText("Team");
  window.dispatchEvent(new CustomEvent("app:open-palette"));
  await screen.findByRole("dialog", { name: "Quick actions and capture" });
  // A shortcut pressed twice brings the palette forward; it does not toggle it away.
  window.dispatchEvent(new CustomEvent("app:open-palette"));
  fireEvent.keyDown(window, { key: "d" });
  expect(screen.getByRole("dialog", { name: "Quick actions and capture" })).not.toBeNull();
});
