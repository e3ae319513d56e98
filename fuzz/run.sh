#!/usr/bin/env bash
# Replays the seed corpus through every fuzz target, then fuzzes each for a bounded time, starting
# from a scratch copy of its corpus (the committed seeds stay as they are).
# Usage: fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET]
set -euo pipefail
build=${1:?build directory}
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for name in kivo byteframes kf7316 settings; do
  target="$build/fuzz/fuzz_$name"
  echo "== fuzz_$name: seed corpus"
  "$target" -runs=0 "$here/corpus/$name"
  echo "== fuzz_$name: ${seconds} s"
  mkdir -p "$scratch/$name"
  cp "$here/corpus/$name"/* "$scratch/$name"/
  status=0
  "$target" -max_total_time="$seconds" -max_len=8192 -artifact_prefix="$build/fuzz/" -print_final_stats=1 \
    "$scratch/$name" > "$scratch/$name.log" 2>&1 || status=$?
  tail -n 25 "$scratch/$name.log"
  [ "$status" -eq 0 ] || { echo "fuzz_$name failed (the input is kept in $build/fuzz/)"; exit 1; }
done
