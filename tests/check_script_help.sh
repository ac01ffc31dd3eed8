#!/usr/bin/env bash
# Every script of scripts/ answers -h and --help with its usage and does
# nothing else: run with nothing on PATH but sed (which prints the usage),
# any build, install or download it started would fail or complain. A
# stray argument of a script that takes none is refused with status 2.
#   check_script_help.sh SOURCE_DIR
set -u
root=$1
tools=$(mktemp -d)
trap 'rm -rf "$tools"' EXIT
ln -s "$(command -v sed)" "$tools/sed"
status=0
for script in "$root"/scripts/*.sh; do
  for option in -h --help; do
    out=$(PATH=$tools /bin/bash "$script" "$option" 2>"$tools/stderr")
    code=$?
    if [ $code -ne 0 ] || [ -s "$tools/stderr" ] || ! grep -q -- '-h, --help' <<<"$out" ||
       [ "$(wc -l <<<"$out")" -lt 3 ]; then
      echo "FAIL: $(basename "$script") $option: status $code, output:"
      echo "$out"
      cat "$tools/stderr"
      status=1
    fi
  done
done
for script in test.sh check-package.sh; do
  PATH=$tools /bin/bash "$root/scripts/$script" --no-such-option >/dev/null 2>&1
  code=$?
  [ $code -eq 2 ] || { echo "FAIL: $script --no-such-option: status $code, not 2"; status=1; }
done
[ $status -eq 0 ] && echo "every script answers -h and --help"
exit $status
