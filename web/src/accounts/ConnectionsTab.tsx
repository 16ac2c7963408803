import { useEffect } from "react";
import type { Account, Connection } from "../foundation/session/profile";
import type { Translate } from "../foundation/shell/translate";
import { syncedText } from "../foundation/sync/syncText";

/** A task list as the task data carries it; only what the switches need. */
export interface TaskListInfo {
  id: string;
  connectionId: string;
  title: string;
  hidden: boolean;
}

export interface ConnectionsTabProps {
  accounts: readonly Account[];
  connections: readonly Connection[];
  /** The task data's lists, in its order. */
  lists: readonly TaskListInfo[];
  nowMs: number;
  /** Loads the task data when this page never asked for it, so the switches can show. */
  onOpen(): void;
  onToggleList(listId: string, hidden: boolean): void;
  onDisconnect(connectionId: string): void;
  t: Translate;
}

const GOOGLE_TASKS_PATH = "/auth/google/start?tasks=1";
const TICKTICK_PATH = "/auth/ticktick/start";

/** Reads the task data's `lists` leniently: malformed entries are left out. */
export function taskListsOf(lists: readonly unknown[]): TaskListInfo[] {
  const out: TaskListInfo[] = [];
  for (const l of lists) {
    if (typeof l !== "object" || l === null) continue;
    const r = l as Record<string, unknown>;
    if (typeof r.id !== "string" || typeof r.connectionId !== "string") continue;
    out.push({
      id: r.id,
      connectionId: r.connectionId,
      title: typeof r.title === "string" ? r.title : "",
      hidden: r.hidden === true,
    });
  }
  return out;
}

function ConnectionStatus({
  connection,
  nowMs,
  t,
}: {
  connection: Connection | undefined;
  nowMs: number;
  t: Translate;
}) {
  let text: string;
  if (!connection) text = t("settings.connections.notConnected");
  else if (connection.needsReauth) text = t("settings.connections.accessExpired");
  else text = syncedText(t, connection.lastSyncedAt, nowMs);
  return <span className="connection-status">{text}</span>;
}

function ConnectionActions({
  connection,
  path,
  enableLabel,
  onDisconnect,
  t,
}: {
  connection: Connection | undefined;
  path: string;
  enableLabel: string;
  onDisconnect(id: string): void;
  t: Translate;
}) {
  if (!connection) {
    return (
      <span className="connection-actions">
        <a href={path}>{enableLabel}</a>
      </span>
    );
  }
  return (
    <span className="connection-actions">
      {connection.needsReauth ? (
        <a href={path}>{t("settings.connections.reconnect")}</a>
      ) : connection.needsWriteScope ? (
        <a href={path}>{t("settings.connections.allowCompleting")}</a>
      ) : null}
      <button type="button" className="danger" onClick={() => onDisconnect(connection.id)}>
        {t("settings.accounts.disconnect")}
      </button>
    </span>
  );
}

function ListSwitches({
  lists,
  onToggle,
}: {
  lists: readonly TaskListInfo[];
  onToggle(listId: string, hidden: boolean): void;
}) {
  if (lists.length === 0) return null;
  return (
    <ul className="list-switches">
      {lists.map((l) => (
        <li key={l.id}>
          <label className="switch-row">
            <input
              type="checkbox"
              role="switch"
              checked={!l.hidden}
              onChange={() => onToggle(l.id, !l.hidden)}
            />
            <span>{l.title}</span>
          </label>
        </li>
      ))}
    </ul>
  );
}

export function ConnectionsTab(p: ConnectionsTabProps) {
  const { t, onOpen } = p;
  useEffect(() => onOpen(), [onOpen]);
  const listsOf = (c: Connection | undefined) =>
    c ? p.lists.filter((l) => l.connectionId === c.id) : [];
  const ticktick = p.connections.find((c) => c.provider === "ticktick");
  return (
    <section className="connections-settings">
      <h3 className="settings-title">{t("settings.tab.connections")}</h3>
      <p className="settings-caption">{t("settings.connections.caption")}</p>

      <div className="provider-block" data-provider="google-tasks">
        <div className="provider-header">
          <span className="provider-logo google-tasks" aria-hidden="true" />
          <span className="provider-name">Google Tasks</span>
        </div>
        {p.accounts.map((a) => {
          const connection = p.connections.find(
            (c) => c.provider === "google-tasks" && c.accountId === a.id,
          );
          return (
            <div key={a.id} className="connection-row" data-account-id={a.id}>
              <div className="connection-line">
                <span className="connection-name">{a.email}</span>
                <ConnectionStatus connection={connection} nowMs={p.nowMs} t={t} />
                <ConnectionActions
                  connection={connection}
                  path={GOOGLE_TASKS_PATH}
                  enableLabel={t("settings.connections.enable")}
                  onDisconnect={p.onDisconnect}
                  t={t}
                />
              </div>
              <ListSwitches lists={listsOf(connection)} onToggle={p.onToggleList} />
            </div>
          );
        })}
      </div>

      <div className="provider-block" data-provider="ticktick">
        <div className="provider-header">
          <span className="provider-logo ticktick" aria-hidden="true" />
          <span className="provider-name">TickTick</span>
        </div>
        <div className="connection-row">
          <div className="connection-line">
            {ticktick && <span className="connection-name">{ticktick.displayName}</span>}
            <ConnectionStatus connection={ticktick} nowMs={p.nowMs} t={t} />
            <ConnectionActions
              connection={ticktick}
              path={TICKTICK_PATH}
              enableLabel={t("settings.connections.connectTickTick")}
              onDisconnect={p.onDisconnect}
              t={t}
            />
          </div>
          <ListSwitches lists={listsOf(ticktick)} onToggle={p.onToggleList} />
        </div>
      </div>
    </section>
  );
}
