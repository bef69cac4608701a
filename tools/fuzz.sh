#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each for the given number of seconds on a working copy of its
# seed corpus. A failing input is kept as build-fuzz/findings/<target>-crash-*; the run
# fails when any target finds one.
#   bash tools/fuzz.sh [SECONDS] [TARGET...]     (default: 60 seconds, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVISTRELLA_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_all

targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in fuzz/*/; do
    [[ -f "$dir/CMakeLists.txt" ]] && targets+=("$(basename "$dir")")
  done
fi

mkdir -p build-fuzz/findings build-fuzz/logs
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
[[ -f tools/lsan.supp ]] && export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp}
export QT_QPA_PLATFORM=offscreen

failed=()
printf '%-16s %12s %8s %8s %8s\n' target executions cov ft corpus
for target in "${targets[@]}"; do
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  cp -n fuzz/"$target"/corpus/* "$work"/ 2>/dev/null || true
  log=build-fuzz/logs/$target.log
  if ! build-fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -print_final_stats=1 \
      -rss_limit_mb=2560 -timeout=25 -artifact_prefix=build-fuzz/findings/"$target"- \
      "$work" >"$log" 2>&1; then
    failed+=("$target")
  fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-16s %12s %8s %8s %8s\n' "$target" "${executions:-?}" "${cov:-?}" "${ft:-?}" "${corpus:-?}"
done

if ((${#failed[@]})); then
  for target in "${failed[@]}"; do
    echo "fuzz_$target found a failing input; its log:" >&2
    tail -40 build-fuzz/logs/"$target".log >&2
  done
  exit 1
fi
