#!/usr/bin/env bash
# Writes the message seed corpus with the frame builder, replays it through both message fuzz
# targets, then fuzzes each for a bounded time from a scratch copy.
# Usage: fuzz/messages/run.sh BUILD_DIR [SECONDS_PER_TARGET]
set -euo pipefail
build=${1:?build directory}
seconds=${2:-20}
scratch=$(mktemp -d)
# Inputs that break a target stay here for replaying.
artifacts="$build/fuzz/messages/artifacts"
mkdir -p "$artifacts"
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/fuzz/messages/fuzz_messages_seeds" "$scratch/seeds"
for name in decode readfile; do
  target="$build/fuzz/messages/fuzz_messages_$name"
  echo "== fuzz_messages_$name: seed corpus"
  "$target" -runs=0 "$scratch/seeds/$name"
  echo "== fuzz_messages_$name: ${seconds} s"
  mkdir -p "$scratch/corpus_$name"
  "$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$scratch/corpus_$name" "$scratch/seeds/$name" 2>&1 | tail -n 12
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz_messages_$name failed"; exit 1; }
done
