#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the CI build (warnings are errors), the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
export CI="${CI:-}"

scripts/setup.sh

JOBS=$(nproc)
echo "== Build (warnings are errors)"
cmake --preset ci >/dev/null
cmake --build build/ci -j"$JOBS"
echo "== Tests"
ctest --preset ci

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build build/asan -j"$JOBS"
# Leaks fail the run too; the suppressions name only the system libraries' own allocations.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --preset asan

if [ -x scripts/windows/tester.sh ]; then
  echo "== Windows build under Wine"
  scripts/windows/tester.sh
fi
