#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tovik and Muldo need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  qt6-translations-l10n
  libespeak-ng-dev espeak-ng-data
  libmp3lame-dev
  libhunspell-dev hunspell-ru hunspell-en-us
  libpcre2-dev
  libxml2-dev libxslt1-dev
  libsoxr-dev
  libpcaudio-dev
  libtag1-dev
  fonts-dejavu-core
  # tests and the office conversion
  libreoffice-writer-nogui
  pulseaudio pulseaudio-utils
  xvfb xdotool x11-apps imagemagick
  sox libsox-fmt-mp3
  espeak-ng lame
  hyphen-ru libhyphen-dev hunspell-tools
  # the fuzzing harnesses (fuzz/)
  clang libclang-rt-14-dev
  # peers the benchmarks compare against
  uchardet enca time bc catdoc
)

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}"
fi
