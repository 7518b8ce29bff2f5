#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tenzal against the local demo server.
# The demo password is the setting "mot_de_passe_demo" of tests/serveur/reglages.json, or the
# environment variable TENZAL_MOT_DE_PASSE_DEMO. The server listens on 8765, the port compiled into
# demo builds, or on TENZAL_PORT_DEMO, which demo builds read in its place.
set -euo pipefail
cd "$(dirname "$0")/.."

PORT="${TENZAL_PORT_DEMO:-8765}"
port_libre() {
  python3 -c 'import socket, sys
s = socket.socket()
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)' "$1"
}
if ! port_libre "$PORT"; then
  echo "Le port $PORT est déjà pris par un autre programme : fermez-le, ou relancez avec TENZAL_PORT_DEMO=<un port libre> scripts/lancer.sh." >&2
  exit 1
fi

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build build/dev -j"$(nproc)" --target Tenzal app

python3 tests/serveur/serveur.py --port "$PORT" >/dev/null &
SERVEUR=$!
trap 'kill $SERVEUR 2>/dev/null || true' EXIT
export TENZAL_PORT_DEMO="$PORT"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec_cmd=(xvfb-run -a -s "-screen 0 1280x800x24")
else
  exec_cmd=()
fi
"${exec_cmd[@]}" build/dev/Tenzal "$@"
