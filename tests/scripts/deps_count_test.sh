#!/usr/bin/env bash
# scripts/deps' progress line against apt's own plan: the packages it says it installs are as
# many as the install it then runs brings in. apt-get here is the real one over an empty
# package database (so that every package is new), whose update does nothing and whose install
# is simulated (-s): its "Inst" lines are the plan. The download size is not under test: its
# query (--print-uris) answers nothing, which spares a third of apt's work. dpkg-query finds
# nothing installed and id gives root, so scripts/deps goes as far as the install.
#   deps_count_test.sh SOURCE_DIR
set -euo pipefail
deps=$1/scripts/deps
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
: >"$work/status"
for tool in bash env grep cat rm mktemp tail awk; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
printf '#!/bin/sh\necho "dpkg-query: no packages found matching $3" >&2\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
cat >"$work/bin/apt-get" <<END
#!/bin/sh
case " \$* " in *" update "*|*" --print-uris "*) exit 0 ;; esac
case " \$* " in *" -y "*) exec /usr/bin/apt-get -o Dir::State::status=$work/status -s "\$@" ;; esac
exec /usr/bin/apt-get -o Dir::State::status=$work/status "\$@"
END
chmod +x "$work/bin/"*

env -i PATH="$work/bin" bash "$deps" run >"$work/out" 2>"$work/err" || {
  echo "FAIL: scripts/deps ended with status $?:" >&2
  cat "$work/err" >&2
  exit 1
}
planned=$(grep -c '^Inst ' "$work/err" || true)
said=$(sed -n 's/^scripts\/deps: installing \([0-9]*\) packages for the [0-9]* missing .*/\1/p' "$work/err")
done_line=$(sed -n 's/^scripts\/deps: installed .* (\([0-9]*\) packages with dependencies) in .*/\1/p' "$work/err")
if [ "$planned" -eq 0 ]; then
  echo "FAIL: apt plans to install nothing: are there package lists? (apt-get update makes them)" >&2
  cat "$work/err" >&2
  exit 1
fi
if [ "$said" != "$planned" ] || [ "$done_line" != "$planned" ]; then
  echo "FAIL: scripts/deps counted '$said' packages (its last line '$done_line'); apt's install brings in $planned" >&2
  grep '^scripts/deps' "$work/err" >&2
  exit 1
fi
echo "ok: $planned packages, as apt's plan has them"
