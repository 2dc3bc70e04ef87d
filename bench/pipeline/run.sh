#!/bin/bash
# Tovik's block pipeline against espeak-ng and lame on the command line,
# as many blocks at a time as the machine has cores: a 300 KB book to MP3 at
# 32 kbit/s, both in one run.
#   run.sh [build folder] [kilobytes of book] [compression index, 2 = 32 kbit/s]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
kb=${2:-300}
compression=${3:-2}
corpus=$here/../../testdata/corpus/gogol_myortvye_dushi.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The book in code page 1251 (letters outside it left out), whole lines only.
iconv -c -f UTF-8 -t CP1251 "$corpus" > "$work/whole.txt" || true
head -c $((kb * 1024)) "$work/whole.txt" | sed '$d' > "$work/myortvye_dushi.txt"
"$build/bench/bench_pipeline" "$build" "$work/myortvye_dushi.txt" "$work/run" "$compression" "$(nproc)"
