#!/usr/bin/env bash
# Builds the release build (installing only what building and running need) and starts the analyser with
# the given arguments. Without a display there is nothing to show, so that is checked before anything else.
set -euo pipefail
cd "$(dirname "$0")"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop session," >&2
  echo "        or under xvfb-run for a virtual one." >&2
  exit 1
fi
./scripts/install-deps.sh --run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPACTERRA_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
exec build/release/app/pacterra "$@"
