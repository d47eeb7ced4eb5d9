#!/usr/bin/env bash
# Builds the benchmarks in a release build and runs them: bench/run.sh [NAME...] (all when none is named).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPACTERRA_TESTS=OFF -DPACTERRA_BENCH=ON >/dev/null
cmake --build build/bench -j "$(nproc)"
names=("$@")
if ((${#names[@]} == 0)); then
  names=(capture_file decode analyser inspection print_preview streams filter pcap_open stats io_graph coloring names)
fi
for name in "${names[@]}"; do
  echo "== $name"
  case "$name" in
    capture_file) build/bench/bench/capture_file_bench "${TMPDIR:-/tmp}" 100 ;;
    decode) taskset -c 0 build/bench/bench/bench_decode ;;
    analyser) build/bench/bench/analyser_bench "${TMPDIR:-/tmp}" 100 1000000 ;;
    capture) bench/run-capture.sh ;;
    stream) bench/run-stream.sh ;;
    pcap_open) build/bench/bench/pcap_open_bench "${TMPDIR:-/tmp}" 100 ;;
    analyser_capture)
      cmake --build build/bench --target analyser_capture_bench pacterra_framegen
      for size in 64 1514; do
        build/bench/bench/analyser_capture_bench --framegen "$PWD/build/bench/bench/pacterra_framegen" --size "$size"
      done
      # With a display filter that every frame passes, judged as the rows arrive.
      build/bench/bench/analyser_capture_bench --framegen "$PWD/build/bench/bench/pacterra_framegen" --size 64 \
        --filter 'not arp and frame.len >= 60' ;;
    streams)
      taskset -c 0 build/bench/bench/bench_streams
      QT_QPA_PLATFORM=offscreen taskset -c 0 build/bench/bench/follow_window_bench ;;
    stats)
      taskset -c 0 build/bench/bench/bench_stats
      QT_QPA_PLATFORM=offscreen taskset -c 0 build/bench/bench/stats_window_bench ;;
    io_graph) QT_QPA_PLATFORM=offscreen taskset -c 0 build/bench/bench/bench_io_graph ;;
    inspection) QT_QPA_PLATFORM=offscreen taskset -c 0 build/bench/bench/bench_inspection ;;
    coloring) taskset -c 0 build/bench/bench/bench_coloring ;;
    names) taskset -c 0 build/bench/bench/bench_names ;;
    filter)
      taskset -c 0 build/bench/bench/bench_filter
      QT_QPA_PLATFORM=offscreen taskset -c 0 build/bench/bench/filter_window_bench 1000000 ;;
    print_preview) build/bench/bench/print_preview_bench 1000000 ;;
    record_memory) build/bench/bench/record_memory_bench 1000000 ;;
    dump) build/bench/bench/dump_bench "${TMPDIR:-/tmp}" 1000000 90000 ;;
    window)
      build/bench/bench/window_open_bench "${TMPDIR:-/tmp}" 1000000
      # About 10 GB of disk: only when asked for.
      if [[ "${PACTERRA_BENCH_LARGE:-0}" == 1 ]]; then
        build/bench/bench/window_open_bench "${TMPDIR:-/tmp}" 20000000
      fi ;;
    *) echo "unknown benchmark: $name" >&2; exit 2 ;;
  esac
done
