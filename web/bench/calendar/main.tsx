// Mounts the real time grid and month view alone, for outside harnesses to time.
// The page exposes `window.calendarBench`; see README.md beside this file.
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import { TimeGrid } from "../../src/calendar/grid/TimeGrid";
import { MonthView } from "../../src/calendar/month/MonthView";
import type { CalendarEvent } from "../../src/calendar/model";
import { addDays, addMonths, weekStartOf } from "../../src/calendar/time";
import { translatorFor } from "../../src/lang";

interface BenchEvent {
  id: string;
  title: string;
  start: Date;
  end: Date;
}
type View = "week" | "month";

const ZONE = "UTC";
const NOW = new Date().toISOString();
const t = translatorFor("en");
const PALETTE = ["#2383e2", "#d9822b", "#448361", "#9065b0", "#e03e3e"];

function toCalendarEvent(e: BenchEvent, i: number): CalendarEvent {
  const startUtc = e.start.toISOString();
  const endUtc = e.end.toISOString();
  return {
    id: e.id,
    title: e.title,
    allDay: false,
    startWall: startUtc.slice(0, 19),
    endWall: endUtc.slice(0, 19),
    startUtc,
    endUtc,
    startTz: ZONE,
    endTz: ZONE,
    status: "confirmed",
    busy: true,
    color: PALETTE[i % PALETTE.length],
    calendarId: "bench",
    calendarSummary: "Bench",
    accountEmail: "bench@example.com",
    accessRole: "owner",
  };
}

interface Mounted {
  root: Root;
  /** A new key each mount, so a mount into a reused root builds the view afresh. */
  key: number;
  container: HTMLElement;
  events: CalendarEvent[];
  view: View;
  date: string;
}
let mounted: Mounted | null = null;
let mounts = 0;

// One React root per container, made once: the application creates its root
// when it boots, never when a view mounts, so creating one (and React hooking
// its event listeners onto the container) is no part of a view's mount.
const roots = new WeakMap<HTMLElement, Root>();
function rootFor(container: HTMLElement): Root {
  let root = roots.get(container);
  if (!root) {
    root = createRoot(container);
    roots.set(container, root);
  }
  return root;
}

function render(m: Mounted) {
  const today = NOW.slice(0, 10);
  flushSync(() =>
    m.root.render(
      <div
        key={m.key}
        style={{ position: "absolute", inset: 0, display: "flex", flexDirection: "column" }}
      >
        {m.view === "week" ? (
          <TimeGrid
            rangeStart={weekStartOf(m.date)}
            days={7}
            events={m.events}
            displayZone={ZONE}
            today={today}
            now={NOW}
            primaryLabel="UTC"
            clockFormat="12h"
            locale="en"
            hourHeight={44}
            onMove={() => undefined}
            onCreateTimed={() => undefined}
            t={t}
          />
        ) : (
          <MonthView
            month={m.date}
            events={m.events}
            displayZone={ZONE}
            today={today}
            now={NOW}
            clockFormat="12h"
            locale="en"
            t={t}
          />
        )}
      </div>,
    ),
  );
}

const bench = {
  name: "ferrowin",
  views: ["week", "month"] as View[],
  /** Renders synchronously; the caller times to the next painted frame. */
  mount(container: HTMLElement, events: BenchEvent[], opts: { view: View; date?: Date | string }) {
    // The previous view goes first, as an unmount did when each mount had its own root.
    if (mounted) flushSync(() => mounted?.root.render(null));
    const date =
      opts.date === undefined
        ? NOW.slice(0, 10)
        : typeof opts.date === "string"
          ? opts.date.slice(0, 10)
          : opts.date.toISOString().slice(0, 10);
    mounted = {
      root: rootFor(container),
      key: ++mounts,
      container,
      events: events.map(toCalendarEvent),
      view: opts.view,
      date,
    };
    render(mounted);
  },
  next() {
    if (!mounted) return;
    mounted.date = mounted.view === "week" ? addDays(mounted.date, 7) : addMonths(mounted.date, 1);
    render(mounted);
  },
  prev() {
    if (!mounted) return;
    mounted.date =
      mounted.view === "week" ? addDays(mounted.date, -7) : addMonths(mounted.date, -1);
    render(mounted);
  },
  countRendered(container: HTMLElement): number {
    return container.querySelectorAll(".timed-event, .allday-bar, .month-chip").length;
  },
};

// The engine loads its date-formatting data the first time any date formatter is
// built, which in a fresh tab costs tens of milliseconds. In the application the
// shell has formatted dates (the range title, the sidebar's month) long before a
// view mounts, so the page does the same once at load; the views still build
// their own formatters inside the timed mount.
new Intl.DateTimeFormat("en", { weekday: "long", timeZone: "UTC" }).format(new Date(0));

// Likewise the application has rendered its shell, text and all, with React
// before any view mounts, so React's own code and the page's font are warm by
// then. The page renders one line of text into the stage's root at load (none
// of the views' code runs); a mount then replaces it.
const stage = document.getElementById("stage");
if (stage) flushSync(() => rootFor(stage).render(<div className="bench-idle">Calendar</div>));

declare global {
  interface Window {
    calendarBench: typeof bench;
  }
}
window.calendarBench = bench;
