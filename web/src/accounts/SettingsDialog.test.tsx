// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { translatorFor } from "../lang";
import { DEFAULT_SETTINGS } from "./settings";
import { SettingsDialog, type SettingsDialogProps } from "./SettingsDialog";

afterEach(cleanup);

function renderDialog(over: Partial<SettingsDialogProps> = {}) {
  const props: SettingsDialogProps = {
    tab: "accounts",
    accounts: {
      profile: {
        userId: "u",
        push: true,
        degraded: false,
        maps: true,
        jpTransit: true,
        accounts: [],
      },
      syncStatus: { push: true, localService: true, degraded: false, lastSync: null },
      now: "2026-01-10T12:00:00Z",
      timeFormat: "12h",
      locale: "en",
      onRename: vi.fn(),
      onMakePrimary: vi.fn(),
      onDisconnect: vi.fn(),
      onSignOut: vi.fn(),
    },
    connections: {
      accounts: [],
      connections: [],
      lists: [],
      nowMs: 0,
      onOpen: vi.fn(),
      onToggleList: vi.fn(),
      onDisconnect: vi.fn(),
    },
    calendar: {
      settings: { ...DEFAULT_SETTINGS, primaryTz: "Asia/Seoul" },
      onChange: vi.fn(),
      onNudgeSwitch: vi.fn(),
      theme: "system",
      onTheme: vi.fn(),
      language: "system",
      onLanguage: vi.fn(),
      deviceZone: "Europe/London",
      override: null,
      onRevertOverride: vi.fn(),
    },
    onFeature: vi.fn(),
    features: new Set(),
    onClose: vi.fn(),
    onTabChange: vi.fn(),
    t: translatorFor("en"),
    ...over,
  };
  render(<SettingsDialog {...props} />);
  return props;
}

const tabs = () => screen.getAllByRole("tab").map((b) => b.getAttribute("data-tab"));

test.each([
  [undefined, false],
  [{ bias: "", onBias: vi.fn(), onResetCapture: vi.fn(), onResetBadges: vi.fn() }, true],
])("the developer tab shows only with developer tools", (developer, shown) => {
  renderDialog({ developer, tab: "developer" });
  expect(tabs().includes("developer")).toBe(shown);
  expect(document.querySelector(".settings-tab.active")?.getAttribute("data-tab")).toBe(
    shown ? "developer" : "accounts",
  );
});

test("Escape and a press outside close it; a press inside does not", () => {
  const props = renderDialog();
  fireEvent.mouseDown(screen.getByRole("dialog"));
  expect(props.onClose).not.toHaveBeenCalled();
  fireEvent.keyDown(window, { key: "Escape" });
  fireEvent.mouseDown(document.body);
  expect(props.onClose).toHaveBeenCalledTimes(2);
});

test("the calendar tab: Korea hint from the primary zone, the override note, nudges", () => {
  const props = renderDialog({ tab: "timezones" });
  expect(screen.getByText(/Travel routing barely works in South Korea/)).toBeTruthy();
  expect(document.querySelector(".override-note")).toBeNull();
  const timing = screen.getByRole("combobox", { name: "Timing" }) as HTMLSelectElement;
  expect(timing.disabled).toBe(true);
  fireEvent.click(screen.getByRole("switch", { name: "Nudge" }));
  expect(props.calendar.onNudgeSwitch).toHaveBeenCalledWith(true);
  fireEvent.click(screen.getByRole("tab", { name: "Premium" }));
  expect(props.onTabChange).toHaveBeenCalledWith("premium");
});

test("with travel switched off the travel defaults are gone; an override shows with Revert", () => {
  const props = renderDialog({ tab: "timezones" });
  cleanup();
  renderDialog({
    tab: "timezones",
    calendar: {
      ...props.calendar,
      settings: { ...DEFAULT_SETTINGS, primaryTz: "Asia/Seoul", premiumTravel: false },
      override: { label: "Seoul" },
    },
  });
  expect(document.querySelector(".travel-defaults")).toBeNull();
  expect(screen.getByText("Override active; viewing Seoul")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Revert" }));
  expect(props.calendar.onRevertOverride).toHaveBeenCalledTimes(1);
});
