#!/usr/bin/env bash
# Builds the fuzz targets (build-fuzz/: clang, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for SECONDS (default 60) on a copy of its corpus fuzz/corpus/<target>/, one target at
# a time. Prints per target the executions, the time, the rate and whether it found anything;
# exits non-zero when any target found something (the input is kept in build-fuzz/fuzz-run/).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#   TARQ_FUZZ_RUNS=1000000 scripts/fuzz.sh 600 fuzz_ini_reader   # stop at a million executions
#
# A finding is reproduced with: build-fuzz/bin/<target> <the crash-… file>
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-fuzz"
SECONDS_PER_TARGET="${1:-60}"
shift || true
RUNS="${TARQ_FUZZ_RUNS:-}"

"$ROOT/scripts/setup.sh"

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}" CCACHE_NOHASHDIR=1
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARQ_FUZZ=ON \
  -DTARQ_BUILD_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target tarq_fuzz_all

if [ $# -gt 0 ]; then
  TARGETS=("$@")
else
  TARGETS=()
  for dir in "$ROOT"/fuzz/corpus/*/; do TARGETS+=("$(basename "$dir")"); done
fi

# Targets that decode pictures are slow per input; shorter inputs keep their rate useful.
max_len_of() {
  case "$1" in
    fuzz_picture) echo 4096 ;;
    fuzz_mono_bmp) echo 2048 ;;
    *) echo 0 ;;
  esac
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

failed=0
summary=()
for target in "${TARGETS[@]}"; do
  binary="$BUILD/bin/$target"
  if [ ! -x "$binary" ]; then
    echo "fuzz: no target $target" >&2
    failed=1
    continue
  fi
  run="$BUILD/fuzz-run/$target"
  rm -rf "$run"
  mkdir -p "$run/corpus"
  cp -r "$ROOT/fuzz/corpus/$target/." "$run/corpus/" 2>/dev/null || true
  args=(-max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -timeout=25
        -print_final_stats=1 -artifact_prefix="$run/")
  [ -n "$RUNS" ] && args+=(-runs="$RUNS")
  maxlen="$(max_len_of "$target")"
  [ "$maxlen" != 0 ] && args+=(-max_len="$maxlen")
  echo "fuzz: $target ${args[*]}"
  status=0
  "$binary" "${args[@]}" "$run/corpus" >"$run/log" 2>&1 || status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log" | tail -1)"
  time="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$run/log" | tail -1)"
  [ -z "$runs" ] && runs="$(sed -n 's/^#\([0-9]*\).*/\1/p' "$run/log" | tail -1)"
  rate="-"
  if [ -n "$time" ] && [ "$time" -gt 0 ] && [ -n "$runs" ]; then rate=$((runs / time)); fi
  found="none"
  artifacts=$(find "$run" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' \) | grep -v slow-unit || true)
  if [ "$status" -ne 0 ] || [ -n "$artifacts" ]; then
    found="FOUND (exit $status): ${artifacts:-see $run/log}"
    failed=1
    tail -40 "$run/log" >&2
  fi
  summary+=("$(printf '%-24s %12s runs %6s s %10s exec/s  %s' "$target" "${runs:-?}" "${time:-?}" "$rate" "$found")")
done

echo
echo "fuzz: summary"
for line in "${summary[@]}"; do echo "  $line"; done
exit "$failed"
