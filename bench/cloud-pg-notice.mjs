// Cross-instance notice latency: users change their settings through instance
// A; each change's notice is timed on a socket on B and on one on A, from A's
// answer. Ten users at once, so the 250 ms coalescing window does not make the
// run minutes long. Prints `name: value` lines.
import { createRequire } from "node:module";

const require = createRequire(new URL("../web/package.json", import.meta.url));
const WebSocket = require("ws");

const [a, b, total = "1000"] = process.argv.slice(2);
const changes = Number(total);
const users = 10;

async function session(email) {
  const r = await fetch(`${a}/_local/session`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ email }),
  });
  return (await r.json()).token;
}

function socket(base, token) {
  const ws = new WebSocket(
    `${base.replace("http:", "ws:")}/api/ws?token=${encodeURIComponent(token)}`,
  );
  const waiters = [];
  ws.on("message", () => {
    const t = performance.now();
    waiters.splice(0).forEach((w) => w(t));
  });
  return {
    ws,
    opened: new Promise((resolve, reject) => {
      ws.on("open", resolve);
      ws.on("error", reject);
    }),
    next: () => new Promise((resolve) => waiters.push(resolve)),
  };
}

const across = [];
const own = [];
async function user(n, count) {
  const token = await session(`notice${n}@example.com`);
  const onA = socket(a, token);
  const onB = socket(b, token);
  await Promise.all([onA.opened, onB.opened]);
  for (let i = 0; i < count; i++) {
    const heardA = onA.next();
    const heardB = onB.next();
    const r = await fetch(`${a}/api/settings`, {
      method: "PUT",
      headers: {
        authorization: `Bearer ${token}`,
        "content-type": "application/json",
      },
      body: JSON.stringify({ defaultEventMinutes: i % 2 ? 30 : 60 }),
    });
    const acked = performance.now();
    if (r.status !== 200) throw new Error(`settings answered ${r.status}`);
    const [ta, tb] = await Promise.all([heardA, heardB]);
    own.push(ta - acked);
    across.push(tb - acked);
  }
  onA.ws.close();
  onB.ws.close();
}

await Promise.all(
  Array.from({ length: users }, (_, n) => user(n, Math.ceil(changes / users))),
);
const pct = (list, p) => {
  const s = [...list].sort((x, y) => x - y);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const extra = across.map((t, i) => t - own[i]);
const fmt = (v) => Math.round(v * 10) / 10;
console.log(`cloud_pg_notice_changes: ${across.length}`);
console.log(`cloud_pg_notice_across_p50_ms: ${fmt(pct(across, 50))}`);
console.log(`cloud_pg_notice_across_p99_ms: ${fmt(pct(across, 99))}`);
console.log(`cloud_pg_notice_same_instance_p50_ms: ${fmt(pct(own, 50))}`);
console.log(`cloud_pg_notice_relay_extra_p50_ms: ${fmt(pct(extra, 50))}`);
console.log(
  `cloud_pg_notice_relay_extra_p99_ms: ${fmt(pct(extra, 99))} (budget 100, ratio ${(pct(extra, 99) / 100).toFixed(2)})`,
);
process.exit(0);
