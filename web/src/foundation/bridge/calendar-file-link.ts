/**
 * Calendar files opened with the application reach the page as links of its
 * scheme, "ferrowin://import?name=NAME&ics=TEXT" (the host reads the file);
 * the shell hands each one on as this window event, carrying a File.
 */
export const OPEN_CALENDAR_FILE_EVENT = "app:open-calendar-file";

/** The file a calendar-file link carries, or null for any other link. */
export function calendarFileFromLink(link: string): File | null {
  let url: URL;
  try {
    url = new URL(link);
  } catch {
    return null;
  }
  if (url.protocol.toLowerCase() !== "ferrowin:") return null;
  const target = (url.host || url.pathname.replace(/^\/+/, "")).toLowerCase();
  if (target !== "import") return null;
  const text = url.searchParams.get("ics");
  if (text === null) return null;
  const name = url.searchParams.get("name") || "calendar.ics";
  return new File([text], name, { type: "text/calendar" });
}
