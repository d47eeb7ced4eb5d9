#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer) and the
# fuzz build (clang, libFuzzer), and runs every test through CTest. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== test build (address,undefined)"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPACTERRA_SANITIZE=address,undefined \
  -DPACTERRA_BENCH=ON >/dev/null
cmake --build build/test -j "$jobs"

echo "== fuzz build (clang, libFuzzer)"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DPACTERRA_FUZZ=ON -DPACTERRA_SANITIZE=address,undefined >/dev/null
cmake --build build/fuzz -j "$jobs"

status=0
echo "== fuzz smoke runs"
ctest --test-dir build/fuzz -j "$jobs" --output-on-failure || status=1
echo "== tests"
ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 600 || status=1
./scripts/test-tsan.sh || status=1
exit $status
