// The clock the end-to-end tests agree on, in the pages, in the service and in
// their own date arithmetic.

/** London's wall-clock date and hour at `at`. */
function londonWall(at: Date): { date: string; hour: number; minute: number } {
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat("en-GB", {
      timeZone: "Europe/London",
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
    })
      .formatToParts(at)
      .map((p) => [p.type, p.value]),
  );
  return {
    date: `${parts.year}-${parts.month}-${parts.day}`,
    hour: Number(parts.hour),
    minute: Number(parts.minute),
  };
}

/**
 * The moment a test file takes as "now", in the pages and in its own date
 * arithmetic: the real time, unless London is within three hours of midnight
 * (or FERROWIN_E2E_NOON is set), when it is noon of London's current date. A
 * file then never crosses a day or week turn between what it sets up and what
 * the page shows. A pinned clock runs on from there.
 */
function makeSteadyClock(real = new Date(), force = Boolean(process.env.FERROWIN_E2E_NOON)) {
  const wall = londonWall(real);
  if (!force && wall.hour >= 3 && wall.hour < 21) {
    return { pinned: false, now: () => new Date() };
  }
  const guess = new Date(`${wall.date}T12:00:00Z`);
  const shown = londonWall(guess);
  const noon = guess.getTime() - ((shown.hour - 12) * 60 + shown.minute) * 60_000;
  const shift = noon - real.getTime();
  return { pinned: true, now: () => new Date(Date.now() + shift) };
}

/** See above; decided once per test file. The service's clock follows it too. */
export const steadyClock = makeSteadyClock();

export function steadyNow(): Date {
  return steadyClock.now();
}
