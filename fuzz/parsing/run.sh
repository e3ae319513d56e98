#!/usr/bin/env bash
# Replays the golden logs through the dumper fuzz target, then fuzzes it for a bounded time from a
# scratch copy of them.
# Usage: fuzz/parsing/run.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:?build directory}
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
artifacts="$build/fuzz/parsing/artifacts"
mkdir -p "$artifacts"
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$scratch/seeds" "$scratch/corpus"
# The first byte of an input picks the options; 0 runs the logs as they are.
for log in "$here"/../../tests/logs/*.dat; do
  { printf '\x00'; cat "$log"; } > "$scratch/seeds/$(basename "$log")"
done
target="$build/fuzz/parsing/fuzz_parsing_dumpers"
echo "== fuzz_parsing_dumpers: seed corpus"
"$target" -runs=0 -max_len=65536 "$scratch/seeds"
echo "== fuzz_parsing_dumpers: ${seconds} s"
"$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -artifact_prefix="$artifacts/" -print_final_stats=1 \
  "$scratch/corpus" "$scratch/seeds" 2>&1 | tail -n 12
[ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz_parsing_dumpers failed"; exit 1; }
