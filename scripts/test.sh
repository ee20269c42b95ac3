#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
#
#   scripts/test.sh          the sanitizer build (build-test/) and the whole suite through CTest
#   scripts/test.sh --tsan   the ThreadSanitizer build (build-tsan/) and every test program that
#                            runs threads; stops at the first race. Logs: build-tsan/tsan-logs/
set -euo pipefail
cd "$(dirname "$0")/.."

mode=asan
case "${1:-}" in
  "") ;;
  --tsan) mode=tsan ;;
  *) echo "usage: scripts/test.sh [--tsan]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen

if [ "$mode" = asan ]; then
  bash scripts/build.sh build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARQ_SANITIZE=ON -DTARQ_BUILD_TESTS=ON
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  ctest --test-dir build-test --output-on-failure -j "$(nproc)" --timeout 300
  exit 0
fi

# ThreadSanitizer. The programs whose code runs threads: the in-process printer emulator (one
# thread per connection), the port layer's reads, the download engine, the exchange runner of the
# windows, the console port, the firmware windows, the debug log writers and the QProcess of the
# firmware tool. The others (catalog, language, params, picture, ui rules, support, the kill test
# that forks) stay single-threaded and are left to the sanitizer build.
programs=(
  core_tests device_tests emulator_tests download_tests download_forms_tests tools_tests
  tool_forms_tests app_tests cli_tests cli_replay_tests e2e_tests fault_tests profile_buttons_tests
  fwupdate_tests
)
# Only these programs (and the program folder's files they read) are built: the rest of a second
# full build would cost time and test nothing here.
# ccache is chosen when the tree is first configured; a tree set up without it keeps its choice.
launcher=()
if [ ! -e build-tsan/CMakeCache.txt ] && command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-tsan -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARQ_SANITIZE=OFF -DTARQ_TSAN=ON -DTARQ_BUILD_TESTS=ON >/dev/null
cmake --build build-tsan -j "$(nproc)" --target "${programs[@]}" tarq_runtime_files
# Qt and glib are not built with ThreadSanitizer; scripts/tsan.supp names the reports that lie
# wholly inside them (and says why each one is there).
# The batch runs each printer in a fork of the test program, which by then runs threads (the
# emulators), and the fork opens ports (a thread for the name lookup): die_after_fork=0 lets it.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/scripts/tsan.supp}"
logs=build-tsan/tsan-logs
rm -rf "$logs" && mkdir -p "$logs"
# Each program runs whole, in one process (much faster under ThreadSanitizer than one process per
# test), two at a time.
printf '%s\n' "${programs[@]}" | xargs -P "$(nproc)" -I{} bash -c \
  'if build-tsan/bin/{} > "'"$logs"'/{}.log" 2>&1; then echo "tsan: {} clean"; else echo "tsan: {} FAILED (see '"$logs"'/{}.log)"; exit 1; fi'
echo "tsan: all ${#programs[@]} programs clean"
