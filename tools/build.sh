#!/usr/bin/env bash
# Configures and builds into build/ (the program folder is build/dist/).
# Extra arguments go to the build, for example `--target vistrella` for the program alone.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" "$@"
