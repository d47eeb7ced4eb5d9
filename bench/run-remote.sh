#!/usr/bin/env bash
# Remote capture and ring buffer benchmarks (Release, as root): the loss-free rate of a capture over SSH on
# loopback beside the local capture program path, and a ring of 10 x 1 MB files under a 500 000 frames/s burst.
#   bench/run-remote.sh [SECONDS_PER_TRIAL] [SEARCH_STEPS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
steps=${2:-4}
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPACTERRA_BENCH=ON -DPACTERRA_TESTS=OFF >/dev/null
cmake --build build/bench --target remote_capture_bench ring_bench pacterra_framegen pacterra-capture
build/bench/bench/ring_bench --framegen "$PWD/build/bench/bench/pacterra_framegen"
build/bench/bench/remote_capture_bench --framegen "$PWD/build/bench/bench/pacterra_framegen" --seconds "$seconds" \
  --steps "$steps"
