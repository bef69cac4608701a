#!/usr/bin/env bash
# Builds the program, the service and the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs the suite there on a virtual display.
# Every error halts the test that meets it; a leak fails the test at its exit. Leaks that
# lie wholly inside system libraries are suppressed by tools/lsan.supp, which names those
# libraries and never a function of the program. Extra arguments go to ctest, for example:
#   bash tools/sanitize.sh -L settings        one label
#   bash tools/sanitize.sh -j2                the whole suite, two tests at a time
# CXX picks the compiler (default g++).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

sanitizers="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
linker=()
command -v ld.lld >/dev/null && linker=(-fuse-ld=lld)
# -O1 keeps the suite quick enough and the stack traces whole.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="${CXX:-g++}" \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined ${linker[*]}" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined ${linker[*]}" \
  "${launcher[@]}" >/dev/null

# What the suite runs: the program folder, the service and its tools, every test and
# the fuzz targets' seed replays (the benchmarks are left out).
targets=(vistrella vistrella-service vistrella-hosts vistrella-demo-lists fuzz_all)
for src in tests/*/tst_*.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
cmake --build build-asan --parallel "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:print_summary=1:verify_asan_link_order=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:report_error_type=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp
[[ -f tools/ubsan.supp ]] && UBSAN_OPTIONS+=":suppressions=$root/tools/ubsan.supp"
[[ -f tools/asan.supp ]] && ASAN_OPTIONS+=":suppressions=$root/tools/asan.supp"

# The software OpenGL driver is loaded for the scenes and unloaded when the display
# closes, before the leak check runs: its allocations would then be reported without a
# module to name. Loaded from the start, it stays, and its frames keep their library.
preload=()
for driver in /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so; do
  [[ -f $driver ]] && preload=(env "LD_PRELOAD=$driver${LD_PRELOAD:+ $LD_PRELOAD}")
done

cd build-asan
xvfb-run -a -s "-screen 0 1280x800x24" "${preload[@]}" ctest --output-on-failure "$@"
