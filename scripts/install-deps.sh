#!/usr/bin/env bash
# Installs the Debian packages that are missing: with --run only what building and running the analyser
# need (run.sh), otherwise also everything testing, fuzzing, benchmarking and packaging need (test.sh, CI);
# with --bench also the peers the benchmarks measure beside our own programs (CI runs no benchmarks).
set -euo pipefail

# Building the programs and running them: compiler, Qt, the capture library, the fonts printing measures
# with, and the desktop's opener for help and links.
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-charts-dev libqt6opengl6-dev libqt6svg6
  libpcap-dev
  fonts-liberation fonts-dejavu-core
  xdg-utils
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  iproute2 tcpdump openssh-client openssh-server
  xvfb xauth desktop-file-utils shared-mime-info libglib2.0-bin libcap2-bin
  poppler-utils imagemagick
  patchelf dpkg-dev
)
bench_packages=(
  tshark
)

case "${1:-}" in
  --run) packages=("${run_packages[@]}") ;;
  "") packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  --bench) packages=("${run_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
  *) echo "usage: $0 [--run|--bench]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
