# Steps of run-demo and run-tests that keep their output in a log and show
# only how far they are, on one line of the terminal. Sourced, not run.
#
#   quiet_step LABEL LOG COMMAND...
#       runs COMMAND with its output added to LOG; on a terminal, LABEL and the
#       highest progress seen so far ("[ 45%]" of a build, "12/540 Test" of
#       ctest) stay on one line, rewritten in place. Returns COMMAND's status.
#   quiet_build DIR LABEL CMAKE_ARGS...
#       configures and builds DIR in DIR/build.log; when that fails, prints
#       the log's last lines without its progress lines and returns 1.

quiet_step() {
  local label=$1 log=$2; shift 2
  local highest=-1 line percent shown=no
  [[ -t 1 ]] && shown=yes
  [[ $shown == yes ]] && printf '%s' "$label"
  exec 3>&1
  "$@" 2>&1 | while IFS= read -r line; do
    printf '%s\n' "$line"
    percent=-1
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      percent=$((10#${BASH_REMATCH[1]}))
    elif [[ $line =~ ^\ *([0-9]+)/([0-9]+)\ Test ]]; then
      percent=$((100 * 10#${BASH_REMATCH[1]} / 10#${BASH_REMATCH[2]}))
    fi
    if ((percent > highest)); then
      highest=$percent
      [[ $shown == yes ]] && printf '\r%s %3d%%' "$label" "$highest" >&3
    fi
  done >>"$log"
  local status=${PIPESTATUS[0]}
  exec 3>&-
  [[ $shown == yes ]] && printf '\r\033[K'
  return $status
}

quiet_build() {
  local dir=$1 label=$2; shift 2
  mkdir -p "$dir"
  local log=$dir/build.log
  : >"$log"
  if ! quiet_step "$label: configuring" "$log" cmake -S . -B "$dir" "$@" ||
     ! quiet_step "$label: building" "$log" cmake --build "$dir" -j "$(nproc)"; then
    echo "$label: the build failed; its last lines (all of it in $log):"
    grep -v '^\[ *[0-9]*%\]' "$log" | tail -n 30
    return 1
  fi
}
