#!/usr/bin/env bash
# Streamed headless capture beside tcpdump: builds (Release) and reports the highest loss-free rate of 64-byte
# frames that `pacterra-dump --capture DEV -w FILE.pcap` and `tcpdump -i DEV -w FILE` write out whole, over
# SECONDS per trial (needs root).
#   bench/run-stream.sh [SECONDS_PER_TRIAL] [SEARCH_STEPS] [SIZE]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
steps=${2:-4}
size=${3:-64}
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPACTERRA_BENCH=ON -DPACTERRA_TESTS=OFF >/dev/null
cmake --build build/bench --target stream_bench pacterra_framegen pacterra-dump pacterra-capture
build/bench/bench/stream_bench --framegen "$PWD/build/bench/bench/pacterra_framegen" \
  --dump "$PWD/build/bench/app/pacterra-dump" --size "$size" --seconds "$seconds" --steps "$steps" \
  --dir "${TMPDIR:-/tmp}"
