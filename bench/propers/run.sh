#!/usr/bin/env bash
# The proper-names button against FindPropers alone, on a 300 KB and a 20 MB
# book with a dictionary of 50,000 entries.
#   bench/propers/run.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The book as Tovik loads it: through muldo, code page 1251, margin 55.
"$build/muldo" -oWr55wCzbzgzi "$here/../../testdata/corpus/gogol_myortvye_dushi.txt" > "$work/book.txt"
for kb in 300 20480; do
  "$build/bench/bench_propers" "$work/book.txt" "$kb" 50000
  echo
done
