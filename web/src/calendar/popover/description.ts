// Event descriptions arrive from other calendar tools as HTML or plain text.
// HTML is cut down to a few inline and list elements; plain text gets its web
// addresses turned into links. Every link opens in a new window without a referrer.
import DOMPurify from "dompurify";

const ALLOWED_TAGS = ["b", "strong", "i", "em", "u", "a", "br", "p", "ul", "ol", "li", "span"];
const ALLOWED_ATTR = ["href", "target", "rel"];

let hookInstalled = false;

/** Installs, once, the sanitizer hook that opens every kept link in a new window. */
export function installDescriptionSanitizer(): void {
  if (hookInstalled) return;
  hookInstalled = true;
  DOMPurify.addHook("afterSanitizeAttributes", (node) => {
    if (node.nodeName === "A") {
      node.setAttribute("target", "_blank");
      node.setAttribute("rel", "noreferrer");
    }
  });
}

/** A "<" directly followed by a letter with a ">" somewhere after it. */
export function looksLikeHtml(text: string): boolean {
  return /<[a-z][\s\S]*>/i.test(text);
}

export function sanitizeDescription(html: string): string {
  installDescriptionSanitizer();
  return DOMPurify.sanitize(html, { ALLOWED_TAGS, ALLOWED_ATTR });
}

export type DescriptionPiece = { text: string } | { href: string };

const ADDRESS = /https?:\/\/[^\s<]+/gi;
const TRAILING = /[.,;:!?)\]]+$/;

/** Plain text split into text runs and web addresses, trailing punctuation left as text. */
export function linkifyPieces(text: string): DescriptionPiece[] {
  const pieces: DescriptionPiece[] = [];
  let plain = "";
  let last = 0;
  for (const match of text.matchAll(ADDRESS)) {
    const start = match.index;
    const trailing = TRAILING.exec(match[0])?.[0] ?? "";
    const href = match[0].slice(0, match[0].length - trailing.length);
    plain += text.slice(last, start);
    last = start + match[0].length;
    // "https://" with nothing after it but punctuation stays text.
    if (/^https?:\/\/$/i.test(href)) {
      plain += match[0];
      continue;
    }
    if (plain) pieces.push({ text: plain });
    pieces.push({ href });
    plain = trailing;
  }
  plain += text.slice(last);
  if (plain) pieces.push({ text: plain });
  return pieces;
}
