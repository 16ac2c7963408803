import { useEffect, useState } from "react";
import { useListKeys } from "../../foundation/shell/useListKeys";
import { isImeKey, markCompositionEnd } from "../../foundation/shell/ime";
import { useTranslator } from "../../lang";
import { addGuests, guestEntries, removeGuest, splitTyped } from "./guests";

export interface Contact {
  email: string;
  name: string;
}

export const CONTACT_SEARCH_DELAY_MS = 250;
const MIN_QUERY = 2;

interface GuestFieldProps {
  attendees: string;
  /** Lower-cased e-mail → the name to show on its pill. */
  knownNames: ReadonlyMap<string, string>;
  input: string;
  searchContacts?(query: string): Promise<Contact[]>;
  onInput(text: string): void;
  onAttendees(attendees: string): void;
  onKnownName(email: string, name: string): void;
}

export function GuestField(p: GuestFieldProps) {
  const t = useTranslator();
  const [results, setResults] = useState<Contact[]>([]);
  const entries = guestEntries(p.attendees);
  const query = p.input.trim();
  const search = p.searchContacts;

  useEffect(() => {
    if (!search || query.length < MIN_QUERY) return;
    let current = true;
    const timer = setTimeout(() => {
      search(query).then(
        (found) => current && setResults(found),
        () => current && setResults([]),
      );
    }, CONTACT_SEARCH_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [search, query]);

  const present = new Set(entries.map((e) => e.toLowerCase()));
  const shown =
    query.length >= MIN_QUERY ? results.filter((c) => !present.has(c.email.toLowerCase())) : [];

  const add = (text: string) => {
    p.onAttendees(addGuests(p.attendees, [text]));
  };
  const pickContact = (c: Contact) => {
    p.onKnownName(c.email.toLowerCase(), c.name);
    add(c.email);
    p.onInput("");
    setResults([]);
  };
  const keys = useListKeys(
    shown,
    (c) => c.email,
    pickContact,
    () => setResults([]),
  );

  return (
    <div className="form-guests">
      <div className="guest-pills">
        {entries.map((entry) => (
          <span key={entry} className="guest-pill" title={entry}>
            {p.knownNames.get(entry.toLowerCase()) ?? entry}
            <button
              type="button"
              aria-label={t("form.removeAttendee", entry)}
              onClick={() => p.onAttendees(removeGuest(p.attendees, entry))}
            >
              ×
            </button>
          </span>
        ))}
        <input
          type="text"
          className="guest-input"
          aria-label={t("form.attendees")}
          placeholder={t(entries.length > 0 ? "form.addAttendee" : "form.attendees")}
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          {...keys.inputProps}
          value={p.input}
          onCompositionEnd={() => markCompositionEnd()}
          onChange={(e) => {
            const typed = e.currentTarget.value;
            const { add: parts, rest } = splitTyped(typed);
            if (parts.length > 0) p.onAttendees(addGuests(p.attendees, parts));
            p.onInput(parts.length > 0 ? rest : typed);
          }}
          onKeyDown={(e) => {
            if (keys.onKeyDown(e)) return;
            if (e.key === "Enter") {
              e.preventDefault();
              if (isImeKey(e)) return;
              if (!query) return;
              add(query);
              if (query.includes("@")) {
                p.onInput("");
                setResults([]);
              }
            } else if (e.key === "Backspace" && p.input === "" && entries.length > 0) {
              p.onAttendees(removeGuest(p.attendees, entries[entries.length - 1] as string));
            }
          }}
        />
      </div>
      {shown.length > 0 && (
        <ul className="contact-results" role="listbox" id={keys.listId}>
          {shown.map((c, i) => (
            <li
              key={c.email}
              id={keys.optionId(i)}
              role="option"
              aria-selected={i === keys.active}
              className={i === keys.active ? "active" : undefined}
            >
              <button
                type="button"
                // The input keeps the focus; the arrows choose among these.
                tabIndex={-1}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => pickContact(c)}
              >
                <span className="contact-name">{c.name}</span>
                <span className="contact-email">{c.email}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
