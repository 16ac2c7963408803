// The composer at the top of the rail: a title, then due date, list and (TickTick
// only) a repeat preset once there is text.
import { useState, type KeyboardEvent } from "react";
import {
  presetLabel,
  presetRule,
  recurrenceLine,
  REPEAT_PRESETS,
  type RepeatPreset,
} from "../calendar/form/recurrence";
import type { IsoDate, Zone } from "../calendar/time";
import { readTasksLastList, writePreference } from "../foundation/preferences";
import { isComposing } from "../foundation/shell/ime";
import type { Translate } from "../foundation/shell/translate";
import { isReadOnly, providerOf, type TaskConnection, type TaskList } from "./model";
import type { NewTask } from "./useTasks";

/** Lists a task can be added to: shown, with a healthy, writable connection. */
export function offeredLists(
  lists: readonly TaskList[],
  connections: readonly TaskConnection[],
): TaskList[] {
  return lists.filter((l) => {
    const c = connections.find((x) => x.id === l.connectionId);
    return !l.hidden && c !== undefined && !c.needsReauth && !isReadOnly(c);
  });
}

/** The stored last list when still offered, else the TickTick inbox, else the first. */
export function defaultList(
  offered: readonly TaskList[],
  connections: readonly TaskConnection[],
  stored: string,
): TaskList | undefined {
  const provider = (l: TaskList) => connections.find((c) => c.id === l.connectionId)?.provider;
  return (
    offered.find((l) => l.id === stored) ??
    offered.find((l) => provider(l) === "ticktick" && l.providerListId === "inbox") ??
    offered[0]
  );
}

export interface ComposerProps {
  lists: readonly TaskList[];
  connections: readonly TaskConnection[];
  today: IsoDate;
  zone: Zone;
  onAdd(task: NewTask): void;
  t: Translate;
}

export function Composer(p: ComposerProps) {
  const { t } = p;
  const offered = offeredLists(p.lists, p.connections);
  const [text, setText] = useState("");
  const [due, setDue] = useState("");
  const [chosen, setChosen] = useState<string | null>(null);
  const [repeat, setRepeat] = useState<RepeatPreset | "">("");
  const list =
    offered.find((l) => l.id === chosen) ??
    defaultList(offered, p.connections, readTasksLastList());
  if (!list) return null;
  const providerId = (l: TaskList) => p.connections.find((c) => c.id === l.connectionId)?.provider;
  const isTickTick = providerId(list) === "ticktick";
  const several = p.connections.length > 1;
  const start = due || p.today;

  const clear = () => {
    setText("");
    setDue("");
    setRepeat("");
  };
  const submit = () => {
    const title = text.trim();
    if (!title) return;
    const task: NewTask = { listId: list.id, title };
    if (due) task.due = due;
    if (repeat && isTickTick) {
      task.repeat = recurrenceLine(presetRule(repeat, start), start, p.zone, true);
    }
    p.onAdd(task);
    writePreference("tasks-last-list", list.id);
    clear();
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (isComposing(e.nativeEvent)) return;
    if (e.key === "Enter") {
      e.preventDefault();
      submit();
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      clear();
      e.currentTarget.blur();
    }
  };

  return (
    <div className="task-composer">
      <input
        type="text"
        className="task-composer-input"
        placeholder={t("tasks.add.placeholder")}
        aria-label={t("tasks.add.placeholder")}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={onKeyDown}
      />
      {text.trim() !== "" && (
        <div className="task-composer-options">
          <input
            type="date"
            aria-label={t("tasks.add.due")}
            title={t("tasks.add.due")}
            value={due}
            onChange={(e) => setDue(e.target.value)}
            onKeyDown={onKeyDown}
          />
          <select
            aria-label={t("tasks.add.list")}
            value={list.id}
            onChange={(e) => {
              setChosen(e.target.value);
              const next = offered.find((l) => l.id === e.target.value);
              if (next && providerId(next) !== "ticktick") setRepeat("");
            }}
          >
            {offered.map((l) => (
              <option key={l.id} value={l.id}>
                {several ? `${providerOf(providerId(l))?.mark ?? ""} ` : ""}
                {l.title}
              </option>
            ))}
          </select>
          {isTickTick && (
            <select
              aria-label={t("tasks.add.repeat")}
              value={repeat}
              onChange={(e) => setRepeat(e.target.value as RepeatPreset | "")}
            >
              <option value="">{t("tasks.add.repeatNone")}</option>
              {REPEAT_PRESETS.map((preset) => (
                <option key={preset} value={preset}>
                  {presetLabel(preset, start, t)}
                </option>
              ))}
            </select>
          )}
        </div>
      )}
    </div>
  );
}
