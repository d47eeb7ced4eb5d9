#!/usr/bin/env bash
# Builds the capture tests with ThreadSanitizer and runs them (CTest label `capture`). Exits non-zero on a
# data race or any other failure.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

echo "== capture tests under ThreadSanitizer"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPACTERRA_SANITIZE=thread >/dev/null
cmake --build build/tsan -j "$(nproc)" --target capture_tests
ctest --test-dir build/tsan -L capture --output-on-failure --timeout 600
