// Driven by bench/dav.sh.
import { execFileSync, spawnSync } from "node:child_process";
import { join } from "node:path";
import {
  startService,
  tempDir,
} from "../apps/cloud/tests/blackbox/helpers.mjs";
import {
  appPassword,
  basic,
  responses,
  syncTokenOf,
  SYNC,
  vevent,
} from "../apps/cloud/tests/caldav/support.mjs";

const SEED = process.env.FERROWIN_BENCH_SEED;
const twoCores = spawnSync("taskset", ["--version"]).status === 0;

const percentile = (list, p) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[
    Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))
  ];
};
const fmt = (ms) => ms.toFixed(2);

// A database whose bench account holds `total` events, with an app password.
async function seeded(total) {
  const dir = tempDir();
  const db = join(dir, "cloud.sqlite");
  const setup = await startService({ demo: false, db });
  const token = await setup.session("bench@example.com");
  const { login } = await appPassword(setup, token, "bench");
  const me = (await setup.call("GET", "/api/me", { token })).json;
  await setup.stop();
  execFileSync(SEED, [
    "--db",
    db,
    "--email",
    "bench@example.com",
    "--total",
    String(total),
    "--week",
    "2026-03-02",
  ]);
  const svc = await startService({ demo: false, hooks: false, db, args: [] });
  if (twoCores)
    execFileSync("taskset", ["-a", "-p", "-c", "0,1", String(svc.child.pid)], {
      stdio: "ignore",
    });
  const user = (
    await fetch(`${svc.base}/dav/`, {
      method: "PROPFIND",
      headers: { authorization: basic(login), depth: "0" },
    }).then((r) => r.text())
  ).match(/principals\/([^/]+)\//)[1];
  const cal = `/dav/calendars/${user}/${me.accounts[0].calendars[0].id}/`;
  return { svc, login, cal };
}

async function timed(runs, send) {
  for (let i = 0; i < 20; i++) await send(); // warm-up
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    await send();
    times.push(performance.now() - t0);
  }
  return times;
}

async function report(svc, login, cal, body) {
  const r = await fetch(svc.base + cal, {
    method: "REPORT",
    headers: {
      authorization: basic(login),
      "content-type": "application/xml",
      depth: "1",
    },
    body,
  });
  const text = await r.text();
  if (r.status !== 207) throw new Error(`REPORT answered ${r.status}: ${text}`);
  return text;
}

{
  const { svc, login, cal } = await seeded(10_000);
  try {
    const token = syncTokenOf(await report(svc, login, cal, SYNC("")));
    const put = await fetch(`${svc.base}${cal}bench-change.ics`, {
      method: "PUT",
      headers: {
        authorization: basic(login),
        "content-type": "text/calendar",
      },
      body: vevent("bench-change"),
    });
    if (put.status !== 201) throw new Error(`PUT answered ${put.status}`);
    let found = 0;
    const times = await timed(300, async () => {
      found = responses(await report(svc, login, cal, SYNC(token))).length;
    });
    if (found !== 1)
      throw new Error(`sync-collection found ${found} changes, not 1`);
    console.log(
      `dav_sync_1_change_in_10k_p50_ms: ${fmt(percentile(times, 50))}`,
    );
    console.log(
      `dav_sync_1_change_in_10k_p99_ms: ${fmt(percentile(times, 99))}`,
    );
  } finally {
    await svc.stop();
  }
}

{
  const { svc, login, cal } = await seeded(100_000);
  try {
    const query = (props) =>
      `<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop>${props}</d:prop>` +
      `<c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name="VEVENT">` +
      `<c:time-range start="20260301T000000Z" end="20260401T000000Z"/></c:comp-filter></c:comp-filter></c:filter></c:calendar-query>`;
    for (const [name, props] of [
      ["etags", "<d:getetag/>"],
      ["with_data", "<d:getetag/><c:calendar-data/>"],
    ]) {
      let found = 0;
      const times = await timed(100, async () => {
        found = responses(await report(svc, login, cal, query(props))).length;
      });
      console.log(`dav_month_query_${name}_events: ${found}`);
      console.log(
        `dav_month_query_${name}_in_100k_p50_ms: ${fmt(percentile(times, 50))}`,
      );
      console.log(
        `dav_month_query_${name}_in_100k_p99_ms: ${fmt(percentile(times, 99))}`,
      );
    }
  } finally {
    await svc.stop();
  }
}
console.log(`dav_bench_two_cores: ${twoCores ? 1 : 0}`);
