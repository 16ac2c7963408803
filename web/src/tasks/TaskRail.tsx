// The body of the tasks rail: empty states, the composer with pending rows, the
// sections of open tasks, habits and completions. It only renders and reports.
import { useEffect, useMemo, useRef, useState } from "react";
import {
  cachedDateFormatter,
  clockInZone,
  dateInZone,
  weekdayShort,
  type ClockFormat,
  type Instant,
  type IsoDate,
  type Locale,
  type Zone,
} from "../calendar/time";
import { readTasksFolded, writePreference } from "../foundation/preferences";
import "./tasks.css";
import { useDismiss } from "../foundation/shell/useDismiss";
import type { Translate } from "../foundation/shell/translate";
import { listHabits, type HabitAction, type ListedHabit } from "./habits";
import {
  isReadOnly,
  providerOf,
  type Completion,
  type Habit,
  type PendingTask,
  type Task,
  type TaskConnection,
  type TaskData,
} from "./model";
import { Composer, offeredLists } from "./Composer";
import { buildSections, dueLabel, parseTags, splitCompletions, type RailEntry } from "./sections";
import { WindowedList } from "./WindowedList";
import type { NewTask } from "./useTasks";

export interface TaskRailProps {
  data: TaskData;
  connections: readonly TaskConnection[];
  zone: Zone;
  now: Instant;
  timeFormat: ClockFormat;
  locale: Locale;
  failed: boolean;
  pending: readonly PendingTask[];
  /** A task just added from the composer: unfolded, scrolled to and highlighted. */
  justAdded?: string | null;
  onRetry(): void;
  onOpenConnections(): void;
  onComplete(task: Task): void;
  onReopen(taskId: string): void;
  onCheckin(habit: Habit, action: HabitAction): void;
  onAdd(task: NewTask): void;
  t: Translate;
}

const SECTION_LABEL = {
  overdue: "tasks.section.overdue",
  today: "tasks.section.today",
  upcoming: "tasks.section.upcoming",
  nodue: "tasks.section.noDue",
  completed: "tasks.section.completed",
  earlier: "tasks.section.earlier",
  habits: "tasks.section.habits",
} as const;
type FoldKey = keyof typeof SECTION_LABEL;

// Drawn by CSS rather than as an SVG: the rail can hold a thousand rows, and the
// attributes of an SVG per row were a quarter of the time it takes to build them.
function CheckMark({ done }: { done?: boolean }) {
  return <span className={`task-check-ring${done ? " task-check-ring--done" : ""}`} />;
}

// Row geometry for the height guess, in pixels, as tasks.css lays rows out at the
// rail's usual width.
const ROW_BASE = 10;
const TITLE_LINE = 16;
const TITLE_CHARS_PER_LINE = 38;
const NOTE_LINE = 14;
const NOTE_CHARS_PER_LINE = 44;
const TAG_LINE = 16;
const META_LINE = 14;

const entryKey = (e: RailEntry) => e.task.id;

/** A row's height before it was ever built: title lines, notes, tags and the meta line. */
function estimateHeight({ task }: RailEntry): number {
  const titleLines = Math.max(1, Math.ceil(task.title.length / TITLE_CHARS_PER_LINE));
  return (
    ROW_BASE +
    META_LINE +
    titleLines * TITLE_LINE +
    (task.notes ? Math.ceil(task.notes.length / NOTE_CHARS_PER_LINE) * NOTE_LINE : 0) +
    (task.tags ? TAG_LINE : 0)
  );
}

