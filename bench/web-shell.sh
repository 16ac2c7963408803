#!/usr/bin/env bash
# Time from navigation to the main layout showing the demo data (sidebar with
# calendars and the visible range's events), signed in with a stored session,
# in Chromium against a real ferrowin-cloud serving web/dist: median of 5 loads.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export FERROWIN_CLOUD_BIN="${FERROWIN_CLOUD_BIN:-$root/build/apps/cloud/ferrowin-cloud}"
export FERROWIN_CHROMIUM="${FERROWIN_CHROMIUM:-/usr/bin/chromium}"
# shellcheck source=bench/need.sh
source "$root/bench/need.sh"
need "$FERROWIN_CHROMIUM" chromium
dist="${FERROWIN_WEB_DIST:-$root/web/dist}"
if [[ ! -f "$dist/index.html" ]]; then
  echo "web/dist/index.html is missing: build the client first" >&2
  exit 1
fi
if [[ ! -x "$FERROWIN_CLOUD_BIN" ]]; then
  echo "ferrowin-cloud is missing at $FERROWIN_CLOUD_BIN: build it first" >&2
  exit 1
fi
work="$(mktemp -d)"
cloud_pid=""
cleanup() {
  [[ -n "$cloud_pid" ]] && kill "$cloud_pid" 2>/dev/null && wait "$cloud_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

port="$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')"
url="http://127.0.0.1:$port"
"$FERROWIN_CLOUD_BIN" --listen "127.0.0.1:$port" --db "$work/cloud.sqlite" --demo --test-hooks \
  --web-root "$dist" >"$work/cloud.log" 2>&1 &
cloud_pid=$!
for _ in $(seq 1 200); do
  curl -s -o /dev/null "$url/api/me" && break
  kill -0 "$cloud_pid" 2>/dev/null || { cat "$work/cloud.log" >&2; exit 1; }
  sleep 0.05
done

cd "$root/web"
BENCH_URL="$url" node --input-type=module - <<'JS'
import { chromium } from "playwright-core";

const url = process.env.BENCH_URL;
const session = await fetch(`${url}/_local/session`, {
  method: "POST",
  headers: { "content-type": "application/json" },
  body: JSON.stringify({ email: "alex.morgan@example.com" }),
});
const { token } = await session.json();

const browser = await chromium.launch({
  executablePath: process.env.FERROWIN_CHROMIUM,
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const times = [];
try {
  // One warm-up load so the first measurement is not the browser's own start-up.
  for (let run = 0; run < 6; run++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 840 } });
    await context.addInitScript((t) => localStorage.setItem("desktop-token", t), token);
    const page = await context.newPage();
    const started = performance.now();
    await page.goto(url);
    await page.waitForSelector(".app .sidebar .calendar-item");
    await page.waitForSelector(".app [data-event-id]");
    if (run > 0) times.push(performance.now() - started);
    await context.close();
  }
} finally {
  await browser.close();
}
times.sort((a, b) => a - b);
console.log(`web_shell_main_layout_ms: ${Math.round(times[Math.floor(times.length / 2)])}`);
JS
