#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts the analyser with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPACTERRA_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop session," >&2
  echo "        or under xvfb-run for a virtual one." >&2
  exit 1
fi
exec build/release/app/pacterra "$@"
