#!/usr/bin/env bash
# Fails, naming each file, when clang-format (Debian's clang-format 14, the
# root .clang-format) would change a C or C++ file of the tree.
#   scripts/check-format.sh        check every tracked C and C++ file
#   scripts/check-format.sh --fix  format them in place
# -h, --help: shows this text and does nothing else.
set -euo pipefail
case "${1:-}" in
  -h | --help) sed -n '2,/^set -euo pipefail/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
  "" | --fix) ;;
  *) echo "usage: $0 [--fix | -h | --help]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
if [ -d .git ] || git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.c' '*.h' '*.cpp')
else
  mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.h' -o -name '*.cpp' \) -print)
fi
if [ "${1:-}" = --fix ]; then
  "$format" -i --style=file "${files[@]}"
  exit 0
fi
status=0
for f in "${files[@]}"; do
  if ! "$format" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "would be reformatted: $f (scripts/check-format.sh --fix)"
    status=1
  fi
done
[ $status -eq 0 ] && echo "  ${#files[@]} files formatted"
exit $status
