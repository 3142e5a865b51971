# Sourced by the scripts: the steps several of them take, written once (a private Xvfb, the
# demo's window, the soak figures from ctest's log).

# The title of the program's one window (src/app/app.h's kWindowTitle).
WATER_TITLE='A simple water effect...'

# water_xvfb [WIDTHxHEIGHT]: starts a private Xvfb (24-bit screen, default 1024x768) on a free
# display, exports DISPLAY and sets WATER_XVFB_PID. Xvfb names the display on the descriptor
# it is given once it accepts connections. -noreset: a server that resets when its last
# client leaves (a window search, say) refuses the program that connects meanwhile. The
# caller's cleanup kills WATER_XVFB_PID.
water_xvfb() {
  local fifo number
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  WATER_XVFB_PID=$!
  if ! read -r -t 20 number <"$fifo" || [ -z "$number" ]; then
    rm -f "$fifo"
    echo "$(basename "$0"): Xvfb did not start (scripts/deps installs it)" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$number"
}

# water_stop PID...: ends the processes named, skipping empty names and ended processes.
water_stop() {
  local pid
  for pid in "$@"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
}

# water_window PID: prints the id of the demo's window once it is viewable, or fails if the
# process PID ends first or 60 s pass.
water_window() {
  local pid=$1 window=""
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name "^${WATER_TITLE//./\\.}\$" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && { echo "$window"; return 0; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$(basename "$0"): the program's window did not appear" >&2
  return 1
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

# water_apt_sources TYPE DIR SUITE...: writes DIR/sources.list and DIR/parts/debian.sources,
# the machine's own Debian entries for the suites named, as entries of TYPE ("deb" or
# "deb-src"), for a private apt configuration: the machine's apt sources are read, never
# changed. Fails when the machine lists none of the suites.
water_apt_sources() {
  local type=$1 dir=$2 list
  shift 2
  local suites=" $* "
  mkdir -p "$dir/parts"
  : >"$dir/sources.list"
  : >"$dir/parts/debian.sources"
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    awk -v type="$type" -v suites="$suites" '$1 == "deb" {
        i = 2
        if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if (index(suites, " " $(i + 1) " ")) { $1 = type; print }
      }' "$list" >>"$dir/sources.list"
  done
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    awk -v type="$type" -v suites="$suites" 'BEGIN { RS = ""; FS = "\n" }
      {
        binary = 0; kept = ""; out = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          if ($i ~ /^Types:/) { binary = $i ~ /[ \t]deb([ \t]|$)/; $i = "Types: " type }
          if ($i ~ /^Suites:/) {
            n = split(substr($i, 8), listed, /[ \t]+/)
            for (j = 1; j <= n; j++) if (listed[j] != "" && index(suites, " " listed[j] " ")) kept = kept " " listed[j]
            $i = "Suites:" kept
          }
          if ($i ~ /^Enabled:[ \t]*no/) binary = 0
          out = out $i "\n"
        }
        if (binary && kept != "") print out
      }' "$list" >>"$dir/parts/debian.sources"
  done
  if [ ! -s "$dir/sources.list" ] && [ ! -s "$dir/parts/debian.sources" ]; then
    echo "$(basename "$0"): no Debian entry for ${*} in the machine's apt sources" >&2
    return 1
  fi
}
