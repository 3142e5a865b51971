#!/usr/bin/env bash
# scripts/deps where it cannot install: not root and no sudo, or package lists that cannot be
# fetched. One line says what to run instead and the status is 1; with nothing missing it says
# nothing. The system's own tools, in a PATH where dpkg-query finds nothing installed, id
# gives the uid asked for, there is no sudo, and apt-get fails its update as it does offline.
#   deps_test.sh SOURCE_DIR
set -euo pipefail
deps=$1/scripts/deps
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in bash env grep cat rm mktemp tail awk; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
cat >"$work/bin/dpkg-query" <<'END'
#!/bin/sh
[ -n "$FAKE_INSTALLED" ] && printf 'install ok installed' && exit 0
echo "dpkg-query: no packages found matching $3" >&2
exit 1
END
printf '#!/bin/sh\necho "$FAKE_UID"\n' >"$work/bin/id"
cat >"$work/bin/apt-get" <<'END'
#!/bin/sh
for a in "$@"; do
  if [ "$a" = update ]; then
    echo "Err:1 http://archive.invalid bookworm InRelease"
    echo "  Temporary failure resolving 'archive.invalid'"
    echo "W: Failed to fetch http://archive.invalid/dists/bookworm/InRelease  Temporary failure resolving 'archive.invalid'"
    echo "W: Some index files failed to download. They have been ignored, or old ones used instead."
    exit 0
  fi
done
echo "apt-get $* ran after a failed update" >&2
exit 99
END
chmod +x "$work/bin/"*

base="cmake g++ make pkg-config libglut-dev libglu1-mesa-dev libgl-dev libx11-dev libgl1-mesa-dri libpng-dev libjpeg-dev libgtest-dev libxtst-dev python3"
failed=0
# expect NAME UID INSTALLED STATUS LAST_LINE LINES -- ARGS...
expect() {
  local name=$1 uid=$2 installed=$3 want_status=$4 want_last=$5 want_lines=$6 status=0
  shift 7
  env -i PATH="$work/bin" FAKE_UID="$uid" FAKE_INSTALLED="$installed" bash "$deps" "$@" \
    >"$work/out" 2>"$work/err" || status=$?
  local lines last
  lines=$(cat "$work/out" "$work/err" | awk 'END { print NR }')
  last=$(tail -n 1 "$work/err")
  if [ "$status" != "$want_status" ] || [ "$last" != "$want_last" ] || [ "$lines" != "$want_lines" ]; then
    echo "FAIL $name: status $status (want $want_status), $lines lines (want $want_lines); output:" >&2
    cat "$work/out" "$work/err" >&2
    echo "  wanted last line: $want_last" >&2
    failed=1
  else
    echo "ok $name"
  fi
}

expect NotRootNoSudo 1000 "" 1 \
  "scripts/deps: cannot install 14 missing packages: not root, and no sudo; as root, run: apt-get update && apt-get install --no-install-recommends $base" 1 -- run
# A package named by two groups is asked for once.
expect NotRootNoSudoTwoGroups 1000 "" 1 \
  "scripts/deps: cannot install 20 missing packages: not root, and no sudo; as root, run: apt-get update && apt-get install --no-install-recommends $base libbenchmark-dev xvfb xauth imagemagick python3-pil python3-matplotlib" 1 -- bench figures
expect UpdateFailsOffline 0 "" 1 \
  "scripts/deps: apt-get update failed (no network?); once the archive can be reached, run: apt-get update && apt-get install --no-install-recommends $base" 4 -- run
expect NothingMissingSaysNothing 1000 yes 0 "" 0 -- test bench windows
exit "$failed"
