# Phase timing for .ci/run (sourced). `phase NAME COMMAND...` runs the command and prints its wall
# time and the CPU time (user + system) of everything it started; `phase_summary` prints the table
# of the phases so far. `last_phase NAME COMMAND...` runs the closing phase, the tests, keeping
# what they print. `beside NAME COMMAND...` starts a command beside the phases that follow, its
# output kept aside; `beside_end NAME` is the phase that waits for its end and prints its output:
# its wall time is what was left of the command's when the phases beside it ended, its CPU time
# the command's whole. When the run ends, the table of the phases is printed, a failed phase named
# in it, and after it the count of tests CTest gave in the last phase, with the tests that failed,
# so that the log ends with them. A run that ends early (a phase failed, or a signal ended it) ends
# each command still running beside and prints, before the table, what that command had printed so
# far, so that a red run still tells which of the whole runs beside it had passed.

phase_names=()
phase_walls=()
phase_cpus=()
phase_current=""
phase_last_log=""
phase_run_start=$(date +%s.%N)

# User plus system seconds of every finished child of this shell (and of their children), read
# from the shell's own process entry so that command substitution does not hide them.
phase_ticks=$(getconf CLK_TCK)
phase_children_cpu() {
  sed 's/.*) //' "/proc/$$/stat" | awk -v hz="$phase_ticks" '{ printf "%.2f\n", ($14 + $15) / hz }'
}

phase_now() { date +%s.%N; }

phase_seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }

phase() {
  local name=$1
  shift
  local wall0 cpu0
  wall0=$(phase_now)
  cpu0=$(phase_children_cpu)
  phase_current="$name|$wall0|$cpu0"
  echo "==== $name"
  "$@"
  local wall cpu
  wall=$(phase_seconds "$wall0" "$(phase_now)")
  cpu=$(phase_seconds "$cpu0" "$(phase_children_cpu)")
  phase_current=""
  phase_names+=("$name")
  phase_walls+=("$wall")
  phase_cpus+=("$cpu")
  printf '==== %s: %s s wall, %s s CPU\n' "$name" "$wall" "$cpu"
}

declare -A beside_pids beside_dirs

beside() {
  local name=$1
  shift
  local dir
  dir=$(mktemp -d)
  mkfifo "$dir/done"
  echo "==== $name: begun beside the phases that follow"
  # A session of its own, so that an early end of the run can end all of it by its id. Once the
  # command ended it notes its status and waits to be asked for its end, so that its CPU time,
  # counted to this shell when it is collected, counts in the phase that waits for it.
  setsid -w bash -c 'status=0; "${@:2}" > "$1/log" 2>&1 || status=$?; echo "$status" > "$1/status"
    read -r _ < "$1/done"; exit $status' bash "$dir" "$@" &
  beside_pids[$name]=$!
  beside_dirs[$name]=$dir
}

beside_end() {
  phase "$1 (run beside)" beside_collect "$1"
}

beside_collect() {
  local name=$1 status=0
  local pid=${beside_pids[$name]} dir=${beside_dirs[$name]}
  unset "beside_pids[$name]"
  echo > "$dir/done"  # taken once the command has ended
  wait "$pid" || status=$?
  cat "$dir/log"
  rm -rf "$dir"
  return $status
}

# A command beside that the run's early end finds: ended (its whole session), and what it printed
# shown, headed by whether it had ended by itself, before its log goes.
beside_end_early() {
  local name=$1
  local pid=${beside_pids[$name]} dir=${beside_dirs[$name]}
  unset "beside_pids[$name]"
  kill -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -s "$dir/status" ]; then
    echo "==== $name: had ended by itself, status $(cat "$dir/status"); what it did:"
  else
    echo "==== $name: ended early; what it had done:"
  fi
  cat "$dir/log" 2>/dev/null || true
  echo "==== $name: end of its log"
  rm -rf "$dir"
}

phase_summary() {
  local i
  echo "==== Phase times (wall / CPU user+system, seconds; $(nproc) processors):"
  for i in "${!phase_names[@]}"; do
    printf '  %-56s %6s %7s\n' "${phase_names[$i]}" "${phase_walls[$i]}" "${phase_cpus[$i]}"
  done
  printf '  %-56s %6s %7s\n' "total so far" "$(phase_seconds "$phase_run_start" "$(phase_now)")" \
    "$(phase_seconds 0 "$(phase_children_cpu)")"
  # A run short of disk fails wherever it ran out, often in a test that writes large files: the
  # room left where it builds and where its tests write tells it at once.
  local temp=${TMPDIR:-/tmp}
  printf '  free disk: %s in the tree, %s in %s\n' "$(phase_free .)" "$(phase_free "$temp")" "$temp"
}

phase_free() { df -h --output=avail "$1" 2>/dev/null | tail -n 1 | tr -d ' '; }

last_phase() {
  local name=$1
  shift
  phase_last_log=$(mktemp)
  phase "$name" phase_keep_output "$phase_last_log" "$@"
}

phase_keep_output() {
  local log=$1
  shift
  "$@" 2>&1 | tee "$log"
}

phase_on_exit() {
  local status=$?
  local name
  for name in "${!beside_pids[@]}"; do
    beside_end_early "$name"
  done
  # A signal ends the run in the middle of a phase, whatever status the trap is handed.
  [ "$status" -ne 0 ] || [ -n "$phase_current" ] || [ -n "$phase_last_log" ] || return 0
  if [ -n "$phase_current" ]; then
    local name wall0 cpu0
    IFS='|' read -r name wall0 cpu0 <<<"$phase_current"
    phase_names+=("$name ($([ "$status" -ne 0 ] && echo FAILED || echo 'ENDED EARLY'))")
    phase_walls+=("$(phase_seconds "$wall0" "$(phase_now)")")
    phase_cpus+=("$(phase_seconds "$cpu0" "$(phase_children_cpu)")")
  fi
  phase_summary
  if [ -n "$phase_last_log" ]; then
    # CTest's closing lines: the count, the time, the tests that failed; not make's own complaint.
    sed -n '/^[0-9]*% tests passed/,$p' "$phase_last_log" | grep -v '^make' || true
    rm -f "$phase_last_log"
  fi
}
trap phase_on_exit EXIT
