// Locales, the language preference and the translator. Dictionaries are built
// once at load; a language switch only hands components the other translator.
import { cloneElement, createContext, isValidElement, useContext, type ReactNode } from "react";
import { pagePlatform, withCommandKey } from "../foundation/platform";
import { readPreference, writePreference } from "../foundation/preferences";
import { en, type MessageKey } from "./en";
import { ja } from "./ja";

export type { MessageKey };

interface LocaleEntry {
  dict: Readonly<Record<MessageKey, unknown>>;
  /** The language's own name, as the language setting shows it. */
  label: string;
  /** Whether a browser language tag selects this locale; absent for the fall-back. */
  match?: (tag: string) => boolean;
}

/** Every locale in table order. The pre-paint stamp in index.html repeats this list. */
export const LOCALES = {
  en: { dict: en, label: "English" },
  ja: { dict: ja, label: "日本語", match: (tag: string) => tag.toLowerCase().startsWith("ja") },
} as const satisfies Record<string, LocaleEntry>;

export type Locale = keyof typeof LOCALES;
export type LanguagePreference = Locale | "system";

export function isLocale(value: unknown): value is Locale {
  return typeof value === "string" && Object.hasOwn(LOCALES, value);
}

/** The locale a browser language tag selects; English when none matches. */
export function matchLocale(tag?: string | null): Locale {
  if (tag) {
    for (const [code, entry] of Object.entries(LOCALES) as [Locale, LocaleEntry][]) {
      if (entry.match?.(tag)) return code;
    }
  }
  return "en";
}

/** The stored language preference; anything but a locale code counts as "system". */
export function languagePreference(): LanguagePreference {
  const stored = readPreference("lang");
  return isLocale(stored) ? stored : "system";
}

export function resolveLocale(preference: LanguagePreference): Locale {
  if (preference !== "system") return preference;
  return matchLocale(typeof navigator === "undefined" ? undefined : navigator.language);
}

/** Stores the preference and sets the page's language to the locale it resolves to. */
export function applyLanguage(preference: LanguagePreference): void {
  writePreference("lang", preference);
  document.documentElement.lang = resolveLocale(preference);
}

type EntryOf<K extends MessageKey> = (typeof en)[K];
/** The positional parameters a key takes: none for a text entry. */
export type ParamsOf<K extends MessageKey> =
  EntryOf<K> extends (...args: infer P) => string ? P : [];

export type Translator = <K extends MessageKey>(key: K, ...params: ParamsOf<K>) => string;

const PLATFORM = pagePlatform();

/** A translator over any dictionary; shortcut texts name this platform's Command key; a key the dictionary lacks renders as nothing. */
export function makeTranslator(dict: Readonly<Partial<Record<string, unknown>>>): Translator {
  return (key, ...params) => {
    const entry = Object.hasOwn(dict, key) ? dict[key] : undefined;
    if (typeof entry === "string") return withCommandKey(entry, PLATFORM);
    if (typeof entry === "function")
      return withCommandKey(String((entry as (...a: unknown[]) => unknown)(...params)), PLATFORM);
    return "";
  };
}

const TRANSLATORS: Record<Locale, Translator> = {
  en: makeTranslator(LOCALES.en.dict),
  ja: makeTranslator(LOCALES.ja.dict),
};

export function translatorFor(locale: Locale): Translator {
  return TRANSLATORS[locale];
}

export interface LocaleValue {
  locale: Locale;
  t: Translator;
}

export const LocaleContext = createContext<LocaleValue>({ locale: "en", t: TRANSLATORS.en });

export function useTranslator(): Translator {
  return useContext(LocaleContext).t;
}

export function useLocale(): Locale {
  return useContext(LocaleContext).locale;
}

/** How a call site shows the text enclosed by one numbered tag. */
export type MarkupRenderer = (content: ReactNode) => ReactNode;
export type MarkupRenderers = Partial<Record<number, MarkupRenderer>>;

// An opening tag, the shortest stretch up to its own closing tag, and that tag.
const TAGGED = /<(\d+)>([\s\S]*?)<\/\1>/g;

function withKey(node: ReactNode, key: string): ReactNode {
  return isValidElement(node) && node.key === null ? cloneElement(node, { key }) : node;
}

function parseMarkup(text: string, renderers: MarkupRenderers, path: string): ReactNode[] {
  const nodes: ReactNode[] = [];
  const pushText = (plain: string) => {
    if (plain === "") return;
    const last = nodes.length - 1;
    if (typeof nodes[last] === "string") nodes[last] += plain;
    else nodes.push(plain);
  };
  let rest = 0;
  for (const match of text.matchAll(TAGGED)) {
    pushText(text.slice(rest, match.index));
    rest = match.index + match[0].length;
    const inner = parseMarkup(match[2], renderers, `${path}${match.index}.`);
    const render = renderers[Number(match[1])];
    if (!render) {
      // No renderer: the enclosed text shows plain.
      for (const node of inner) {
        if (typeof node === "string") pushText(node);
        else nodes.push(node);
      }
      continue;
    }
    const content = inner.length === 1 ? inner[0] : inner.length === 0 ? "" : inner;
    nodes.push(withKey(render(content), `${path}${match.index}`));
  }
  pushText(text.slice(rest));
  return nodes;
}

/**
 * Turns a catalogue text with numbered tags ("<1>…</1>") into nodes: each
 * tagged stretch through its renderer, the text between as plain strings.
 * A tag without a renderer shows its text plain; an unmatched tag stays as written.
 */
export function renderMarkup(text: string, renderers: MarkupRenderers = {}): ReactNode[] {
  return parseMarkup(text, renderers, "m");
}
