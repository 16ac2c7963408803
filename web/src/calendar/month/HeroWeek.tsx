// A static picture of a calendar week that decorates the sign-in screen. It
// holds no data and is hidden from assistive technology.

interface MockItem {
  kind: "event" | "log" | "travel";
  title: string;
  start: number; // hours from midnight
  end?: number;
  color?: string;
  place?: string;
  free?: boolean;
}

interface MockDay {
  label: string;
  wide?: boolean;
  today?: boolean;
  mood?: string;
  items: MockItem[];
  now?: number; // share of the window, percent
}

const BLUE = "#2383e2";
const ORANGE = "#d9822b";
const GREEN = "#448361";
const PURPLE = "#9065b0";

const DAYS: MockDay[] = [
  {
    label: "Mon 3",
    wide: true,
    items: [
      { kind: "event", title: "Weekly sync", start: 10, end: 11, color: BLUE },
      { kind: "log", title: "✓ Inbox zero", start: 15.5 },
    ],
  },
  {
    label: "Tue 4",
    wide: true,
    mood: "😀",
    items: [
      { kind: "event", title: "Deep work", start: 9.5, end: 12, color: BLUE },
      { kind: "event", title: "Dentist", start: 15, end: 16, color: ORANGE },
    ],
  },
  {
    label: "Wed 5",
    wide: true,
    items: [
      { kind: "event", title: "1:1 with Mei", start: 11, end: 12, color: BLUE },
      { kind: "event", title: "Gym", start: 16.5, end: 17.5, color: GREEN },
    ],
  },
  {
    label: "Thu 6",
    mood: "🙂",
    items: [
      { kind: "log", title: "✓ Ship the draft", start: 13.5 },
      { kind: "event", title: "Pitch prep", start: 15, end: 16.5, color: BLUE },
    ],
  },
  {
    label: "Fri 7",
    today: true,
    now: 35.2,
    items: [
      { kind: "event", title: "Deep work", start: 9.5, end: 11.5, color: BLUE },
      { kind: "travel", title: "Train → Marunouchi", start: 12.5, end: 13 },
      {
        kind: "event",
        title: "Client meeting",
        start: 13,
        end: 14,
        color: BLUE,
        place: "Café 1894",
      },
    ],
  },
  {
    label: "Sat 8",
    items: [
      { kind: "event", title: "Farmers market", start: 10, end: 11, color: ORANGE },
      {
        kind: "event",
        title: "Neighborhood matsuri",
        start: 12.5,
        end: 14.5,
        color: PURPLE,
        free: true,
      },
      { kind: "event", title: "Sumida fireworks", start: 16.5, end: 17.75, color: PURPLE },
    ],
  },
  {
    label: "Sun 9",
    wide: true,
    items: [
      { kind: "event", title: "Long run", start: 9, end: 10, color: GREEN },
      { kind: "event", title: "Brunch", start: 10.5, end: 12, color: PURPLE },
    ],
  },
];

// The picture spans 9:00 to 18:00; each hour is a ninth of its height.
const share = (hour: number) => `${((hour - 9) / 9) * 100}%`;

export function HeroWeek() {
  return (
    <div className="splash-mock" aria-hidden="true">
      <div className="hero-visual">
        <div className="hero-gutter">
          {[9, 10, 11, 12, 13, 14, 15, 16, 17].map((h) => (
            <span key={h} className="hero-hour" style={{ top: share(h) }}>
              {h}:00
            </span>
          ))}
        </div>
        {DAYS.map((day) => (
          <div
            key={day.label}
            className={`hero-day${day.wide ? " wide" : ""}${day.today ? " today" : ""}`}
          >
            <div className="hero-day-head">
              <span className="hero-date">{day.label}</span>
              {day.mood && <span className="hero-mood">{day.mood}</span>}
            </div>
            <div className="hero-day-body">
              {day.items.map((item) => (
                <div
                  key={item.title}
                  className={`hero-item hero-${item.kind}${item.free ? " free" : ""}`}
                  style={{
                    top: share(item.start),
                    height: item.end
                      ? `calc(${share(item.end)} - ${share(item.start)})`
                      : undefined,
                    ["--event-color" as string]: item.color,
                  }}
                >
                  <span className="hero-title">{item.title}</span>
                  {item.place && <span className="hero-place">{item.place}</span>}
                </div>
              ))}
              {day.now !== undefined && <div className="hero-now" style={{ top: `${day.now}%` }} />}
            </div>
          </div>
        ))}
      </div>
    </div>
  );
}
