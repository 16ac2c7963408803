import { useState } from "react";
import type { CalendarInfo, Profile } from "../foundation/session/profile";
import type { Translate } from "../foundation/shell/translate";
import { useDismiss } from "../foundation/shell/useDismiss";
import { CALENDAR_COLORS, type LookChange } from "./calendarLook";
import { SettingsBlock } from "./SettingsBlock";
import "./calendarLook.css";

export type LookChangeHandler = (calendarId: string, change: LookChange) => void;

const sameColor = (a: string | undefined, b: string | undefined) =>
  a !== undefined && b !== undefined && a.toLowerCase() === b.toLowerCase();

/** A calendar's own name and one of the palette's colours, with the way back to the provider's. */
export function LookEditor({
  calendar,
  onChange,
  t,
}: {
  calendar: CalendarInfo;
  onChange: LookChangeHandler;
  t: Translate;
}) {
  const [name, setName] = useState(calendar.summary);
  const provider = calendar.providerSummary;
  const saveName = () => {
    const trimmed = name.trim();
    if (trimmed === calendar.summary) return;
    // An emptied name goes back to the provider's.
    onChange(calendar.id, { name: trimmed === "" || trimmed === provider ? null : trimmed });
    if (trimmed === "") setName(provider ?? calendar.summary);
  };
  return (
    <div className="look-editor">
      <form
        className="look-name"
        onSubmit={(e) => {
          e.preventDefault();
          saveName();
        }}
      >
        <label>
          <span>{t("calendar.nameLabel")}</span>
          <input
            value={name}
            maxLength={200}
            placeholder={provider}
            onChange={(e) => setName(e.currentTarget.value)}
          />
        </label>
        <button type="submit" disabled={name.trim() === calendar.summary}>
          {t("calendar.save")}
        </button>
      </form>
      {provider !== undefined && provider !== calendar.summary && (
        <div className="look-provider">
          <span>{t("calendar.providerName", provider)}</span>
          <button
            type="button"
            className="link-button"
            onClick={() => {
              setName(provider);
              onChange(calendar.id, { name: null });
            }}
          >
            {t("calendar.resetName")}
          </button>
        </div>
      )}
      <div className="look-colors" role="group" aria-label={t("calendar.colorLabel")}>
        {CALENDAR_COLORS.map((hex, i) => (
          <button
            key={hex}
            type="button"
            className="look-swatch"
            style={{ ["--swatch" as string]: hex }}
            aria-label={t("calendar.colorName", i)}
            title={t("calendar.colorName", i)}
            aria-pressed={sameColor(hex, calendar.color)}
            onClick={() => onChange(calendar.id, { color: hex })}
          />
        ))}
      </div>
      {calendar.providerColor !== undefined &&
        !sameColor(calendar.providerColor, calendar.color) && (
          <button
            type="button"
            className="link-button look-reset-color"
            style={{ ["--swatch" as string]: calendar.providerColor }}
            onClick={() => onChange(calendar.id, { color: null })}
          >
            <span className="look-swatch small" aria-hidden="true" />
            {t("calendar.resetColor")}
          </button>
        )}
    </div>
  );
}

/** The sidebar's context menu of a calendar, at the pointer. */
export function CalendarLookMenu({
  calendar,
  at,
  onChange,
  onClose,
  t,
}: {
  calendar: CalendarInfo;
  at: { x: number; y: number };
  onChange: LookChangeHandler;
  onClose(): void;
  t: Translate;
}) {
  useDismiss(onClose, ".calendar-look-menu");
  // Kept inside the window: the menu is about 300 by 260 pixels.
  const left = Math.max(8, Math.min(at.x, window.innerWidth - 308));
  const top = Math.max(8, Math.min(at.y, window.innerHeight - 280));
  return (
    <div
      className="calendar-look-menu"
      role="dialog"
      aria-label={t("calendar.options", calendar.summary)}
      style={{ left, top }}
    >
      <div className="look-menu-title">{calendar.summary}</div>
      <LookEditor calendar={calendar} onChange={onChange} t={t} />
    </div>
  );
}

/** The settings' list of every calendar with its name and colour. */
export function CalendarLookList({
  profile,
  onChange,
  t,
}: {
  profile: Profile;
  onChange: LookChangeHandler;
  t: Translate;
}) {
  const [open, setOpen] = useState<string | null>(null);
  return (
    <SettingsBlock title={t("calendar.listTitle")} caption={t("calendar.listCaption")}>
      {() => (
        <div className="look-list">
          {profile.accounts.map((account) => (
            <section key={account.id} className="look-account">
              <h5 title={account.email}>{account.displayName || account.email}</h5>
              <ul>
                {account.calendars.map((c) => (
                  <li
                    key={c.id}
                    className="look-row"
                    data-calendar-id={c.id}
                    style={{ ["--swatch" as string]: c.color }}
                  >
                    <div className="look-row-head">
                      <span className="look-swatch small" aria-hidden="true" />
                      <span className="look-row-name">{c.summary}</span>
                      <button
                        type="button"
                        className="link-button"
                        aria-expanded={open === c.id}
                        aria-label={t("calendar.options", c.summary)}
                        onClick={() => setOpen(open === c.id ? null : c.id)}
                      >
                        {t("calendar.customize")}
                      </button>
                    </div>
                    {open === c.id && <LookEditor calendar={c} onChange={onChange} t={t} />}
                  </li>
                ))}
              </ul>
            </section>
          ))}
        </div>
      )}
    </SettingsBlock>
  );
}
