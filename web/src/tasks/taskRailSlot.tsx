import type { MainLayoutProps } from "../foundation/layout/MainLayout";
import type { Profile } from "../foundation/session/profile";
import { syncAgoText } from "../foundation/sync/syncText";
import type { Translator } from "../lang";
import type { ClockFormat, Instant, Locale, Zone } from "../calendar/time";
import { TaskRail } from "./TaskRail";
import type { useTasks } from "./useTasks";

/** The tasks rail and its header's refresh, as the layout places them. */
export function taskRailSlot(o: {
  tasks: ReturnType<typeof useTasks>;
  profile: Profile;
  zone: Zone;
  now: Instant;
  clockFormat: ClockFormat;
  locale: Locale;
  openConnections(): void;
  t: Translator;
}): MainLayoutProps["tasks"] {
  const { tasks, profile, now, t } = o;
  const connections = profile.connections ?? [];
  return {
    canRefresh: connections.some((c) => !c.needsReauth),
    refreshing: tasks.refreshing,
    justSynced: tasks.justSynced,
    lastSyncedText:
      tasks.data.lastSyncedAt === null
        ? null
        : syncAgoText(t, tasks.data.lastSyncedAt, now, o.clockFormat, o.locale),
    onRefresh: tasks.refresh,
    children: (
      <TaskRail
        data={tasks.data}
        connections={connections}
        zone={o.zone}
        now={now}
        timeFormat={o.clockFormat}
        locale={o.locale}
        failed={tasks.failed}
        pending={tasks.pending}
        justAdded={tasks.justAdded}
        onRetry={() => void tasks.load()}
        onOpenConnections={o.openConnections}
        onComplete={tasks.complete}
        onReopen={tasks.reopen}
        onCheckin={tasks.checkin}
        onAdd={tasks.add}
        t={t}
      />
    ),
  };
}
