#!/usr/bin/env bash
# Builds the streams benchmarks in a Release build without sanitizers and runs them on one core: the pass and
# following in memory (arguments go to it), then the Follow window to its first painted screen.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPACTERRA_BENCH=ON -DPACTERRA_TESTS=OFF >/dev/null
cmake --build build/bench --target bench_streams follow_window_bench
taskset -c 0 build/bench/bench/bench_streams "$@"
QT_QPA_PLATFORM=offscreen exec taskset -c 0 build/bench/bench/follow_window_bench
