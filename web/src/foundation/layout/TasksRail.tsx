import type { ReactNode } from "react";
import { dragRegion } from "../session/screens";
import type { Translate } from "../shell/translate";
import { PanelRightIcon, RefreshIcon } from "./icons";

export interface TasksRailProps {
  /** At least one task connection works without re-authorisation. */
  canRefresh: boolean;
  refreshing: boolean;
  justSynced: boolean;
  /** The task data's sync status text, when it has a last sync time. */
  lastSyncedText: string | null;
  onRefresh(): void;
  onHide(): void;
  resizer: ReactNode;
  children?: ReactNode;
  t: Translate;
}

/** The frame of the tasks rail: header with status, refresh and hide; the body is the rail itself. */
export function TasksRail(p: TasksRailProps) {
  const { t } = p;
  return (
    <aside className="tasks-rail" aria-label={t("tasks.title")}>
      {p.resizer}
      <div className="tasks-rail-header" {...dragRegion()}>
        <h2 className="tasks-rail-title">{t("tasks.title")}</h2>
        {p.canRefresh && (
          <>
            {(p.refreshing || p.justSynced) && (
              <span className="tasks-rail-status" role="status">
                {p.refreshing ? t("tasks.syncing") : t("synced.justNow")}
              </span>
            )}
            <button
              type="button"
              className={`icon-button tasks-refresh${p.refreshing ? " spinning" : ""}`}
              aria-label={t("tasks.refresh")}
              title={
                p.lastSyncedText ? t("tasks.refreshSynced", p.lastSyncedText) : t("tasks.refresh")
              }
              disabled={p.refreshing}
              onClick={p.onRefresh}
            >
              <RefreshIcon />
            </button>
          </>
        )}
        <button
          type="button"
          className="icon-button"
          aria-label={t("tasks.hide")}
          title={t("tasks.hideTitle")}
          onClick={p.onHide}
        >
          <PanelRightIcon />
        </button>
      </div>
      <div className="tasks-rail-body">{p.children}</div>
    </aside>
  );
}
