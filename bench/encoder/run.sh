#!/usr/bin/env bash
# Encoding throughput of Tovik's MP3 writer against the lame command line at the
# same settings (mono, constant bit rate, high quality, no resampling, and no
# ReplayGain analysis, which the writer does not do and the lame command line
# does by default), on the same WAV file of Russian speech.
#   bench/encoder/run.sh [build folder] [kbit/s]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
kbps=${2:-32}
corpus=$here/../../testdata/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first 40,000 bytes of a corpus book spoken at the voice's own rate,
# 22050 Hz (about 22 minutes; the script prints the exact length).
head -c 40000 "$corpus/dostoevsky_belye_nochi.txt" > "$work/text.txt"
espeak-ng -v ru -w "$work/speech.wav" -f "$work/text.txt"
seconds=$(soxi -D "$work/speech.wav")
rate=$(soxi -r "$work/speech.wav")

best() {  # best of three wall-clock runs, in seconds
  local best=
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
    best=$(echo "$t1 - $t0" | bc -l | awk -v b="$best" '{ if (b == "" || $1 < b) print $1; else print b }')
  done
  echo "$best"
}

ours=$(best "$build/bench/bench_lame_coder" "$work/speech.wav" "$work/ours.mp3" "$kbps")
lame_args=(-m m --cbr -b "$kbps" -q 2 --resample "$(printf '%d.%02d' $((rate / 1000)) $((rate % 1000 / 10)))")
theirs=$(best lame --quiet --noreplaygain "${lame_args[@]}" "$work/speech.wav" "$work/lame.mp3")
theirs_rg=$(best lame --quiet "${lame_args[@]}" "$work/speech.wav" "$work/lame_rg.mp3")

printf 'audio: %.0f s at %s Hz, %s kbit/s\n' "$seconds" "$rate" "$kbps"
printf 'Tovik MP3 writer: %.2f s (%.0fx real time), %s bytes\n' "$ours" "$(echo "$seconds / $ours" | bc -l)" "$(stat -c %s "$work/ours.mp3")"
printf 'lame --noreplaygain %s: %.2f s (%.0fx real time), %s bytes\n' "${lame_args[*]}" "$theirs" "$(echo "$seconds / $theirs" | bc -l)" "$(stat -c %s "$work/lame.mp3")"
printf 'lame %s (ReplayGain analysis on, its default): %.2f s (%.0fx real time), %s bytes\n' "${lame_args[*]}" "$theirs_rg" "$(echo "$seconds / $theirs_rg" | bc -l)" "$(stat -c %s "$work/lame_rg.mp3")"
printf 'time ratio, Tovik / lame --noreplaygain: %.2f\n' "$(echo "$ours / $theirs" | bc -l)"
