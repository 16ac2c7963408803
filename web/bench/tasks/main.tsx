// Mounts the real tasks rail body alone, for outside harnesses to time.
// The page exposes `window.tasksBench`; see README.md beside this file.
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import { TaskRail } from "../../src/tasks/TaskRail";
import type { Task, TaskConnection, TaskData } from "../../src/tasks/model";
import { writePreference } from "../../src/foundation/preferences";
import { translatorFor } from "../../src/lang";

const ZONE = "Europe/London";
const NOW = "2026-03-02T12:00:00Z";
const TODAY = Date.parse("2026-03-02T00:00:00Z");
const t = translatorFor("en");

const connections: TaskConnection[] = [
  {
    id: "con_g",
    provider: "google-tasks",
    accountId: "acc_1",
    displayName: "alex@example.com",
    needsReauth: false,
    needsWriteScope: false,
    lastSyncedAt: TODAY,
  },
  {
    id: "con_t",
    provider: "ticktick",
    displayName: "TickTick",
    needsReauth: false,
    needsWriteScope: false,
    lastSyncedAt: TODAY,
  },
];
const lists = [
  {
    id: "tl_g",
    connectionId: "con_g",
    title: "My Tasks",
    hidden: false,
    providerListId: "@default",
  },
  { id: "tl_i", connectionId: "con_t", title: "Inbox", hidden: false, providerListId: "inbox" },
  { id: "tl_w", connectionId: "con_t", title: "Work", hidden: false, providerListId: "work" },
];

/**
 * `count` open tasks spread like a busy account's: a quarter without a due date,
 * the rest due from three weeks ago to six weeks ahead, every third of those at
 * a time of day; some with notes, tags, priorities and sub-tasks.
 */
function makeData(count: number): TaskData {
  const tasks: Task[] = Array.from({ length: count }, (_, i) => {
    const list = lists[i % lists.length];
    const day = (i * 7) % 63;
    const date = new Date(TODAY + (day - 21) * 86_400_000).toISOString().slice(0, 10);
    const timed = i % 3 === 0;
    return {
      id: `tk_${i}`,
      listId: list.id,
      connectionId: list.connectionId,
      providerTaskId: `p${i}`,
      parentId: i % 10 === 9 ? `p${i - 9}` : null,
      title: `Task ${i} ${i % 5 === 0 ? "with a longer title that wraps onto a second line" : ""}`,
      notes: i % 4 === 0 ? "Bring the receipts and the signed form" : null,
      tags: i % 6 === 0 ? '["home","errands"]' : null,
      priority: [0, 1, 3, 5][i % 4],
      due:
        i % 4 === 3
          ? null
          : timed
            ? `${date}T${String(8 + (i % 10)).padStart(2, "0")}:30:00Z`
            : date,
      dueHasTime: i % 4 !== 3 && timed,
      status: "needsAction",
      completedAt: null,
      sortOrder: i % 8 === 0 ? null : String(i % 97),
      subtaskProgress: i % 10 === 0 ? { done: 1, total: 3 } : null,
    };
  });
  return {
    lists,
    tasks,
    lastSyncedAt: TODAY,
    recentCompletions: [],
    habits: [],
    recentCheckins: [],
  };
}

let root: Root | null = null;

const bench = {
  name: "ferrowin",
  /** Renders synchronously, every section unfolded; the caller times to the next painted frame. */
  mount(container: HTMLElement, count: number) {
    root?.unmount();
    const data = makeData(count);
    writePreference("tasks-folded", "[]");
    root = createRoot(container);
    flushSync(() =>
      root?.render(
        <TaskRail
          data={data}
          connections={connections}
          zone={ZONE}
          now={NOW}
          timeFormat="12h"
          locale="en"
          failed={false}
          pending={[]}
          onRetry={() => undefined}
          onOpenConnections={() => undefined}
          onComplete={() => undefined}
          onReopen={() => undefined}
          onCheckin={() => undefined}
          onAdd={() => undefined}
          t={t}
        />,
      ),
    );
  },
  countRendered(container: HTMLElement): number {
    return container.querySelectorAll(".task-row").length;
  },
  countListed(container: HTMLElement): number {
    return container.querySelectorAll(".task-row, .task-stand-in").length;
  },
};

// As on the calendar bench: the shell has built date formatters long before the
// rail opens, so the page pays the engine's one-time locale load at start.
new Intl.DateTimeFormat("en", { weekday: "long", timeZone: "UTC" }).format(new Date(0));

declare global {
  interface Window {
    tasksBench: typeof bench;
  }
}
window.tasksBench = bench;
