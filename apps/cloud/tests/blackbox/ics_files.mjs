// iCalendar files as a user brings them in, for the tests of the import.

// A file of the given content lines, CRLF-terminated as the format wants.
export const vcalendar = (...lines) =>
  [
    "BEGIN:VCALENDAR",
    "VERSION:2.0",
    "PRODID:-//Test//EN",
    ...lines,
    "END:VCALENDAR",
    "",
  ].join("\r\n");
export const vevent = (...lines) => ["BEGIN:VEVENT", ...lines, "END:VEVENT"];

// POSTs `body` to a calendar's import as the bytes of a file would go:
// {status, text, json}.
export async function importFile(svc, token, calendarId, body, query = "") {
  const res = await fetch(
    `${svc.base}/api/calendars/${calendarId}/import${query}`,
    {
      method: "POST",
      headers: {
        authorization: `Bearer ${token}`,
        "content-type": "text/calendar",
      },
      body,
    },
  );
  const text = await res.text();
  let json = null;
  try {
    json = JSON.parse(text);
  } catch {
    /* not JSON: the status and text tell */
  }
  return { status: res.status, text, json };
}

// A calendar of its own with nothing in it, in the account that holds
// `beside`: answers its id, "cal_" and `name`.
export function addEmptyCalendar(svc, beside, name) {
  const accountId = svc
    .sql(`SELECT account_id FROM calendars WHERE id = '${beside}';`)
    .trim();
  const id = `cal_${name}`;
  svc.sql(
    `INSERT INTO calendars (id, account_id, summary, color, access_role) ` +
      `VALUES ('${id}', '${accountId}', '${name}', '#336699', 'owner');`,
  );
  return id;
}
