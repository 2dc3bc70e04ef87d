#!/usr/bin/env bash
# A try of Tovik as a new user makes it, in a real window on a virtual
# screen: open a book (Ctrl+O), choose the folder (Ctrl+S), open the
# settings (Ctrl+U) and change them, press Ctrl+Enter and wait for the
# audiobook. Screenshots of every step go to the work folder.
# Run by hand, not by ctest:  maker/tests/try_window.sh <build folder> [work folder]
set -euo pipefail

build=$(realpath "${1:?usage: try_window.sh <build folder> [work folder]}")
work=${2:-$(mktemp -d /tmp/tovik-try.XXXXXX)}
mkdir -p "$work"
work=$(realpath "$work")
display=:${TRY_DISPLAY:-77}

# A program folder of its own, as a user unpacks it.
program="$work/program"
mkdir -p "$program" "$work/books" "$work/audiobooks"
cp "$build/tovik" "$build/muldo" "$build/id3" "$build/FB2_2_txt.xml" "$program/"
[ -f "$build/README.md" ] && cp "$build/README.md" "$program/"
# A short book: the first paragraphs of a story from the corpus, in code page 1251.
corpus=$(dirname "$0")/../../testdata/corpus
head -c 1500 "$corpus/gogol_nos.txt" | iconv -f UTF-8 -t CP1251 -c > "$work/books/gogol-nos.txt" || true
# A long one, for a run that is stopped.
iconv -f UTF-8 -t CP1251 -c < "$corpus/gogol_shinel.txt" > "$work/books/shinel.txt" || true

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

shot() {  # shot <name>: the whole screen
  import -window root "$work/$1.png"
  echo "screenshot: $work/$1.png"
}
key() { xdotool key --clearmodifiers "$@"; sleep 0.5; }

${TRY_WRAPPER:-} "$program/tovik" >"$work/tovik.out" 2>&1 &
pids+=($!)
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --name 'Tovik' 2>/dev/null | head -1) && [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowmove "$win" 20 20
xdotool windowfocus --sync "$win"
sleep 1
shot 01-start

# Ctrl+O: the open dialog; type the book's path and press Enter.
key ctrl+o
shot 02-open-dialog
xdotool type --delay 20 "$work/books/gogol-nos.txt"
key Return
sleep 2
shot 03-book-opened

# Ctrl+S: the folder browser; type the folder and press Enter.
xdotool windowfocus --sync "$win"
key ctrl+s
shot 04-folder-browser
xdotool key ctrl+a
xdotool type --delay 20 "$work/audiobooks"
key Return
sleep 1
shot 05-folder-chosen

# Ctrl+U: the settings; block length 1 minute, compression 32 kbit/s.
xdotool windowfocus --sync "$win"
key ctrl+u
shot 06-settings
eval "$(xdotool getwindowgeometry --shell "$win")"
# the block length's spin edit and the compression list, in client pixels
# four clicks on the lower arrow of the block length: 5 minutes become 1
xdotool mousemove $((X + 4 + 152 + 48 - 6)) $((Y + 252 + 56 + 14)) click --repeat 4 --delay 150 1
xdotool mousemove $((X + 4 + 284 + 80)) $((Y + 252 + 17 + 9)) click 1
sleep 0.5
shot 07-compression-list
xdotool key Down Down Return
sleep 0.5
shot 08-settings-changed
# The voice list opens with a scroll bar, the Russian voice first; Esc closes it.
xdotool mousemove $((X + 4 + 50 + 75)) $((Y + 252 + 17 + 9)) click 1
sleep 0.5
shot 08a-voice-list
key Escape

# Ctrl+Enter: make the audiobook.
xdotool windowfocus --sync "$win"
key ctrl+Return
shot 09-running
for _ in $(seq 240); do
  sleep 1
  n=$(find "$work/audiobooks" -name '*.mp3' 2>/dev/null | wc -l)
  w=$(find "$work/audiobooks" -name '*.wav' 2>/dev/null | wc -l)
  if [ "$n" -gt 0 ] && [ "$w" -eq 0 ]; then sleep 3; break; fi
done
shot 10-done

# F1 shows the about panel, Esc brings back the compact window.
xdotool windowfocus --sync "$win"
key F1
shot 11-about
key Escape
shot 12-about-hidden

# A long book: Ctrl+Enter starts, Ctrl+Enter again stops the run.
key ctrl+o
xdotool type --delay 20 "$work/books/shinel.txt"
key Return
sleep 2
xdotool windowfocus --sync "$win"
key ctrl+Return
sleep 3
shot 13-long-run
key ctrl+o      # does nothing during the run
key ctrl+u      # neither
shot 14-keys-during-run
key ctrl+Return
sleep 1
shot 15-stopped
key Return      # closes the message
sleep 1
shot 16-after-stop
find "$work/audiobooks" -type f -exec ls -l {} \;
cat "$program/Tovik.ini" 2>/dev/null || true
echo "work folder: $work"
