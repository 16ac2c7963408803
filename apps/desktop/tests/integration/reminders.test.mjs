// Reminders in the real host: the page, signed in to a real ferrowin-cloud,
// asks for its alerts and posts each one once, at its minute by the page's
// clock, through the host to a notification server on a private session bus.
// The page's clock is held still by the test and moved minute by minute; a
// live-sync notice (any write) makes the page look again.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { cleanupAfterEach, startDriver, waitFor } from "./harness.mjs";
import { clock24, notifyingUser, wallIn } from "./notifying_user.mjs";
import { installedCopy, pageSession } from "./services_support.mjs";

const defer = cleanupAfterEach();
const minute = 60_000;

const ZONE = "Europe/London";

describe("reminders", () => {
  it("posts each alert once at its minute, none for a declined event, and opens the event when clicked", async () => {
    const { home, env, server, cloud, token, calendarId } =
      await notifyingUser(defer, {
        email: "reminder.tester@example.com",
        tz: ZONE,
        settings: { timeFormat: "24h" },
      });

    // Everything happens three hours from now by the wall clock; the page's
    // clock is taken there and held.
    const meetingMs = Math.ceil((Date.now() + 3 * 60 * minute) / minute) * minute;
    const addEvent = (title, startMs, extra = {}) =>
      cloud.call("POST", "/api/events", {
        token,
        body: {
          calendarId,
          title,
          allDay: false,
          start: wallIn(startMs, ZONE),
          end: wallIn(startMs + 30 * minute, ZONE),
          tz: ZONE,
          ...extra,
        },
      });
    const tenBefore = { reminders: [{ minutesBefore: 10 }] };
    await addEvent("Coffee", meetingMs - minute, tenBefore);
    await addEvent("Meeting", meetingMs, { ...tenBefore, location: "Room 4" });
    const declined = await addEvent("Declined talk", meetingMs, {
      ...tenBefore,
      attendees: ["speaker@example.com"],
    });
    await cloud.call("POST", `/api/events/${declined.id}/rsvp`, {
      token,
      body: { response: "declined" },
    });
    await addEvent("Lunch", meetingMs + minute, tenBefore);
    // Any write is a live-sync notice, after which the page asks for its alerts again.
    let pings = 0;
    const notice = () =>
      addEvent(`Ping ${++pings}`, meetingMs + 24 * 60 * minute, { reminders: [] });

    const wd = await startDriver(env);
    defer(() => wd.stop());
    const session = await pageSession(wd, installedCopy(home.root));
    const run = (script, args = []) =>
      wd.call("POST", `/session/${session}/execute/sync`, { script, args });
    // Signs the page in and reloads it; the page being left is marked.
    const signIn = () =>
      run(
        "window.__leaving = true; localStorage.setItem('desktop-token', arguments[0]);" +
          " setTimeout(() => location.reload(), 0); return true;",
        [token],
      );
    // Holds the page's clock at `ms` once the new page shows the calendar.
    const holdPageClock = (ms) =>
      waitFor(
        "the signed-in page",
        async () => {
          try {
            return await run(
              "if (window.__leaving || !document.querySelector('main.main')) return false;" +
                " const at = arguments[0]; Date.now = () => at; return true;",
              [ms],
            );
          } catch {
            return false;
          }
        },
        30_000,
      );
    // Sends live-sync notices until there are `count` Notify calls: the page's
    // socket may not be connected yet when the first one goes out.
    const notifiedAfterNotice = async (count, what) => {
      for (let round = 0; ; round += 1) {
        await notice();
        try {
          return await waitFor(
            what,
            () => {
              const calls = server.notifyCalls();
              return calls.length >= count ? calls : null;
            },
            5_000,
          );
        } catch (error) {
          if (round >= 5) throw error;
        }
      }
    };

    await signIn();
    // A minute before the meeting's reminder only the coffee's is due.
    await holdPageClock(meetingMs - 11 * minute);
    const first = await notifiedAfterNotice(1, "the coffee's reminder");
    assert.equal(first.length, 1, first.join("\n"));
    assert.match(
      first[0],
      new RegExp(`<'Coffee in 10 minutes'>, <'${clock24(meetingMs - minute, ZONE)}'>`),
    );

    // At the meeting's minute: the meeting's, and none for the declined talk.
    await holdPageClock(meetingMs - 10 * minute);
    const second = await notifiedAfterNotice(2, "the meeting's reminder");
    assert.equal(second.length, 2, second.join("\n"));
    assert.match(
      second[1],
      new RegExp(`<'Meeting in 10 minutes'>, <'${clock24(meetingMs, ZONE)} · Room 4'>`),
    );

    // Clicking it brings up the meeting's popover.
    server.invokeAction(2, "default");
    const popover = await waitFor(
      "the meeting's popover",
      () =>
        run(
          "const p = document.querySelector('.event-popover'); return p ? p.textContent : null;",
        ),
      30_000,
    );
    assert.match(popover, /Meeting/);
    assert.match(popover, /10 min before/);

    // After a reload, at the lunch's minute: the lunch's reminder only; the
    // meeting's, still within the grace period, was shown on this device.
    await signIn();
    await holdPageClock(meetingMs - 9 * minute);
    const calls = await notifiedAfterNotice(3, "the lunch's reminder");
    assert.match(calls[2], /<'Lunch in 10 minutes'>/);
    assert.equal(calls.length, 3, calls.join("\n"));
    assert.ok(!calls.some((c) => c.includes("Declined talk")), calls.join("\n"));
  });
});
