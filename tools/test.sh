#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite on a virtual display,
# then every fuzz target for a short while. Extra arguments go to ctest (for example:
# -L engine) and leave out the fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh
bash tools/build.sh
(cd build && xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure "$@")
if (($# == 0)); then
  bash tools/fuzz.sh "${VISTRELLA_FUZZ_SECONDS:-20}"
fi
