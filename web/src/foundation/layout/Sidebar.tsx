import { useState, type ReactNode } from "react";
import { CalendarLookMenu, type LookChangeHandler } from "../../accounts/CalendarLook";
import type { Account, CalendarInfo, Profile } from "../session/profile";
import { dragRegion } from "../session/screens";
import type { Translate } from "../shell/translate";
import { GearIcon, PanelLeftIcon } from "./icons";

export type FlagChange = (
  calendarId: string,
  flag: "hidden" | "informational",
  value: boolean,
) => void;

function CalendarRow({
  calendar,
  onFlag,
  onLook,
  t,
}: {
  calendar: CalendarInfo;
  onFlag: FlagChange;
  onLook?: LookChangeHandler;
  t: Translate;
}) {
  // Where the name and colour menu opened, while it is open.
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const cls = `calendar-item${calendar.hidden ? " hidden" : ""}${calendar.informational ? " informational" : ""}`;
  return (
    <li
      className={cls}
      data-calendar-id={calendar.id}
      style={{ ["--calendar-color" as string]: calendar.color }}
      onContextMenu={
        onLook &&
        ((e) => {
          e.preventDefault();
          // The menu key reports no pointer position: open below the row.
          const r = e.currentTarget.getBoundingClientRect();
          const fromKey = e.clientX === 0 && e.clientY === 0;
          setMenuAt(fromKey ? { x: r.left + 16, y: r.bottom } : { x: e.clientX, y: e.clientY });
        })
      }
    >
      <button
        type="button"
        className="calendar-toggle"
        aria-pressed={!calendar.hidden}
        title={calendar.hidden ? t("sidebar.showCalendar") : t("sidebar.hideCalendar")}
        onClick={() => onFlag(calendar.id, "hidden", !calendar.hidden)}
      >
        <span className="calendar-check" aria-hidden="true" />
        <span className="calendar-name">{calendar.summary}</span>
      </button>
      {!calendar.hidden && (
        <button
          type="button"
          className="calendar-info"
          aria-pressed={calendar.informational}
          title={
            calendar.informational ? t("sidebar.informationalOn") : t("sidebar.informationalOff")
          }
          onClick={() => onFlag(calendar.id, "informational", !calendar.informational)}
        >
          i
        </button>
      )}
      {menuAt && onLook && (
        <CalendarLookMenu
          calendar={calendar}
          at={menuAt}
          onChange={onLook}
          onClose={() => setMenuAt(null)}
          t={t}
        />
      )}
    </li>
  );
}

function AccountGroup({
  account,
  onFlag,
  onLook,
  t,
}: {
  account: Account;
  onFlag: FlagChange;
  onLook?: LookChangeHandler;
  t: Translate;
}) {
  // Visible calendars first, then hidden ones, each in profile order.
  const ordered = [
    ...account.calendars.filter((c) => !c.hidden),
    ...account.calendars.filter((c) => c.hidden),
  ];
  return (
    <section className="calendar-group">
      <header className="calendar-group-header">
        <span className="calendar-account" title={account.email}>
          {account.displayName || account.email}
        </span>
        {account.needsReauth && (
          <a
            className="calendar-reconnect"
            href="/auth/google/start"
            title={t("settings.connections.accessExpired")}
          >
            {t("sidebar.reconnect")}
          </a>
        )}
      </header>
      <ul className="calendar-list">
        {ordered.map((c) => (
          <CalendarRow key={c.id} calendar={c} onFlag={onFlag} onLook={onLook} t={t} />
        ))}
      </ul>
    </section>
  );
}

export interface SidebarContentProps {
  profile: Profile;
  onFlag: FlagChange;
  /** A calendar's own name and colour, from its context menu. */
  onLook?: LookChangeHandler;
  miniMonth?: ReactNode;
  t: Translate;
}

/** What the docked and the floating sidebar share. */
export function SidebarContent({ profile, onFlag, onLook, miniMonth, t }: SidebarContentProps) {
  return (
    <div className="sidebar-content">
      {miniMonth}
      <h2 className="sidebar-section-title">{t("sidebar.calendars")}</h2>
      <nav aria-label={t("sidebar.calendars")}>
        {profile.accounts.map((a) => (
          <AccountGroup key={a.id} account={a} onFlag={onFlag} onLook={onLook} t={t} />
        ))}
      </nav>
      <a className="sidebar-add" href="/auth/google/start">
        {t("sidebar.addCalendar")}
      </a>
    </div>
  );
}

export function Sidebar({
  onHide,
  onOpenSettings,
  resizer,
  ...content
}: SidebarContentProps & { onHide(): void; onOpenSettings(): void; resizer: ReactNode }) {
  const { t } = content;
  return (
    <aside className="sidebar">
      <div className="sidebar-header" {...dragRegion()}>
        <button
          type="button"
          className="icon-button"
          aria-label={t("sidebar.hide")}
          title={t("sidebar.hideTitle")}
          onClick={onHide}
        >
          <PanelLeftIcon filled />
        </button>
      </div>
      <SidebarContent {...content} />
      <div className="sidebar-footer">
        <button type="button" className="sidebar-settings" onClick={onOpenSettings}>
          <GearIcon />
          <span>{t("settings.title")}</span>
        </button>
      </div>
      {resizer}
    </aside>
  );
}
