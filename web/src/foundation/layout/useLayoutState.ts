import { useCallback, useEffect, useRef, useState } from "react";
import { track } from "../analytics";
import { watchFullscreen } from "../bridge";
import {
  readSidebarOpen,
  readSidebarWidth,
  readTasksOpen,
  readTasksWidth,
  writePreference,
} from "../preferences";
import type { PeekState, PeekTimers } from "./PeekSidebar";

export interface LayoutState {
  sidebarOpen: boolean;
  sidebarWidth: number;
  tasksOpen: boolean;
  tasksWidth: number;
  peek: PeekState;
  fullscreen: boolean;
  dragging: { sidebar: boolean; tasks: boolean };
  peekTimers: React.RefObject<PeekTimers>;
  setPeek(state: PeekState): void;
  toggleSidebar(): void;
  setTasksOpen(open: boolean): void;
  toggleTasks(): void;
  commitSidebarWidth(width: number): void;
  commitTasksWidth(width: number): void;
  setDragging(which: "sidebar" | "tasks", dragging: boolean): void;
}

/** The layout group of the shell's state and the preferences it persists. */
export function useLayoutState(): LayoutState {
  const [sidebarOpen, setSidebarOpen] = useState(readSidebarOpen);
  const [sidebarWidth, setSidebarWidth] = useState(readSidebarWidth);
  const [tasksOpen, setTasksOpenState] = useState(readTasksOpen);
  const [tasksWidth, setTasksWidth] = useState(readTasksWidth);
  const [peek, setPeek] = useState<PeekState>("closed");
  const [fullscreen, setFullscreen] = useState(false);
  const [dragging, setDraggingState] = useState({ sidebar: false, tasks: false });
  const peekTimers = useRef<PeekTimers>({});
  const tasksOpenRef = useRef(tasksOpen);
  useEffect(() => {
    tasksOpenRef.current = tasksOpen;
  });

  useEffect(() => watchFullscreen(setFullscreen), []);

  const toggleSidebar = useCallback(() => {
    clearTimeout(peekTimers.current.show);
    peekTimers.current.show = undefined;
    clearTimeout(peekTimers.current.hide);
    setPeek("closed");
    setSidebarOpen((open) => {
      writePreference("sidebar", open ? "closed" : "open");
      return !open;
    });
  }, []);

  const setTasksOpen = useCallback((open: boolean) => {
    if (tasksOpenRef.current === open) return;
    tasksOpenRef.current = open;
    writePreference("tasks-open", open ? "1" : "0");
    track("tasks_rail_toggled", { open });
    setTasksOpenState(open);
  }, []);

  const toggleTasks = useCallback(() => setTasksOpen(!tasksOpenRef.current), [setTasksOpen]);

  const commitSidebarWidth = useCallback((width: number) => {
    writePreference("sidebar-width", String(width));
    setSidebarWidth(width);
  }, []);
  const commitTasksWidth = useCallback((width: number) => {
    writePreference("tasks-width", String(width));
    setTasksWidth(width);
  }, []);
  const setDragging = useCallback(
    (which: "sidebar" | "tasks", value: boolean) =>
      setDraggingState((d) => ({ ...d, [which]: value })),
    [],
  );

  return {
    sidebarOpen,
    sidebarWidth,
    tasksOpen,
    tasksWidth,
    peek,
    fullscreen,
    dragging,
    peekTimers,
    setPeek,
    toggleSidebar,
    setTasksOpen,
    toggleTasks,
    commitSidebarWidth,
    commitTasksWidth,
    setDragging,
  };
}
