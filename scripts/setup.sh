#!/usr/bin/env bash
# Installs every Debian package the project needs and the Jost font into assets/.
# Idempotent: quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

PAQUETS=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-l10n-tools
  qt6-translations-l10n libqt6svg6 qt6-qpa-plugins
  qcoro-qt6-dev libsimdjson-dev nlohmann-json3-dev qtkeychain-qt6-dev
  libbenchmark-dev
  python3 openssl ca-certificates
  dbus dbus-x11 gnome-keyring libsecret-tools
  xvfb xauth x11-utils
  fonts-dejavu-core fontconfig
  nodejs npm
  # the Windows build (scripts/windows/): MinGW-w64, Debian's source packages, Wine, screenshots
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  dpkg-dev xz-utils qt6-shader-baker qt6-shadertools-dev wine64 wine fonts-wine x11-apps imagemagick icoutils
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

# Jost, from its npm package, into assets/fonts (not committed).
if ! ls assets/fonts/jost-*.ttf >/dev/null 2>&1 && ! ls assets/fonts/jost-*.woff2 >/dev/null 2>&1; then
  (cd assets && npm install --no-audit --no-fund --silent)
  mkdir -p assets/fonts
  node assets/copier-polices.js
fi
