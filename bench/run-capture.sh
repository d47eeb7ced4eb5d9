#!/usr/bin/env bash
# Capture benchmark: builds the engine's benchmark (Release) and reports, for 64- and 1514-byte frames, the
# highest loss-free rate of the engine with a storing receiver beside tcpdump -w /dev/null (needs root), and
# the cost of the hand-over alone by batch size.
#   bench/run-capture.sh [SECONDS_PER_TRIAL] [SEARCH_STEPS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
steps=${2:-4}
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPACTERRA_BENCH=ON -DPACTERRA_TESTS=OFF >/dev/null
cmake --build build/bench --target capture_bench pacterra_framegen handover_bench
build/bench/bench/handover_bench
for size in 64 1514; do
  build/bench/bench/capture_bench --framegen "$PWD/build/bench/bench/pacterra_framegen" --size "$size" \
    --seconds "$seconds" --steps "$steps"
done
