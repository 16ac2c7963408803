// Conferencing links of the form: a Google Meet link is attached as the
// event's conference; any other link travels in the description as a join line.
import { looksLikeHtml } from "../popover/description";
import { MEET_HOST } from "../../places";

const SCHEME = /^[a-z0-9+.-]+:\/\//i;

/** A pasted link as it is sent: trimmed, with "https://" when it was typed without a scheme. */
export function linkWithScheme(text: string): string {
  const trimmed = text.trim();
  if (!trimmed) return "";
  return SCHEME.test(trimmed) ? trimmed : `https://${trimmed}`;
}

/** The normalised https address of a Google Meet link, or nothing for anything else. */
export function meetLinkOf(text: string): string | undefined {
  const withScheme = linkWithScheme(text);
  if (!withScheme) return undefined;
  let url: URL;
  try {
    url = new URL(withScheme);
  } catch {
    return undefined;
  }
  if (url.hostname !== MEET_HOST) return undefined;
  url.protocol = "https:";
  return url.toString();
}

export function joinLine(link: string): string {
  return `Join: ${link}`;
}

export function addJoinLine(description: string, link: string): string {
  const line = joinLine(link);
  if (!description.trim()) return line;
  return looksLikeHtml(description) ? `${description}<br><br>${line}` : `${description}\n\n${line}`;
}

export function removeJoinLine(description: string, link: string): string {
  const line = joinLine(link);
  if (description === line) return "";
  const joined = looksLikeHtml(description) ? `<br><br>${line}` : `\n\n${line}`;
  const at = description.indexOf(joined);
  return at < 0 ? description : description.slice(0, at) + description.slice(at + joined.length);
}

/** The join line a draft carries: a non-blank pasted link that is not a Google Meet link. */
export function pastedJoinLink(draft: {
  conferencing: string;
  meetingLink: string;
}): string | undefined {
  if (draft.conferencing !== "link") return undefined;
  const link = linkWithScheme(draft.meetingLink);
  if (!link || meetLinkOf(link)) return undefined;
  return link;
}
