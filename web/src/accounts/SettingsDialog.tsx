import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { inTextField, type ShortcutFeature } from "../foundation/shell/shortcuts";
import type { Translate } from "../foundation/shell/translate";
import { useDismiss } from "../foundation/shell/useDismiss";
import { AboutTab } from "./AboutTab";
import { AccountsTab, type AccountsTabProps } from "./AccountsTab";
import { CalendarFilesTab, type CalendarFilesTabProps } from "./CalendarFilesTab";
import { CalendarTab, type CalendarTabProps } from "./CalendarTab";
import { ConnectionsTab, type ConnectionsTabProps } from "./ConnectionsTab";
import { DeveloperTab, type DeveloperTools } from "./DeveloperTab";
import { initialTab, visibleTabs, type SettingsTab } from "./dialogModel";
import { PremiumTab } from "./PremiumTab";
import { ShortcutsTab } from "./ShortcutsTab";
import "./settings.css";
import { useFocusTrap } from "../foundation/shell/useFocusTrap";

export interface SettingsDialogProps {
  /** The tab the caller asked for; "accounts" when unknown. */
  tab: string;
  accounts: Omit<AccountsTabProps, "t">;
  connections: Omit<ConnectionsTabProps, "t">;
  calendar: Omit<CalendarTabProps, "t">;
  /** Import, export and subscriptions; the tab is empty without it. */
  files?: Omit<CalendarFilesTabProps, "t">;
  onFeature(field: "premiumTravel" | "premiumQuickadd" | "premiumReview", on: boolean): void;
  features: ReadonlySet<ShortcutFeature>;
  /** Present in developer mode only. */
  developer?: DeveloperTools;
  onClose(): void;
  /** Reports the selected tab, so a reload behind the dialog reopens it there. */
  onTabChange?(tab: SettingsTab): void;
  t: Translate;
}

export function SettingsDialog(p: SettingsDialogProps) {
  const { t } = p;
  const developerMode = p.developer !== undefined;
  const tabs = visibleTabs(developerMode);
  const [tab, selectTab] = useState<SettingsTab>(() => initialTab(p.tab, developerMode));
  const setTab = (next: SettingsTab) => {
    selectTab(next);
    p.onTabChange?.(next);
  };
  useDismiss(p.onClose, ".settings-modal");

  // Keyboard users land in the dialog, on the selected tab.
  const railRef = useRef<HTMLElement>(null);
  const dialogRef = useRef<HTMLDivElement>(null);
  useFocusTrap(dialogRef);
  useEffect(() => {
    railRef.current?.querySelector<HTMLButtonElement>(".settings-tab.active")?.focus();
  }, []);

  const onRailKey = (e: KeyboardEvent) => {
    const step = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 }[e.key];
    if (step === undefined) return;
    e.preventDefault();
    const next = tabs[(tabs.indexOf(tab) + step + tabs.length) % tabs.length];
    setTab(next);
    railRef.current?.querySelector<HTMLButtonElement>(`[data-tab="${next}"]`)?.focus();
  };

  // The window's single-key shortcuts would act on the calendar behind the
  // dialog; marking the key as used keeps them away while it is open.
  const holdShortcuts = (e: KeyboardEvent) => {
    if (e.key.length !== 1 || e.key === " " || e.ctrlKey || e.metaKey || e.altKey) return;
    if (!inTextField(e.target)) e.preventDefault();
  };

  let content;
  switch (tab) {
    case "accounts":
      content = <AccountsTab {...p.accounts} t={t} />;
      break;
    case "connections":
      content = <ConnectionsTab {...p.connections} t={t} />;
      break;
    case "timezones":
      content = <CalendarTab {...p.calendar} t={t} />;
      break;
    case "calendars":
      content = p.files ? <CalendarFilesTab {...p.files} t={t} /> : null;
      break;
    case "premium":
      content = <PremiumTab settings={p.calendar.settings} onChange={p.onFeature} t={t} />;
      break;
    case "shortcuts":
      content = <ShortcutsTab features={p.features} t={t} />;
      break;
    case "developer":
      content = p.developer ? <DeveloperTab {...p.developer} /> : null;
      break;
    case "about":
      content = <AboutTab t={t} />;
      break;
  }

  return (
    <div className="overlay settings-overlay">
      <div
        ref={dialogRef}
        className="settings-modal"
        role="dialog"
        aria-modal="true"
        aria-label={t("settings.title")}
        onKeyDown={holdShortcuts}
      >
        <nav className="settings-rail" ref={railRef}>
          <h2 className="settings-rail-title">{t("settings.title")}</h2>
          <div role="tablist" aria-orientation="vertical" onKeyDown={onRailKey}>
            {tabs.map((id) => (
              <button
                key={id}
                type="button"
                role="tab"
                data-tab={id}
                aria-selected={tab === id}
                aria-controls="settings-panel"
                tabIndex={tab === id ? 0 : -1}
                className={`settings-tab${tab === id ? " active" : ""}`}
                onClick={() => setTab(id)}
              >
                {t(`settings.tab.${id}`)}
              </button>
            ))}
          </div>
        </nav>
        <div className="settings-content">
          <button
            type="button"
            className="settings-close"
            aria-label={t("action.close")}
            onClick={p.onClose}
          >
            ×
          </button>
          <div id="settings-panel" role="tabpanel" className="settings-panel" data-tab={tab}>
            {content}
          </div>
        </div>
      </div>
    </div>
  );
}
