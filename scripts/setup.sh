#!/usr/bin/env bash
# Installs every Debian package the project needs and the Jost font into assets/.
# Idempotent: quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

PAQUETS=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-l10n-tools
  # Qt Multimedia's GStreamer back end on Linux: recording and playback, WAV and MP4 files, AAC decoding
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # our recorder (data/libaudio.so) builds its own GStreamer pipeline
  libgstreamer1.0-dev
  qt6-translations-l10n libqt6svg6 qt6-qpa-plugins
  qcoro-qt6-dev libsimdjson-dev nlohmann-json3-dev qtkeychain-qt6-dev
  libbenchmark-dev
  python3 openssl ca-certificates
  # the tests run once with the clock started just before midnight (libfaketime)
  faketime libfaketime
  dbus dbus-x11 gnome-keyring libsecret-tools
  xvfb xauth x11-utils
  fonts-dejavu-core fontconfig
  nodejs npm
  # the Windows build (scripts/windows/): MinGW-w64, Debian's source packages, Wine, screenshots
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  dpkg-dev xz-utils qt6-shader-baker qt6-shadertools-dev wine64 wine fonts-wine x11-apps imagemagick icoutils
)

# Windows: the MinGW-w64 cross compiler for the Win32 sources (app/plateforme/windows, host/windows).
PAQUETS+=(
  g++-mingw-w64-x86-64-posix
)

manquants=()
for p in "${PAQUETS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || manquants+=("$p")
done
# The machine may ship its own Node.js and npm: no need for Debian's then.
if command -v node >/dev/null && command -v npm >/dev/null; then
  tmp=(); for p in "${manquants[@]}"; do [[ $p == nodejs || $p == npm ]] || tmp+=("$p"); done
  manquants=("${tmp[@]}")
fi
if ((${#manquants[@]})); then
  echo "Installation : ${manquants[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${manquants[@]}"
fi

# Jost, from its npm package (pinned in assets/package.json), converted from WOFF to TrueType into
# assets/fonts (neither the package nor the fonts are committed).
POIDS=(400 500 600 700)
SOUS_ENSEMBLES=(latin latin-ext)
polices_manquantes=0
for s in "${SOUS_ENSEMBLES[@]}"; do
  for w in "${POIDS[@]}"; do
    [ -s "assets/fonts/jost-$s-$w-normal.ttf" ] || polices_manquantes=1
  done
done
# Converted by an older scripts/woff_ttf.py: converted again.
VERSION_POLICES=2
[ "$(cat assets/fonts/VERSION 2>/dev/null)" = "$VERSION_POLICES" ] || polices_manquantes=1
if ((polices_manquantes)); then
  if [ -f assets/package-lock.json ]; then
    (cd assets && npm ci --no-audit --no-fund --silent)
  else
    (cd assets && npm install --no-audit --no-fund --silent)
  fi
  PYTHON=python3; [ -x /usr/bin/python3 ] && PYTHON=/usr/bin/python3
  mkdir -p assets/fonts
  # The latin-ext subset lacks the basic Latin letters: it gets a family of its own, which the
  # theme lists after Jost, so that a renderer never takes it for Jost itself.
  for s in "${SOUS_ENSEMBLES[@]}"; do
    famille=(); [ "$s" = latin-ext ] && famille=(--famille "Jost Latin Ext")
    paires=()
    for w in "${POIDS[@]}"; do
      paires+=("assets/node_modules/@fontsource/jost/files/jost-$s-$w-normal.woff"
               "assets/fonts/jost-$s-$w-normal.ttf")
    done
    "$PYTHON" scripts/woff_ttf.py "${famille[@]}" "${paires[@]}"
  done
  cp assets/node_modules/@fontsource/jost/LICENSE assets/fonts/LICENSE-Jost.txt
  echo "$VERSION_POLICES" >assets/fonts/VERSION
fi
