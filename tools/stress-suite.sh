#!/usr/bin/env bash
# Runs the whole test suite several times in a row while stress-ng keeps both cores busy,
# and stops at the first red run. Usage: bash tools/stress-suite.sh [runs] [ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
shift || true

if ! command -v stress-ng >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends stress-ng
fi
bash tools/bootstrap.sh
bash tools/build.sh

stress-ng --cpu "$(nproc)" --quiet &
stress_pid=$!
trap 'kill "$stress_pid" 2>/dev/null || true; wait "$stress_pid" 2>/dev/null || true' EXIT

cd build
for ((i = 1; i <= runs; i++)); do
  echo "=== run $i of $runs (under stress-ng --cpu $(nproc)) ==="
  start=$(date +%s)
  if ! xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure "$@"; then
    echo "=== run $i failed ==="
    exit 1
  fi
  echo "=== run $i green in $(( $(date +%s) - start )) s ==="
done
echo "=== all $runs runs green ==="
