// What the CalDAV tests share: app passwords made through the real route, and
// DAV requests with HTTP Basic. A login is the user name a client is given (the
// e-mail of the user's primary account) with an app password: {user, password}.
import assert from "node:assert/strict";

// A new app password of the user behind `token`: {id, name, password, login}.
export async function appPassword(svc, token, name = "Phone") {
  const r = await svc.call("POST", "/api/app-passwords", {
    token,
    body: { name },
  });
  assert.equal(r.status, 201, r.text);
  const me = await svc.call("GET", "/api/me", { token });
  assert.equal(me.status, 200, me.text);
  const primary = me.json.accounts.find((a) => a.isPrimary);
  assert.ok(primary, "the user has a primary account");
  return {
    ...r.json,
    login: { user: primary.email, password: r.json.password },
  };
}

export function basic({ user, password }) {
  assert.equal(typeof user, "string", "a Basic login names its user");
  return "Basic " + Buffer.from(`${user}:${password}`).toString("base64");
}

// A DAV request: {status, headers, text}.
export async function dav(
  base,
  method,
  path,
  { login, body, headers = {}, depth } = {},
) {
  const h = { ...headers };
  if (login !== undefined) h.authorization = basic(login);
  if (depth !== undefined) h.depth = String(depth);
  if (body !== undefined && !h["content-type"]) {
    h["content-type"] = body.startsWith("BEGIN:VCALENDAR")
      ? "text/calendar; charset=utf-8"
      : "application/xml; charset=utf-8";
  }
  const res = await fetch(base + path, {
    method,
    headers: h,
    body,
    redirect: "manual",
  });
  return { status: res.status, headers: res.headers, text: await res.text() };
}

// The hrefs and ETags of a multistatus answer, in order: [{href, etag, status}].
export function responses(xml) {
  const out = [];
  for (const m of xml.matchAll(/<d:response>([\s\S]*?)<\/d:response>/g)) {
    const part = m[1];
    out.push({
      href: decodeURIComponent(
        /<d:href>([^<]*)<\/d:href>/.exec(part)?.[1] ?? "",
      ),
      etag: /<d:getetag>([^<]*)<\/d:getetag>/
        .exec(part)?.[1]
        ?.replaceAll("&quot;", '"'),
      status: /<d:status>HTTP\/1\.1 (\d+)/.exec(part)?.[1],
      data: /<c:calendar-data>([\s\S]*?)<\/c:calendar-data>/
        .exec(part)?.[1]
        ?.replaceAll("&#13;", "\r")
        .replaceAll("&lt;", "<")
        .replaceAll("&gt;", ">")
        .replaceAll("&quot;", '"')
        .replaceAll("&amp;", "&"),
    });
  }
  return out;
}

// A VCALENDAR holding one VEVENT (plus `extra` components after it).
export function vevent(
  uid,
  {
    summary = "Planning",
    start = "20270111T100000Z",
    end = "20270111T110000Z",
    lines = [],
    extra = "",
  } = {},
) {
  return (
    [
      "BEGIN:VCALENDAR",
      "VERSION:2.0",
      "PRODID:-//Ferrowin tests//EN",
      "BEGIN:VEVENT",
      `UID:${uid}`,
      "DTSTAMP:20270101T000000Z",
      `DTSTART:${start}`,
      `DTEND:${end}`,
      `SUMMARY:${summary}`,
      ...lines,
      "END:VEVENT",
      extra,
      "END:VCALENDAR",
      "",
    ]
      .filter((l) => l !== "")
      .join("\r\n") + "\r\n"
  );
}

export const SYNC = (token, props = "<d:getetag/>") =>
  `<?xml version="1.0"?><d:sync-collection xmlns:d="DAV:"><d:sync-token>${token}</d:sync-token>` +
  `<d:sync-level>1</d:sync-level><d:prop>${props}</d:prop></d:sync-collection>`;

export const syncTokenOf = (xml) =>
  /<d:sync-token>([^<]*)<\/d:sync-token>/.exec(xml)?.[1];
