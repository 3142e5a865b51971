# Sourced by the scripts: the steps several of them take, written once (a preset's build, the
# demo run in a private Xvfb through the tests' driver, the soak figures from ctest's log).
# Fetching from Debian and building from its source packages are scripts/debian.sh's, which
# comes with this file (its end sources it) for the scripts that build for other platforms.

# water_drive_built [BUILD]: sets WATER_DRIVE to the tests' driver of the desktop program
# (tests/support/drive.cpp: a private Xvfb, the program's window, keys, grabs, frames drawn)
# of BUILD (default build-ci, built here if need be).
water_drive_built() {
  local build=${1:-build-ci}
  [ "$build" = build-ci ] && water_build ci water_drive >/dev/null
  WATER_DRIVE=$build/tests/support/water_drive
  [ -x "$WATER_DRIVE" ] || { echo "$(basename "$0"): no driver at $WATER_DRIVE" >&2; return 1; }
}

# water_xvfb [WIDTHxHEIGHT]: a private Xvfb (the driver's, default 1024x768) on a free
# display; exports DISPLAY. It ends when this shell does (the driver's input is this shell's,
# and ends with it).
water_xvfb() {
  local dir number
  [ -n "${WATER_DRIVE:-}" ] || water_drive_built
  dir=$(mktemp -d)
  mkfifo "$dir/in" "$dir/out"
  "$WATER_DRIVE" xvfb "${1:-1024x768}" <"$dir/in" >"$dir/out" &
  exec {WATER_XVFB_IN}>"$dir/in"
  read -r number <"$dir/out" || true
  rm -rf "$dir"
  if [ -z "$number" ]; then
    echo "$(basename "$0"): Xvfb did not start (scripts/deps installs it)" >&2
    return 1
  fi
  export DISPLAY=$number
}

# water_run [--any-window] PROGRAM [ARG...]: starts PROGRAM in $DISPLAY through the driver
# (water_drive run), whose commands water_ask then gives. The driver ends it, if it still
# runs, when this shell ends or at water_run_end.
water_run() {
  local dir
  [ -n "${WATER_DRIVE:-}" ] || water_drive_built
  dir=$(mktemp -d)
  mkfifo "$dir/in" "$dir/out"
  "$WATER_DRIVE" run "$@" <"$dir/in" >"$dir/out" &
  exec {WATER_RUN_IN}>"$dir/in" {WATER_RUN_OUT}<"$dir/out"
  rm -rf "$dir"
}

# water_ask COMMAND [WORD...]: one of the driver's commands (drive.cpp lists them); its answer
# less "ok" in WATER_ANSWER. Fails, saying so, where the answer is not ok.
water_ask() {
  local answer=""
  echo "$*" >&"$WATER_RUN_IN"
  read -r answer <&"$WATER_RUN_OUT" || true
  WATER_ANSWER=${answer#ok}
  WATER_ANSWER=${WATER_ANSWER# }
  [ "${answer%% *}" = ok ] && return 0
  echo "$(basename "$0"): the driver's $1 failed: ${answer:-(the driver ended)}" >&2
  return 1
}

water_run_end() {
  [ -n "${WATER_RUN_IN:-}" ] && exec {WATER_RUN_IN}>&- {WATER_RUN_OUT}<&-
  WATER_RUN_IN=""
}

# water_build PRESET [TARGET...]: configures and builds one of CMakePresets.json's presets.
water_build() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" ${1:+--target "$@"}
}

# water_figures BUILD_DIR LABEL: the figures the soak tests print, from ctest's last log.
water_figures() {
  grep -hE '^[0-9]+ (steps|key events|inputs)' "$1/Testing/Temporary/LastTest.log" |
    awk -v b="$2" '!seen[$0]++ { print "  " b ": " $0 }' || true
}

# water_asan_tests CTEST_ARGS...: ctest in the sanitizer build, with Mesa's driver preloaded.
water_asan_tests() {
  (
    source tests/sanitizers.sh
    water_preload_dri
    ctest --preset asan "$@"
  )
}

source "$(dirname "${BASH_SOURCE[0]}")/debian.sh"
