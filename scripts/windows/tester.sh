#!/usr/bin/env bash
# The Windows deliverables from Linux: builds Qt for MinGW when the cache lacks it, builds the
# `windows` preset (Tenzal.exe, data\app.so, the toast library, the test stand-ins) and runs its tests under
# Wine with Xvfb.
set -euo pipefail
cd "$(dirname "$0")/../.."
debut=$(date +%s)
scripts/windows/construire-qt.sh
TENZAL_MINGW_PREFIX=$(scripts/windows/construire-qt.sh --prefixe)
export TENZAL_MINGW_PREFIX
cmake --preset windows -DTENZAL_MINGW_PREFIX="$TENZAL_MINGW_PREFIX" >/dev/null
cmake --build build/windows -j"${TENZAL_JOBS:-6}"
ctest --preset windows
echo "tester.sh : $(( $(date +%s) - debut )) s"
