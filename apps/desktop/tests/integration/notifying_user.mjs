// What the page needs to post notifications for a signed-in user in the real
// host: a private home, a private session bus with a notification server on
// it, and a real ferrowin-cloud with the user signed in.
import assert from "node:assert/strict";
import { startCloud } from "./cloud_service.mjs";
import { privateHome } from "./harness.mjs";
import { notificationServer, privateBus } from "./services_support.mjs";

// The service under `root`, with `call` answering a reply's JSON and failing
// the test on any status but 2xx.
async function cloudService(root, env, defer) {
  const base = await startCloud({ root, env }, defer, ["--test-hooks"]);
  const call = async (method, path, { token, body } = {}) => {
    const headers = {};
    if (token) headers.authorization = `Bearer ${token}`;
    if (body !== undefined) headers["content-type"] = "application/json";
    const r = await fetch(base + path, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await r.text();
    assert.ok(r.ok, `${method} ${path}: ${r.status} ${text}`);
    return text ? JSON.parse(text) : null;
  };
  return { base, call };
}

/**
 * Starts all of it for `email` with the zone `tz` and the cloud `settings`;
 * `defer` registers every end. Resolves with {home, env, server, cloud, token,
 * calendarId}: `env` is what the host runs with, `calendarId` the user's own
 * calendar.
 */
export async function notifyingUser(defer, { email, tz, settings }) {
  const home = privateHome();
  defer(() => home.cleanup());
  const bus = await privateBus();
  defer(() => bus.stop());
  const env = { ...home.env, DBUS_SESSION_BUS_ADDRESS: bus.address, TZ: tz };
  const server = await notificationServer(env);
  defer(() => server.stop());
  const cloud = await cloudService(home.root, env, defer);
  env.FERROWIN_CLOUD_URL = cloud.base;

  const { token } = await cloud.call("POST", "/_local/session", {
    body: { email },
  });
  const me = await cloud.call("GET", "/api/me", { token });
  const calendarId = me.accounts[0].calendars.find(
    (c) => c.accessRole === "owner",
  ).id;
  await cloud.call("PUT", "/api/settings", { token, body: settings });
  return { home, env, server, cloud, token, calendarId };
}

// "YYYY-MM-DDTHH:MM:00" of an instant in `zone`.
export function wallIn(ms, zone) {
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat("en", {
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
      timeZone: zone,
    })
      .formatToParts(ms)
      .map((p) => [p.type, p.value]),
  );
  return `${parts.year}-${parts.month}-${parts.day}T${parts.hour}:${parts.minute}:00`;
}

// "HH:MM" of an instant in `zone`, as the page shows it on a 24-hour clock.
export const clock24 = (ms, zone) =>
  new Intl.DateTimeFormat("en", {
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
    timeZone: zone,
  }).format(ms);
