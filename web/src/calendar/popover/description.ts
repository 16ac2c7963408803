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

// Elements that end a paragraph, and those that only end a line, in the
// readable text of an HTML description.
const PARAGRAPH_TAGS = new Set(["P", "H1", "H2", "H3", "H4", "H5", "H6", "BLOCKQUOTE", "PRE"]);
const LINE_TAGS = new Set(["DIV", "LI", "UL", "OL", "TR", "TABLE", "DT", "DD", "HR"]);
const TEXT_TAGS = [
  ...["a", "b", "strong", "i", "em", "u", "s", "span", "code", "small", "sub", "sup", "font"],
  ...["br", "p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "hr"],
  ...["ul", "ol", "li", "dl", "dt", "dd", "table", "tbody", "thead", "tr", "td", "th"],
];

/**
 * An HTML description as the plain text a text field can hold: paragraphs and
 * line breaks kept, list items bulleted, a link as its text followed by its
 * address. The markup goes through the sanitizer first and is only read, never
 * put into the page.
 */
export function descriptionText(html: string): string {
  installDescriptionSanitizer();
  const root = DOMPurify.sanitize(html, {
    ALLOWED_TAGS: TEXT_TAGS,
    ALLOWED_ATTR: ["href"],
    RETURN_DOM_FRAGMENT: true,
  });
  let out = "";
  // Newlines owed before the next text: 1 ends a line, 2 a paragraph.
  let owed = 0;
  const breakLine = (n: number) => {
    if (out) owed = Math.max(owed, n);
  };
  const settle = () => {
    if (owed) out = out.replace(/[ \t]+$/, "") + "\n".repeat(owed);
    owed = 0;
  };
  const write = (text: string) => {
    if (!text) return;
    settle();
    if (out === "" || out.endsWith("\n")) text = text.replace(/^[ \t]+/, "");
    out += text;
  };
  const walk = (node: Node, pre: boolean) => {
    if (node.nodeType === Node.TEXT_NODE) {
      const text = node.textContent ?? "";
      write(pre ? text : text.replace(/\s+/g, " "));
      return;
    }
    if (!(node instanceof Element)) return;
    const tag = node.tagName;
    if (tag === "BR") {
      settle();
      out += "\n";
      return;
    }
    const block = PARAGRAPH_TAGS.has(tag) ? 2 : LINE_TAGS.has(tag) ? 1 : 0;
    breakLine(block);
    if (tag === "LI") write("• ");
    const before = out.length;
    for (const child of node.childNodes) walk(child, pre || tag === "PRE");
    if (tag === "A") {
      const href = node.getAttribute("href")?.trim() ?? "";
      const shown = out.slice(before).trim();
      const address = href.replace(/^mailto:/i, "");
      if (/^(https?|mailto):/i.test(href) && shown !== href && shown !== address) {
        write(shown ? ` (${address})` : address);
      }
    }
    breakLine(block);
  };
  for (const child of root?.childNodes ?? []) walk(child, false);
  return out
    .split("\n")
    .map((line) => line.replace(/[ \t]+$/, ""))
    .join("\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}
