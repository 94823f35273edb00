#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: a plain build, then the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, then the concurrency
# tests under ThreadSanitizer, then each fuzz target for a bounded number of inputs.
# Then the Windows builds (scripts/windows_build.sh): both architectures cross-built, their
# DLLs' export and import tables checked, and the x86_64 suites run under wine.
#   ZENT_TEST_QUICK=1  runs the plain build only (and the Windows builds).
#   ZENT_TEST_WINDOWS=0  leaves the Windows builds out.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_suite() {
  (cd "$1" && ctest --output-on-failure --timeout 600 -j "$jobs")
}

configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite build

if [ "${ZENT_TEST_WINDOWS:-1}" != 0 ]; then
  bash scripts/windows_build.sh x86_64 i686
  (cd build-win64 && ctest --output-on-failure --timeout 600 -j "$jobs" -L windows)
  (cd build-win32 && ctest --output-on-failure --timeout 600 -L windows)
fi

if [ "${ZENT_TEST_QUICK:-0}" != 1 ]; then
  configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DZENT_SANITIZE=ON -DZENT_BUILD_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_suite build-asan
  # Only what runs many probes in one process: a small build, and quick to run.
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENT_SANITIZE_THREAD=ON \
    -DZENT_BUILD_BENCH=OFF >/dev/null
  cmake --build build-tsan -j "$jobs" --target zentctl_concurrency_test
  (cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure --timeout 600 -L concurrency)
  # Run through bash, so that a lost run bit cannot skip the fuzzing.
  bash scripts/fuzz.sh
fi
