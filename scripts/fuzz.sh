#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each one for a bounded
# number of inputs, starting from its seed corpus. Fails on the first crash, leak or
# sanitizer report.
#   ZENT_FUZZ_RUNS      inputs per target (default 200000)
#   ZENT_FUZZ_SECONDS   time cap per target (default 120)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${ZENT_FUZZ_RUNS:-200000}
seconds=${ZENT_FUZZ_SECONDS:-120}
dir=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZENT_FUZZ=ON -DZENT_BUILD_TESTS=OFF -DZENT_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target zent_fuzz -j "$(nproc)"

shopt -s nullglob
targets=("$dir"/fuzz/fuzz_*)
if [ "${#targets[@]}" -eq 0 ]; then
  echo "fuzz: no fuzz targets were built" >&2
  exit 1
fi

for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="$dir/corpus/$name"
  rm -rf "$corpus"
  mkdir -p "$corpus" "$dir/artifacts/$name"
  if [ -d "tests/fuzz/corpus/$name" ]; then
    cp tests/fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  fi
  if [ -x "$dir/fuzz/seeds_$name" ]; then
    "$dir/fuzz/seeds_$name" "$corpus"
  fi
  echo "fuzz: $name, $runs inputs at most, ${seconds}s at most"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$target" -runs="$runs" -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$dir/artifacts/$name/" -print_final_stats=1 "$corpus"
done
echo "fuzz: all targets ran clean"
