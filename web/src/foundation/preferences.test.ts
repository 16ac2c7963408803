// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  readCaptureHintSeen,
  readCmdSeen,
  readDevBias,
  readHourHeight,
  readPreference,
  readSidebarOpen,
  readSidebarWidth,
  readTasksFolded,
  readTasksLastList,
  readTasksOpen,
  readTasksWidth,
  readTzOverride,
  readView,
  removePreference,
  resetPreferenceMemory,
  writePreference,
  type PreferenceKey,
} from "./preferences";

const knownZones = new Set(["Asia/Tokyo", "America/Chicago", "UTC"]);
const isValidZone = (zone: string) => knownZones.has(zone);

function throwingStorage(): Storage {
  const fail = () => {
    throw new DOMException("storage disabled", "SecurityError");
  };
  return {
    get length(): number {
      return fail();
    },
    key: fail,
    getItem: fail,
    setItem: fail,
    removeItem: fail,
    clear: fail,
  };
}

beforeEach(() => {
  localStorage.clear();
  resetPreferenceMemory();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

function stored(key: PreferenceKey, value: string | null) {
  if (value === null) localStorage.removeItem(key);
  else localStorage.setItem(key, value);
}

describe("typed readers", () => {
  const cases: [string, PreferenceKey, string | null, () => unknown, unknown][] = [
    ["view default", "view", null, readView, "week"],
    ["view stored", "view", "3days", readView, "3days"],
    ["view unknown", "view", "agenda", readView, "week"],
    ["view wrong case", "view", "Month", readView, "week"],
    ["tasks open", "tasks-open", "1", readTasksOpen, true],
    ["tasks closed", "tasks-open", "0", readTasksOpen, false],
    ["tasks other value", "tasks-open", "true", readTasksOpen, false],
    ["tasks absent", "tasks-open", null, readTasksOpen, false],
    ["sidebar absent", "sidebar", null, readSidebarOpen, true],
    ["sidebar closed", "sidebar", "closed", readSidebarOpen, false],
    ["sidebar other value", "sidebar", "0", readSidebarOpen, true],
    ["sidebar width absent", "sidebar-width", null, readSidebarWidth, 240],
    ["sidebar width inside", "sidebar-width", "312", readSidebarWidth, 312],
    ["sidebar width lower bound", "sidebar-width", "200", readSidebarWidth, 200],
    ["sidebar width upper bound", "sidebar-width", "400", readSidebarWidth, 400],
    ["sidebar width too wide", "sidebar-width", "450", readSidebarWidth, 240],
    ["sidebar width too narrow", "sidebar-width", "199", readSidebarWidth, 240],
    ["sidebar width not a number", "sidebar-width", "wide", readSidebarWidth, 240],
    ["sidebar width empty", "sidebar-width", "", readSidebarWidth, 240],
    ["sidebar width with unit", "sidebar-width", "300px", readSidebarWidth, 240],
    ["tasks width absent", "tasks-width", null, readTasksWidth, 320],
    ["tasks width inside", "tasks-width", "350", readTasksWidth, 350],
    ["tasks width lower bound", "tasks-width", "280", readTasksWidth, 280],
    ["tasks width capped", "tasks-width", "999", readTasksWidth, 400],
    ["tasks width too narrow", "tasks-width", "150", readTasksWidth, 320],
    ["tasks width not a number", "tasks-width", "NaN", readTasksWidth, 320],
    ["hour height absent", "hour-height", null, readHourHeight, 44],
    ["hour height 56", "hour-height", "56", readHourHeight, 56],
    ["hour height 96", "hour-height", "96", readHourHeight, 96],
    ["hour height between steps", "hour-height", "60", readHourHeight, 44],
    ["hour height garbage", "hour-height", "tall", readHourHeight, 44],
    ["capture hint absent", "capture-hint", null, readCaptureHintSeen, false],
    ["capture hint seen", "capture-hint", "1", readCaptureHintSeen, true],
    ["capture hint reset", "capture-hint", "", readCaptureHintSeen, false],
    ["last list absent", "tasks-last-list", null, readTasksLastList, ""],
    ["last list stored", "tasks-last-list", "list-7", readTasksLastList, "list-7"],
    ["dev bias absent", "dev-bias", null, readDevBias, ""],
    ["dev bias stored", "dev-bias", "35.66,139.7", readDevBias, "35.66,139.7"],
  ];
  it.each(cases)("%s", (_name, key, value, read, expected) => {
    stored(key, value);
    expect(read()).toEqual(expected);
  });
});

describe("text sets", () => {
  const cmdSeen: [string | null, string[]][] = [
    [null, []],
    ['["tasks","day-log"]', ["tasks", "day-log"]],
    ['["tasks",3,null,{"a":1},"tz-override"]', ["tasks", "tz-override"]],
    ['{"tasks":true}', []],
    ["not json", []],
    ['"tasks"', []],
  ];
  it.each(cmdSeen)("cmd-seen %s", (value, expected) => {
    stored("cmd-seen", value);
    expect([...readCmdSeen()]).toEqual(expected);
  });

  const folded: [string | null, string[]][] = [
    [null, ["upcoming", "nodue", "earlier"]],
    ["[]", []],
    ['["today"]', ["today"]],
    ["{broken", ["upcoming", "nodue", "earlier"]],
  ];
  it.each(folded)("tasks-folded %s", (value, expected) => {
    stored("tasks-folded", value);
    expect([...readTasksFolded()]).toEqual(expected);
  });
});

describe("tz-override", () => {
  it.each([
    ['{"tz":"Asia/Tokyo","city":"Tokyo"}', { tz: "Asia/Tokyo", city: "Tokyo" }],
    ['{"tz":"America/Chicago"}', { tz: "America/Chicago" }],
    ['{"tz":"UTC","city":42}', { tz: "UTC" }],
  ])("keeps %s", (value, expected) => {
    stored("tz-override", value);
    expect(readTzOverride(isValidZone)).toEqual(expected);
    expect(localStorage.getItem("tz-override")).toBe(value);
  });

  it.each(["{}", '{"tz":"Mars/Olympus"}', '{"tz":9}', '["Asia/Tokyo"]', "null", "Asia/Tokyo", ""])(
    "removes %j",
    (value) => {
      stored("tz-override", value);
      expect(readTzOverride(isValidZone)).toBeNull();
      expect(localStorage.getItem("tz-override")).toBeNull();
    },
  );

  it("checks zones with the time toolkit by default", () => {
    stored("tz-override", '{"tz":"Europe/Lisbon","city":"Lisbon"}');
    expect(readTzOverride()).toEqual({ tz: "Europe/Lisbon", city: "Lisbon" });
    stored("tz-override", '{"tz":"Europe/Atlantis"}');
    expect(readTzOverride()).toBeNull();
    expect(localStorage.getItem("tz-override")).toBeNull();
  });

  it("is no override when absent", () => {
    expect(readTzOverride(isValidZone)).toBeNull();
  });
});

describe("storage that throws", () => {
  beforeEach(() => {
    vi.stubGlobal("localStorage", throwingStorage());
  });

  it("keeps values in memory for the life of the page", () => {
    expect(readPreference("view")).toBeNull();
    expect(() => writePreference("view", "month")).not.toThrow();
    expect(readPreference("view")).toBe("month");
    expect(readView()).toBe("month");
    removePreference("view");
    expect(readPreference("view")).toBeNull();
  });

  it("loses memory values on reload", () => {
    writePreference("hour-height", "72");
    expect(readHourHeight()).toBe(72);
    resetPreferenceMemory();
    expect(readHourHeight()).toBe(44);
  });

  it("still removes an invalid override", () => {
    writePreference("tz-override", "{}");
    expect(readTzOverride(isValidZone)).toBeNull();
    expect(readPreference("tz-override")).toBeNull();
  });

  it("survives a getter that throws on access", () => {
    vi.stubGlobal("localStorage", undefined);
    Object.defineProperty(globalThis, "localStorage", {
      configurable: true,
      get() {
        throw new DOMException("blocked", "SecurityError");
      },
    });
    writePreference("sidebar", "closed");
    expect(readSidebarOpen()).toBe(false);
  });
});

describe("storage that refuses writes but still reads", () => {
  it("reads back the refused change, not the older stored value", () => {
    localStorage.setItem("view", "week");
    localStorage.setItem("hour-height", "72");
    const quota = () => {
      throw new DOMException("quota exceeded", "QuotaExceededError");
    };
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(quota);
    const removeItem = vi.spyOn(Storage.prototype, "removeItem").mockImplementation(quota);
    writePreference("view", "month");
    removePreference("hour-height");
    expect(readView()).toBe("month");
    expect(readHourHeight()).toBe(44);

    setItem.mockRestore();
    removeItem.mockRestore();
    writePreference("view", "day");
    expect(readView()).toBe("day");
    expect(localStorage.getItem("view")).toBe("day");
  });
});

describe("working storage", () => {
  it("writes through to local storage", () => {
    writePreference("tasks-width", "333");
    expect(localStorage.getItem("tasks-width")).toBe("333");
    removePreference("tasks-width");
    expect(localStorage.getItem("tasks-width")).toBeNull();
  });
});
