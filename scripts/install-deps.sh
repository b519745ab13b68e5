#!/usr/bin/env bash
# Installs every build and test dependency on a Debian 12 machine (run as root or with sudo).
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
mapfile -t FONT_PACKAGES < <(grep -Ev '^(#|$)' "$(dirname "$0")/font-packages.txt")
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  libsqlite3-dev sqlite3 libplist-dev zlib1g-dev
  libimobiledevice-dev libimobiledevice-utils usbmuxd
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev qt6-translations-l10n
  # Qt's image-format plugins: WebP pictures (WhatsApp stickers) are decoded by its WebP plugin.
  qt6-image-formats-plugins
  # Sound and video play with Qt Multimedia's FFmpeg backend (libqt6multimedia6 depends on the
  # libavcodec and libavformat it decodes with); the GStreamer plugins serve QT_MEDIA_BACKEND=gstreamer.
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav libheif-dev
  # A sound server of a test's own (one null output) and its recorder: the playback tests hear
  # what the media helper plays.
  pulseaudio pulseaudio-utils
  libmp3lame-dev libopencore-amrnb-dev nodejs
  libssl-dev libjsoncpp-dev
  # The interface tests paint with these fonts only (configuring stops without them) and read
  # fontconfig's own view of them.
  "${FONT_PACKAGES[@]}" libfontconfig-dev xvfb xauth
  python3
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# npm comes with some builds of nodejs; Debian's own nodejs needs its npm package beside it.
if ! command -v npm >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends npm
fi
# The SILK decoding helper's pinned package, from its lock file (skipped once it is installed).
HELPER="$(cd "$(dirname "$0")/.." && pwd)/voice/silk-helper"
if [ ! -d "$HELPER/node_modules/silk-wasm" ]; then
  (cd "$HELPER" && npm ci --no-audit --no-fund)
fi
