#!/usr/bin/env bash
# Long fuzz runs: scripts/fuzz.sh [SECONDS] [TARGET...]; every target when none is named.
# Crashes land in build/fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
./scripts/install-deps.sh
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DPACTERRA_FUZZ=ON -DPACTERRA_SANITIZE=address,undefined >/dev/null
cmake --build build/fuzz
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(find build/fuzz/tests/fuzz -maxdepth 1 -type f -executable -name 'fuzz_*' -printf '%f\n')
fi
mkdir -p build/fuzz/crashes
for t in "${targets[@]}"; do
  corpus=build/fuzz/tests/fuzz/$t-corpus
  mkdir -p "$corpus"
  echo "== $t for $seconds s"
  "build/fuzz/tests/fuzz/$t" -max_total_time="$seconds" -artifact_prefix=build/fuzz/crashes/ "$corpus" \
    tests/fuzz/corpus/*/ || exit 1
done
