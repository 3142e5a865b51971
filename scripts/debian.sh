# Sourced by the scripts that take what they build from Debian: a private apt configuration
# (the machine's own Debian entries, read, never changed), Debian's source packages fetched
# through it, a library built from them once per version, and the picture decoders' libraries
# that every non-Linux build links statically.

# water_apt_sources TYPE DIR SUITE...: writes DIR/sources.list and DIR/parts/debian.sources,
# the machine's own Debian entries for the suites named, as entries of TYPE ("deb" or
# "deb-src"), and DIR/mirror, the archive of the first suite named, for a private apt
# configuration: the machine's apt sources are read, never changed. Fails when the machine
# lists none of the suites.
water_apt_sources() {
  local type=$1 dir=$2 list
  shift 2
  local suites=" $* " first=$1
  mkdir -p "$dir/parts"
  : >"$dir/sources.list"
  : >"$dir/parts/debian.sources"
  : >"$dir/mirrors"
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    awk -v type="$type" -v suites="$suites" -v first="$first" -v mirrors="$dir/mirrors" '$1 == "deb" {
        i = 2
        if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == first) print $i >>mirrors
        if (index(suites, " " $(i + 1) " ")) { $1 = type; print }
      }' "$list" >>"$dir/sources.list"
  done
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    awk -v type="$type" -v suites="$suites" -v first="$first" -v mirrors="$dir/mirrors" 'BEGIN { RS = ""; FS = "\n" }
      {
        binary = 0; kept = ""; out = ""; uri = ""; has_first = 0
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          if ($i ~ /^Types:/) { binary = $i ~ /[ \t]deb([ \t]|$)/; $i = "Types: " type }
          if ($i ~ /^URIs:/) { split($i, uris, /[ \t]+/); uri = uris[2] }
          if ($i ~ /^Suites:/) {
            n = split(substr($i, 8), listed, /[ \t]+/)
            for (j = 1; j <= n; j++) if (listed[j] != "" && index(suites, " " listed[j] " ")) kept = kept " " listed[j]
            for (j = 1; j <= n; j++) if (listed[j] == first) has_first = 1
            $i = "Suites:" kept
          }
          if ($i ~ /^Enabled:[ \t]*no/) binary = 0
          out = out $i "\n"
        }
        if (binary && kept != "") print out
        if (binary && has_first) print uri >>mirrors
      }' "$list" >>"$dir/parts/debian.sources"
  done
  head -n 1 "$dir/mirrors" >"$dir/mirror"
  rm -f "$dir/mirrors"
  if [ ! -s "$dir/sources.list" ] && [ ! -s "$dir/parts/debian.sources" ]; then
    echo "$(basename "$0"): no Debian entry for ${*} in the machine's apt sources" >&2
    return 1
  fi
}

# water_apt DIR TYPE SUITE...: a private apt configuration in DIR (made afresh) that lists the
# machine's own Debian entries for the suites named, as entries of TYPE (water_apt_sources),
# with its own lists, cache, preferences (DIR/prefs/) and an empty package database; apt-get's
# options for it in WATER_APT. The machine's packages, sources and architectures are left as
# they are.
water_apt() {
  local dir=$1 type=$2
  shift 2
  rm -rf "$dir"
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/prefs"
  : >"$dir/status"
  water_apt_sources "$type" "$dir" "$@"
  WATER_APT=(-qq -o "Dir::Etc::SourceList=$PWD/$dir/sources.list" -o "Dir::Etc::SourceParts=$PWD/$dir/parts"
             -o "Dir::Etc::Preferences=$PWD/$dir/prefs/none" -o "Dir::Etc::PreferencesParts=$PWD/$dir/prefs"
             -o "Dir::State=$PWD/$dir" -o "Dir::State::status=$PWD/$dir/status"
             -o "Dir::Cache=$PWD/$dir/cache" -o "APT::Install-Recommends=false"
             -o "APT::Sandbox::User=$(id -un)")
}

# water_release: the machine's Debian release (bookworm, say).
water_release() { (. /etc/os-release && echo "${VERSION_CODENAME:?}"); }

# water_fetch_sources WORK PACKAGE=VERSION...: downloads the Debian source packages named
# into WORK/download through a private apt configuration in WORK/apt that lists the source
# ("deb-src") twins of the machine's own Debian entries for its release (not its security or
# updates suites, whose sources the archive may not serve).
water_fetch_sources() {
  local work=$1
  shift
  rm -rf "$work/download"
  mkdir -p "$work/download"
  water_apt "$work/apt" deb-src "$(water_release)"
  apt-get "${WATER_APT[@]}" update
  (cd "$work/download" && apt-get "${WATER_APT[@]}" source --download-only "$@")
}

# water_source_build WORK KEY WHAT MADE BUILD PACKAGE=VERSION...: builds WHAT from the Debian
# source packages named into WORK/prefix, once for those versions, this file and KEY (what else
# changes the build, such as the toolchain's hash): it is skipped while WORK/prefix/MADE is
# there and WORK/stamp says the same. The source packages are downloaded once into
# WORK/download; BUILD (a function) is given WORK and unpacks and builds them, with its
# output in WORK/build.log, shown if it fails.
water_source_build() {
  local work=$1 key=$2 what=$3 made=$4 build=$5 stamp package have=1
  shift 5
  stamp="$* $key $(sha256sum scripts/debian.sh | cut -d' ' -f1)"
  [ -f "$work/prefix/$made" ] && [ "$(cat "$work/stamp" 2>/dev/null)" = "$stamp" ] && return 0
  echo "$(basename "$0"): building $what ($*)" >&2
  for package in "$@"; do
    compgen -G "$work/download/${package%%=*}_*.dsc" >/dev/null || have=0
  done
  [ "$have" = 1 ] || water_fetch_sources "$work" "$@"
  rm -rf "$work/source" "$work/build" "$work/prefix" "$work/stamp"
  mkdir -p "$work/source" "$work/prefix/lib" "$work/prefix/include"
  if ! "$build" "$work" >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    echo "$(basename "$0"): $what did not build (log above: $work/build.log)" >&2
    return 1
  fi
  echo "$stamp" >"$work/stamp"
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
  local work=$1 key=$2
  shift 2
  local config=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PWD/$work/prefix"
                -DCMAKE_C_FLAGS="-ffile-prefix-map=$PWD/$work=." "$@")
  water_source_build "$work" "$key $*" "the picture decoders' libraries" lib/libjpeg.a \
    water_decoders_build "${WATER_DECODERS[@]}"
}

# The decoders' build in WORK, with water_decoders' config.
water_decoders_build() {
  local work=$1 package name prefix=$1/prefix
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
}
