#!/usr/bin/env bash
# Quick add: the phrase parser alone over the service's phrase table (wall and
# thread-CPU time per parse), then the share of phrases read exactly right per
# language, request latency and screenshot OCR time against a real ferrowin-cloud.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FERROWIN_BUILD_DIR:-$root/build}"
export FERROWIN_CLOUD_BIN="${FERROWIN_CLOUD_BIN:-$build/apps/cloud/ferrowin-cloud}"
[[ -x "$FERROWIN_CLOUD_BIN" ]] || { echo "$FERROWIN_CLOUD_BIN is missing: build first" >&2; exit 1; }
parser="$(dirname "$FERROWIN_CLOUD_BIN")/ferrowin-cloud-quickadd-bench"
[[ -x "$parser" ]] || { echo "$parser is missing: build first" >&2; exit 1; }

node --input-type=module -e '
  const { PHRASES } = await import(process.argv[1]);
  for (const { body } of PHRASES) console.log(`${body.tz}\t${body.lang}\t${body.text.replace(/\s/g, " ")}`);
' "$root/apps/cloud/tests/blackbox/capture_phrases.mjs" | "$parser" parse
node "$root/bench/quickadd.mjs"
# Other work on the machine inflates the wall-clock figures; the load says how much.
echo "quickadd_bench_load_average: $(cut -d' ' -f1 /proc/loadavg)"
