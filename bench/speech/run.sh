#!/bin/bash
# Synthesis throughput of Tovik's voice against the espeak-ng command line,
# side by side on the same Russian text, best of several runs each.
#   run.sh [build folder] [kilobytes of text] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
kb=${2:-100}
runs=${3:-5}
corpus=$here/../../testdata/corpus/dostoevsky_belye_nochi.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# whole lines only, so no letter is cut in half
head -c $((kb * 1024)) "$corpus" | sed '$d' > "$work/text.txt"
echo "text: $(wc -m < "$work/text.txt") characters of $(basename "$corpus")"

best() {  # best wall time of $runs runs of a command
    local best=""
    for _ in $(seq "$runs"); do
        local t
        /usr/bin/time -f %e -o "$work/time" "$@" > /dev/null 2>&1
        t=$(cat "$work/time")
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
    done
    echo "$best"
}

length() { soxi -D "$1"; }

t_cli=$(best espeak-ng -v ru -w "$work/cli.wav" -f "$work/text.txt")
t_whole=$(best "$build/bench/bench_speech" "$work/text.txt" "$work/whole.wav" whole)
t_para=$(best "$build/bench/bench_speech" "$work/text.txt" "$work/para.wav" paragraphs)
t_16=$(best "$build/bench/bench_speech" "$work/text.txt" "$work/16k.wav" whole 16k)

printf "%-44s %8s %10s %10s\n" "synthesis" "time, s" "speech, s" "x real"
row() { printf "%-44s %8.2f %10.0f %10.0f\n" "$1" "$2" "$3" "$(echo "$3 / $2" | bc -l)"; }
row "espeak-ng -v ru -w out.wav -f text" "$t_cli" "$(length "$work/cli.wav")"
row "Tovik voice, whole text, 22050 Hz" "$t_whole" "$(length "$work/whole.wav")"
row "Tovik voice, a text per line with tags" "$t_para" "$(length "$work/para.wav")"
row "Tovik voice, whole text, 16000 Hz (soxr)" "$t_16" "$(length "$work/16k.wav")"
