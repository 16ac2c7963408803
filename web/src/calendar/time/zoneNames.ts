import type { Zone } from "./values";

/** Fixed short labels; they do not follow daylight saving (London stays GMT in summer). */
export const zoneAbbreviations: Readonly<Record<string, string>> = {
  "America/New_York": "ET",
  "America/Chicago": "CT",
  "America/Denver": "MT",
  "America/Los_Angeles": "PT",
  "America/Anchorage": "AKT",
  "Pacific/Honolulu": "HST",
  "America/Sao_Paulo": "BRT",
  "Europe/London": "GMT",
  "Europe/Paris": "CET",
  "Europe/Berlin": "CET",
  "Europe/Madrid": "CET",
  "Europe/Rome": "CET",
  "Europe/Amsterdam": "CET",
  "Europe/Athens": "EET",
  "Asia/Dubai": "GST",
  "Asia/Kolkata": "IST",
  "Asia/Singapore": "SGT",
  "Asia/Hong_Kong": "HKT",
  "Asia/Shanghai": "CST",
  "Asia/Tokyo": "JST",
  "Asia/Seoul": "KST",
  "Australia/Sydney": "AEST",
  "Pacific/Auckland": "NZST",
  UTC: "UTC",
};

/** Whole lower-cased search texts that name a zone. "cst" is Chicago, not Shanghai. */
export const zoneAliases: Readonly<Record<string, string>> = {
  et: "America/New_York",
  est: "America/New_York",
  edt: "America/New_York",
  eastern: "America/New_York",
  ct: "America/Chicago",
  cdt: "America/Chicago",
  central: "America/Chicago",
  cst: "America/Chicago",
  mt: "America/Denver",
  mst: "America/Denver",
  mdt: "America/Denver",
  mountain: "America/Denver",
  pt: "America/Los_Angeles",
  pst: "America/Los_Angeles",
  pdt: "America/Los_Angeles",
  pacific: "America/Los_Angeles",
  gmt: "Europe/London",
  bst: "Europe/London",
  cet: "Europe/Paris",
  cest: "Europe/Paris",
  jst: "Asia/Tokyo",
  kst: "Asia/Seoul",
  ist: "Asia/Kolkata",
  sgt: "Asia/Singapore",
  hkt: "Asia/Hong_Kong",
  aest: "Australia/Sydney",
  aedt: "Australia/Sydney",
  nzst: "Pacific/Auckland",
  utc: "UTC",
};

export function abbreviationOf(zone: Zone): string | undefined {
  return Object.hasOwn(zoneAbbreviations, zone) ? zoneAbbreviations[zone] : undefined;
}

export function aliasZone(text: string): Zone | undefined {
  return Object.hasOwn(zoneAliases, text) ? zoneAliases[text] : undefined;
}

/** Last path segment with blanks for underscores: "America/Argentina/Buenos_Aires" → "Buenos Aires". */
export function zoneCity(zone: Zone): string {
  return zone.slice(zone.lastIndexOf("/") + 1).replaceAll("_", " ");
}

export function zoneLabel(zone: Zone): string {
  return abbreviationOf(zone) ?? zoneCity(zone);
}

/** UTC+9, UTC+5:30, UTC-3, UTC+0. */
export function formatUtcOffset(minutes: number): string {
  if (!Number.isFinite(minutes)) throw new RangeError(`invalid offset ${String(minutes)}`);
  const whole = Math.round(minutes);
  const abs = Math.abs(whole);
  const rest = abs % 60;
  return `UTC${whole < 0 ? "-" : "+"}${Math.floor(abs / 60)}${rest === 0 ? "" : `:${String(rest).padStart(2, "0")}`}`;
}

/** Canonical decomposition, combining marks removed, lower-cased: Zürich → zurich. */
export function foldText(text: string): string {
  // Plain ASCII has nothing to decompose; skipping it makes folding the city table cheap.
  if (ASCII_RE.test(text)) return text.toLowerCase();
  return text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
}

// eslint-disable-next-line no-control-regex -- the whole ASCII range is meant
const ASCII_RE = /^[\x00-\x7f]*$/;
