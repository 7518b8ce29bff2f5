#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tenzal against the local demo server.
# The demo password is the setting "mot_de_passe_demo" of tests/serveur/reglages.json, or the
# environment variable TENZAL_MOT_DE_PASSE_DEMO.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build build/dev -j"$(nproc)" --target Tenzal app

PORT=8765 # the address compiled into demo builds: http://127.0.0.1:8765
python3 tests/serveur/serveur.py --port "$PORT" >/dev/null &
SERVEUR=$!
trap 'kill $SERVEUR 2>/dev/null || true' EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec_cmd=(xvfb-run -a -s "-screen 0 1280x800x24")
else
  exec_cmd=()
fi
"${exec_cmd[@]}" build/dev/Tenzal "$@"
