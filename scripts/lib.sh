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

# water_fetch_sources WORK PACKAGE=VERSION...: downloads the Debian source packages named
# into WORK/download through a private apt configuration in WORK/apt that lists the source
# ("deb-src") twins of the machine's own Debian entries for its release (not its security or
# updates suites, whose sources the archive may not serve). The machine's apt sources are
# read, never changed.
water_fetch_sources() {
  local work=$1 release
  shift
  rm -rf "$work/apt" "$work/download"
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache" "$work/download"
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:?}")
  water_apt_sources deb-src "$work/apt" "$release"
  local apt=(-qq -o "Dir::Etc::SourceList=$PWD/$work/apt/sources.list"
             -o "Dir::Etc::SourceParts=$PWD/$work/apt/parts"
             -o "Dir::State::Lists=$PWD/$work/apt/lists" -o "Dir::Cache=$PWD/$work/apt/cache"
             -o "APT::Sandbox::User=$(id -un)")
  apt-get "${apt[@]}" update
  (cd "$work/download" && apt-get "${apt[@]}" source --download-only "$@")
}

# The picture decoders' libraries every non-Linux build links statically: Debian's source
# packages of the release the Linux build's shared libraries come from; a new version is a
# change of these lines.
WATER_DECODERS=(zlib=1:1.2.13.dfsg-1 libpng1.6=1.6.39-2+deb12u5 libjpeg-turbo=1:2.1.5-2)

# water_decoders WORK KEY CMAKE_ARGS...: builds zlib, libpng and libjpeg-turbo as static
# libraries into WORK/prefix (lib/, include/, and share/doc/NAME/LICENSE for each), with
# Debian's patches applied, once for the versions above, this file and KEY (what else changes
# the build, such as the toolchain's hash); the source packages are downloaded once into
# WORK/download. CMAKE_ARGS (a toolchain file, -DWITH_SIMD=ON or OFF) go to every library's
# configure step. Their builds' output goes to WORK/build.log, shown if one fails.
water_decoders() {
  local work=$1 key=$2 stamp package name prefix=$1/prefix
  shift 2
  stamp="${WATER_DECODERS[*]} $key $* $(sha256sum scripts/lib.sh | cut -d' ' -f1)"
  [ -f "$prefix/lib/libjpeg.a" ] && [ "$(cat "$work/stamp" 2>/dev/null)" = "$stamp" ] && return 0
  echo "$(basename "$0"): building the picture decoders' libraries (${WATER_DECODERS[*]})" >&2
  local have=1
  for package in "${WATER_DECODERS[@]}"; do
    name=${package%%=*}
    compgen -G "$work/download/${name}_*.dsc" >/dev/null || have=0
  done
  [ "$have" = 1 ] || water_fetch_sources "$work" "${WATER_DECODERS[@]}"
  rm -rf "$work/source" "$work/build" "$prefix" "$work/stamp"
  mkdir -p "$work/source" "$prefix/lib" "$prefix/include"
  local config=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PWD/$prefix"
                -DCMAKE_C_FLAGS="-ffile-prefix-map=$PWD/$work=." "$@")
  if ! {
    for package in "${WATER_DECODERS[@]}"; do
      name=${package%%=*}
      dpkg-source --no-check -x "$(ls "$work/download/${name}_"*.dsc)" "$work/source/$name"
    done &&
    # zlib: its static library and its two headers (zconf.h is made by the configure step).
    # Its CMakeLists names the shared library's Windows resource file, which Debian's source
    # leaves out, for every system but MinGW: an empty one stands in (that target is not built).
    mkdir -p "$work/source/zlib/win32" && : >"$work/source/zlib/win32/zlib1.rc" &&
    cmake -S "$work/source/zlib" -B "$work/build/zlib" "${config[@]}" &&
    cmake --build "$work/build/zlib" -j4 --target zlibstatic &&
    # (named libzlibstatic.a for Windows, libz.a elsewhere)
    cp "$(ls "$work/build/zlib/"lib{zlibstatic,z}.a 2>/dev/null | head -n1)" "$prefix/lib/libz.a" &&
    cp "$work/source/zlib/zlib.h" "$work/build/zlib/zconf.h" "$prefix/include/" &&
    install -D -m 644 "$work/source/zlib/LICENSE" "$prefix/share/doc/zlib/LICENSE" &&
    cmake -S "$work/source/libpng1.6" -B "$work/build/libpng" "${config[@]}" -DPNG_SHARED=OFF \
      -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$PWD/$prefix/lib/libz.a" \
      -DZLIB_INCLUDE_DIR="$PWD/$prefix/include" &&
    cmake --build "$work/build/libpng" -j4 && cmake --install "$work/build/libpng" &&
    install -D -m 644 "$work/source/libpng1.6/LICENSE" "$prefix/share/doc/libpng/LICENSE" &&
    cmake -S "$work/source/libjpeg-turbo" -B "$work/build/libjpeg-turbo" "${config[@]}" \
      -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF &&
    cmake --build "$work/build/libjpeg-turbo" -j4 --target jpeg-static &&
    cp "$work/build/libjpeg-turbo/libjpeg.a" "$prefix/lib/" &&
    cp "$work/build/libjpeg-turbo/jconfig.h" "$work/source/libjpeg-turbo/"{jpeglib.h,jmorecfg.h,jerror.h} \
      "$prefix/include/" &&
    mkdir -p "$prefix/share/doc/libjpeg-turbo" &&
    # Its license names the Independent JPEG Group's terms, which README.ijg states.
    cat "$work/source/libjpeg-turbo/"{LICENSE.md,README.ijg} >"$prefix/share/doc/libjpeg-turbo/LICENSE"
  } >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    echo "$(basename "$0"): the picture decoders' libraries did not build (log above: $work/build.log)" >&2
    return 1
  fi
  echo "$stamp" >"$work/stamp"
}
