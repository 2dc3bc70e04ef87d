#!/usr/bin/env bash
# The office way side by side with LibreOffice's own text export, on the same
# Word 97 files made from a corpus book, at each size given in megabytes.
#   bench/office/run.sh [build folder] [megabytes ...]      (default: build 1 10 50)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
shift || true
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(1 10 50)
corpus=$here/../../testdata/corpus/gogol_myortvye_dushi.txt

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Both sides get a home of their own, so that each keeps a warm LibreOffice
# profile (muldo's in its cache folder, soffice's in its config folder).
mkdir -p "$work/home-muldo" "$work/home-soffice" "$work/out"

seconds() { # command...: wall-clock seconds of one run
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
best_of_3() {
  local best="" t
  for _ in 1 2 3; do
    t=$(seconds "$@")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

muldo_run() { HOME=$work/home-muldo XDG_CACHE_HOME= "$build/muldo" -ZN -oW "$1"; }
soffice_run() {
  HOME=$work/home-soffice soffice --headless --convert-to txt:"Text (encoded):UTF8" --outdir "$work/out" "$1"
}

printf '%-8s %12s %14s %8s\n' "size" "muldo (s)" "soffice txt (s)" "ratio"
for mb in "${sizes[@]}"; do
  book=$work/book$mb
  : > "$book.txt"
  while [ "$(stat -c %s "$book.txt")" -lt $((mb * 1024 * 1024)) ]; do cat "$corpus" >> "$book.txt"; done
  head -c $((mb * 1024 * 1024)) "$book.txt" | sed '$d' > "$book.cut.txt" && mv "$book.cut.txt" "$book.txt"
  HOME=$work/home-soffice soffice --headless --convert-to doc:"MS Word 97" --outdir "$work" "$book.txt" >/dev/null 2>&1
  # One run each first, so that both profiles exist before anything is timed.
  muldo_run "$book.doc" >/dev/null 2>&1
  soffice_run "$book.doc" >/dev/null 2>&1
  m=$(best_of_3 muldo_run "$book.doc")
  s=$(best_of_3 soffice_run "$book.doc")
  printf '%-8s %12.2f %14.2f %8.2f\n' "$mb MB" "$m" "$s" "$(echo "$m / $s" | bc -l)"
done
