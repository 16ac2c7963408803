#!/usr/bin/env bash
# Size of the built web client as the page first loads it: the gzip size of
# the main entry script, and of all JavaScript the page fetches before it runs
# (the entry plus its module preloads; lazily loaded files are not counted).
# Reads web/dist as built by `make build`; builds nothing itself.
set -euo pipefail
dist="$(cd "$(dirname "$0")/../web" && pwd)/dist"
index="$dist/index.html"
if [[ ! -f "$index" ]]; then
  echo "web/dist/index.html is missing: build the client first" >&2
  exit 1
fi

gzip_bytes() { gzip -9 -c "$1" | wc -c | tr -d ' '; }

main="$(grep -oE '<script type="module"[^>]*src="[^"]+"' "$index" | head -n1 | sed -E 's/.*src="([^"]+)".*/\1/')"
if [[ -z "$main" ]]; then
  echo "no module script in web/dist/index.html" >&2
  exit 1
fi
main_bytes="$(gzip_bytes "$dist/$main")"

total="$main_bytes"
while read -r preload; do
  [[ -n "$preload" ]] || continue
  total=$((total + $(gzip_bytes "$dist/$preload")))
done < <(grep -oE '<link rel="modulepreload"[^>]*href="[^"]+"' "$index" | sed -E 's/.*href="([^"]+)".*/\1/')

echo "web_main_script_gzip_bytes: $main_bytes"
echo "web_initial_js_gzip_bytes: $total"
