#!/usr/bin/env bash
# Builds the statistics benchmark in a Release build without sanitizers and runs it on one core.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPACTERRA_BENCH=ON -DPACTERRA_TESTS=OFF >/dev/null
cmake --build build/bench --target bench_stats
exec taskset -c 0 build/bench/bench/bench_stats "$@"
