#!/usr/bin/env bash
# Rebuilds Resources/{images,particle,fonts,sounds} and the icons in share/icons from the sources
# in assets/. Playing and testing need none of this: the outputs are committed.
# Usage: assets/build.sh [art|sounds|icons|check]...   (no argument: all four)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
res="$root/Resources"
py=/usr/bin/python3   # Debian's interpreter, where python3-pil lives

need=(librsvg2-bin python3-pil sox libsox-fmt-mp3 lame fonts-comfortaa ffmpeg)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run as root: apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(art sounds icons check)
app_id=com.vexmond.ringwire
icon_sizes=(16 24 32 48 64 128 192 256 512)
for step in "${steps[@]}"; do
  case "$step" in
    art) "$py" "$here/tools/bake.py" "$here" "$res" ;;
    sounds) "$py" "$here/sounds/make.py" "$here" "$res" ;;
    icons)
      # The menu's and the web page's icon at the sizes desktops and browsers look for.
      for n in "${icon_sizes[@]}"; do
        mkdir -p "$root/share/icons/hicolor/${n}x$n/apps"
        rsvg-convert -w "$n" -h "$n" "$here/art/icon/ringwire.svg" -o "$root/share/icons/hicolor/${n}x$n/apps/$app_id.png"
      done
      # A launcher may cut any shape out of this one (the web page's manifest offers it).
      rsvg-convert -w 512 -h 512 "$here/art/icon/ringwire-maskable.svg" -o "$root/share/icons/maskable-512.png"
      mkdir -p "$root/share/icons/hicolor/scalable/apps"
      cp "$here/art/icon/ringwire.svg" "$root/share/icons/hicolor/scalable/apps/$app_id.svg"
      ;;
    check) "$py" "$here/tools/check.py" "$here" "$res" ;;
    *) echo "unknown step: $step (art, sounds, icons, check)" >&2; exit 2 ;;
  esac
done