export function TaskRail(p: TaskRailProps) {
  const { t, data, zone } = p;
  const [folded, setFolded] = useState<Set<string>>(readTasksFolded);
  const [lockOpen, setLockOpen] = useState<string | null>(null);
  useDismiss(() => setLockOpen(null), ".task-lock-banner, .task-check-toggle, .habit-skip-toggle");
  const today = dateInZone(zone, p.now);
  const connById = useMemo(() => new Map(p.connections.map((c) => [c.id, c])), [p.connections]);
  const listById = useMemo(() => new Map(data.lists.map((l) => [l.id, l])), [data.lists]);
  const sections = useMemo(
    () => buildSections(data.tasks, data.lists, today, zone),
    [data.tasks, data.lists, today, zone],
  );
  const completions = useMemo(
    () => splitCompletions(data.recentCompletions, today, zone),
    [data.recentCompletions, today, zone],
  );
  const habits = useMemo(
    () => listHabits(data.habits, data.recentCheckins, today, zone),
    [data.habits, data.recentCheckins, today, zone],
  );
  const several = p.connections.length > 1;
  // Per task object, so a reload that keeps a task keeps its parsed tags.
  const tagCache = useRef(new WeakMap<Task, string[]>()).current;
  const tagsOf = (task: Task) => {
    let tags = tagCache.get(task);
    if (!tags) {
      tags = parseTags(task.tags);
      tagCache.set(task, tags);
    }
    return tags;
  };
  // Row heights measured in the long lists, by task id.
  const rowHeights = useRef(new Map<string, number>()).current;

  // A new task lands in its own section, which may be folded or out of view.
  const justAdded = p.justAdded ?? null;
  const addedSection = justAdded
    ? sections.find((s) => s.entries.some((e) => e.task.id === justAdded))?.key
    : undefined;
  useEffect(() => {
    if (!addedSection) return;
    setFolded((current) => {
      if (!current.has(addedSection)) return current;
      const next = new Set(current);
      next.delete(addedSection);
      writePreference("tasks-folded", JSON.stringify([...next]));
      return next;
    });
  }, [justAdded, addedSection]);
  const addedUnfolded = addedSection !== undefined && !folded.has(addedSection);
  useEffect(() => {
    if (!justAdded || !addedUnfolded) return;
    document
      .querySelector(`.task-row[data-task-id="${CSS.escape(justAdded)}"]`)
      ?.scrollIntoView({ block: "nearest" });
  }, [justAdded, addedUnfolded]);

  const toggleFold = (key: string) => {
    const next = new Set(folded);
    if (next.has(key)) next.delete(key);
    else next.add(key);
    setFolded(next);
    writePreference("tasks-folded", JSON.stringify([...next]));
  };

  const providerName = (connectionId: string) =>
    providerOf(connById.get(connectionId)?.provider)?.name ?? t("tasks.fallbackProvider");
  const titleText = (title: string) =>
    title === "(no title)" ? t("task.noTitle") : title === "" ? t("tasks.untitled") : title;
  const dateShort = cachedDateFormatter(p.locale, {
    month: "short",
    day: "numeric",
    timeZone: "UTC",
  });
  const stampShort = cachedDateFormatter(p.locale, {
    month: "short",
    day: "numeric",
    hour: "numeric",
    minute: "2-digit",
    hour12: p.timeFormat === "12h",
    timeZone: zone,
  });

  const section = (key: FoldKey, count: number, list: React.ReactNode) => (
    <section className={`tasks-section tasks-section--${key}`} key={key}>
      <button
        type="button"
        className="tasks-section-toggle"
        aria-expanded={!folded.has(key)}
        onClick={() => toggleFold(key)}
      >
        <span className="tasks-caret" aria-hidden="true">
          {folded.has(key) ? "▸" : "▾"}
        </span>
        {t(SECTION_LABEL[key])}
        {" · "}
        <span className={`task-count${key === "overdue" ? " task-count--overdue" : ""}`}>
          {count}
        </span>
      </button>
      {!folded.has(key) && list}
    </section>
  );

  const lockBanner = (id: string, text: string, connectionId: string) =>
    lockOpen === id && (
      <div className="task-lock-banner" role="alert">
        {text}{" "}
        <a
          href={
            providerOf(connById.get(connectionId)?.provider)?.reconnectPath ??
            "/auth/google/start?tasks=1"
          }
        >
          {t("settings.connections.reconnect")}
        </a>
      </div>
    );

  const dueText = (task: Task, due: IsoDate | undefined) => {
    if (due === undefined) return null;
    const timed = task.dueHasTime === true;
    const label = dueLabel(due, today, timed);
    let text: string;
    if (label.kind === "absolute") {
      if (!timed)
        return { text: dateShort.format(new Date(`${due}T00:00:00Z`)), overdue: label.overdue };
      try {
        text = stampShort.format(new Date(task.due as string));
      } catch {
        text = dateShort.format(new Date(`${due}T00:00:00Z`));
      }
      return { text, overdue: label.overdue };
    }
    switch (label.kind) {
      case "yesterday":
        text = t("tasks.due.yesterday");
        break;
      case "today":
        text = t("tasks.section.today");
        break;
      case "tomorrow":
        text = t("tasks.due.tomorrow");
        break;
      case "daysAgo":
        text = t("tasks.due.daysAgo", label.days);
        break;
      case "weekday":
        text = weekdayShort((_k, i) => t("weekday.short", Number(i)), label.date);
        break;
    }
    if (timed) {
      try {
        text = t(
          "tasks.due.withTime",
          text,
          clockInZone(task.due as string, zone, p.timeFormat, p.locale),
        );
      } catch {
        /* an unreadable instant keeps the date label alone */
      }
    }
    return { text, overdue: label.overdue };
  };

  const taskRow = ({ task, sub, due: dueDate }: RailEntry) => {
    const conn = connById.get(task.connectionId);
    const locked = conn !== undefined && isReadOnly(conn);
    const prio =
      task.priority === 1
        ? " task-check-toggle--low"
        : task.priority === 3
          ? " task-check-toggle--medium"
          : task.priority === 5
            ? " task-check-toggle--high"
            : "";
    const list = listById.get(task.listId);
    const due = dueText(task, dueDate);
    const tags = tagsOf(task);
    const lockedLabel = t("tasks.lockedComplete", providerName(task.connectionId));
    return (
      <li
        key={task.id}
        className={`task-row${sub ? " task-sub" : ""}${task.id === justAdded ? " task-row--new" : ""}`}
        data-task-id={task.id}
        data-row-key={task.id}
      >
        <button
          type="button"
          className={`task-check-toggle${prio}${locked ? " task-check-toggle--locked" : ""}`}
          aria-label={
            locked ? lockedLabel : t("tasks.complete", task.title || t("tasks.fallbackTask"))
          }
          title={locked ? lockedLabel : undefined}
          onClick={() =>
            locked ? setLockOpen(lockOpen === task.id ? null : task.id) : p.onComplete(task)
          }
        >
          <CheckMark />
        </button>
        <div className="task-body">
          <div className="task-title">{titleText(task.title)}</div>
          {task.notes && <div className="task-notes">{task.notes}</div>}
          {tags.length > 0 && (
            <div className="task-tags">
              {tags.map((tag) => (
                <span className="task-tag" key={tag}>
                  {tag}
                </span>
              ))}
            </div>
          )}
          <div className="task-meta">
            {due && (
              <span className={`task-due${due.overdue ? " task-due--overdue" : ""}`}>
                {due.text}
              </span>
            )}
            {task.subtaskProgress && (
              <span className="task-subtasks">
                {task.subtaskProgress.done}/{task.subtaskProgress.total}
              </span>
            )}
            {list && (
              <span className="task-list-tag" title={`${list.title} · ${conn?.displayName ?? ""}`}>
                {several && conn ? `${providerOf(conn.provider)?.mark ?? ""} ` : ""}
                {list.title}
              </span>
            )}
          </div>
          {lockBanner(
            task.id,
            t("tasks.cantComplete", providerName(task.connectionId)),
            task.connectionId,
          )}
        </div>
      </li>
    );
  };

  const completionRow = (c: Completion) => (
    <li key={c.id} className="task-row task-done">
      {c.taskId ? (
        <button
          type="button"
          className="task-check-toggle task-check-toggle--done"
          aria-label={t("tasks.reopen", c.title || t("tasks.fallbackTask"))}
          onClick={() => p.onReopen(c.taskId as string)}
        >
          <CheckMark done />
        </button>
      ) : (
        <span
          className="task-check-mark"
          title={t("tasks.reopenIn", providerOf(c.source)?.name ?? c.source)}
        >
          <CheckMark done />
        </span>
      )}
      <div className="task-body">
        <div className="task-title">{titleText(c.title)}</div>
        <div className="task-meta">
          <span className="task-done-at">{stampShort.format(new Date(c.at))}</span>
          {c.inferred && (
            <span
              className="task-inferred"
              title={t("log.inferred")}
              aria-label={t("tasks.approxTime")}
            >
              ~
            </span>
          )}
          {c.listName && <span className="task-list-tag">{c.listName}</span>}
        </div>
      </div>
    </li>
  );

  const habitRow = (h: ListedHabit) => {
    const { habit } = h;
    const conn = connById.get(habit.connectionId);
    const locked = conn !== undefined && isReadOnly(conn);
    const name = habit.name || t("tasks.fallbackHabit");
    const lockedLabel = t("tasks.lockedCheckIn", providerName(habit.connectionId));
    const lockId = `habit-${habit.id}`;
    const act = (action: HabitAction) => {
      if (locked) setLockOpen(lockOpen === lockId ? null : lockId);
      else p.onCheckin(habit, action);
    };
    const tally = h.tally.kind === "goal" ? h.tally.text : t("tasks.tally", h.tally.count);
    return (
      <li
        key={habit.id}
        className={`task-row${h.done ? " task-done" : ""}${h.skipped ? " task-row--skipped" : ""}`}
        data-habit-id={habit.id}
      >
        {!locked && !h.writable ? (
          // Counted habits and schedules the client cannot read are logged in
          // their provider: a mark, not a control.
          <span
            className="task-check-mark habit-readonly"
            role="img"
            aria-label={`${name}: ${t("tasks.loggedInProvider", providerName(habit.connectionId))}`}
            title={t("tasks.loggedInProvider", providerName(habit.connectionId))}
          >
            <CheckMark done={h.done} />
          </span>
        ) : (
          <button
            type="button"
            className={`task-check-toggle${locked ? " task-check-toggle--locked" : ""}`}
            aria-label={
              locked
                ? lockedLabel
                : h.done
                  ? t("tasks.clearCheckIn", name)
                  : t("tasks.checkIn", name)
            }
            title={locked ? lockedLabel : undefined}
            onClick={() => {
              if (locked) act("done");
              else if (!h.skipped) act(h.done ? "clear" : "done");
            }}
          >
            <CheckMark done={h.done} />
          </button>
        )}
        <div className="task-body">
          <div className="task-title">
            {habit.name === "(no title)" ? t("task.noTitle") : habit.name || t("tasks.untitled")}
          </div>
          <div className="task-meta">
            {h.skipped && (
              <span className="habit-skipped">
                {t("tasks.skipped")}
                {" ·"}
              </span>
            )}
            <span className="task-tally">{tally}</span>
          </div>
          {lockBanner(
            lockId,
            t("tasks.cantCompleteHabits", providerName(habit.connectionId)),
            habit.connectionId,
          )}
        </div>
        {h.writable && !h.done && (
          <button
            type="button"
            className={`habit-skip-toggle${h.skipped ? " is-skipped" : ""}`}
            aria-label={h.skipped ? t("tasks.clearSkip", name) : t("tasks.skip", name)}
            title={locked ? lockedLabel : undefined}
            onClick={() => act(h.skipped ? "clear" : "skip")}
          >
            ⤼
          </button>
        )}
      </li>
    );
  };

  const plainList = (rows: React.ReactNode) => <ul className="tasks-list">{rows}</ul>;
  const completedSection =
    completions.today.length > 0 &&
    section("completed", completions.today.length, plainList(completions.today.map(completionRow)));
  const habitsSection =
    habits.length > 0 && section("habits", habits.length, plainList(habits.map(habitRow)));
  const earlierSection =
    completions.earlier.length > 0 &&
    section(
      "earlier",
      completions.earlier.length,
      plainList(completions.earlier.map(completionRow)),
    );
  const taskSection = (key: "overdue" | "today" | "upcoming" | "nodue") => {
    const s = sections.find((x) => x.key === key);
    return (
      s &&
      section(
        key,
        s.entries.length,
        <WindowedList
          className="tasks-list"
          items={s.entries}
          keyOf={entryKey}
          row={taskRow}
          text={standInText}
          estimate={estimateHeight}
          heights={rowHeights}
          kept={justAdded ?? lockOpen}
        />,
      )
    );
  };
  // What a search in the page may look for in a row that is not built.
  const standInText = ({ task }: RailEntry) =>
    [titleText(task.title), task.notes ?? "", ...tagsOf(task)].join(" ");
  const empty = (text: string, cta: string, onClick: () => void) => (
    <div className="tasks-empty">
      <p>{text}</p>
      <button type="button" className="pill-button" onClick={onClick}>
        {cta}
      </button>
    </div>
  );

  if (p.failed) {
    return (
      <div className="task-rail">
        {empty(t("tasks.empty.offline"), t("banner.tryNow"), p.onRetry)}
        {completedSection}
        {habitsSection}
        {earlierSection}
      </div>
    );
  }
  if (p.connections.length === 0) {
    return empty(t("tasks.empty.connect"), t("tasks.empty.connectCta"), p.onOpenConnections);
  }
  if (p.connections.every((c) => c.needsReauth)) {
    return empty(t("tasks.empty.reauth"), t("tasks.empty.reauthCta"), p.onOpenConnections);
  }
  if (data.lastSyncedAt === null) {
    return (
      <div className="tasks-empty">
        <p role="status">{t("tasks.empty.syncing")}</p>
      </div>
    );
  }
  const composer = offeredLists(data.lists, p.connections).length > 0 && (
    <Composer
      lists={data.lists}
      connections={p.connections}
      today={today}
      zone={zone}
      onAdd={p.onAdd}
      t={t}
    />
  );
  const pendingRows = p.pending.length > 0 && (
    <ul className="tasks-list tasks-pending">
      {p.pending.map((row) => (
        <li key={row.id} className="task-row task-pending">
          <span className="task-check-mark">
            <CheckMark />
          </span>
          <div className="task-body">
            <div className="task-title">{row.title}</div>
          </div>
        </li>
      ))}
    </ul>
  );
  if (sections.length === 0) {
    if (data.tasks.length > 0 && data.lists.length > 0 && data.lists.every((l) => l.hidden)) {
      return empty(t("tasks.empty.hidden"), t("tasks.empty.hiddenCta"), p.onOpenConnections);
    }
    const none = !completedSection && !habitsSection && !earlierSection;
    return (
      <div className="task-rail">
        {composer}
        {pendingRows}
        {none && <p className="tasks-none">{t("tasks.empty.none")}</p>}
        {completedSection}
        {habitsSection}
        {earlierSection}
      </div>
    );
  }
  return (
    <div className="task-rail">
      {composer}
      {pendingRows}
      {completedSection}
      {taskSection("overdue")}
      {taskSection("today")}
      {habitsSection}
      {taskSection("upcoming")}
      {taskSection("nodue")}
      {earlierSection}
    </div>
  );
}
