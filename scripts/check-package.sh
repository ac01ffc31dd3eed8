#!/usr/bin/env bash
# The library as its users take it (CI runs this after scripts/test.sh):
#   1. the default build (plain `cmake -S . -B build && cmake --build build`, gcc);
#   2. `cmake --install` into a temporary prefix: shared object with its
#      SONAME links, headers, kestrosdk.pc, the CMake package KestroSDK;
#   3. the README's examples (passings.c, objects.c), taken from README.md as
#      they stand, built against that prefix with pkg-config (also with the
#      prefix as run path) and with find_package, and against the source
#      tree through add_subdirectory; each passings run against the fake
#      appliance until it has shown its passings, each objects run against
#      the sample installation until its renamed transponder came back;
#   4. the library alone in every other build type with gcc and with clang.
# KESTRO_JOBS sets the build's parallel jobs (default: every processor).
# -h, --help: shows this text and does nothing else.
set -euo pipefail
case "${1:-}" in
  -h | --help) sed -n '2,/^set -euo pipefail/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
  ?*) echo "usage: $0 [-h | --help]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${KESTRO_JOBS:-$(nproc)}
work=$(mktemp -d)
appliances=()
cleanup() {
  for appliance in "${appliances[@]}"; do
    kill "$appliance" 2>/dev/null || true
    wait "$appliance" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

bash scripts/install-deps.sh --tests

# Runs a command quietly; on failure shows the end of its output.
quiet() {
  if ! "$@" >"$work/log" 2>&1; then
    tail -n 60 "$work/log"
    echo "failed: $*" >&2
    exit 1
  fi
}
fail() {
  echo "check failed: $*" >&2
  exit 1
}

echo "== default build type with gcc"
quiet cmake -S . -B build/default
quiet cmake --build build/default -j "$jobs"
grep -q '^CMAKE_BUILD_TYPE:STRING=RelWithDebInfo$' build/default/CMakeCache.txt || fail "the default build type is not RelWithDebInfo"
cache() { sed -n "s/^$1:[A-Z]*=//p" build/default/CMakeCache.txt; }
version=$(cache CMAKE_PROJECT_VERSION)
major=${version%%.*}
libdir=$(cache CMAKE_INSTALL_LIBDIR)

echo "== install into a temporary prefix"
prefix=$work/prefix
quiet cmake --install build/default --prefix "$prefix"
lib=$prefix/$libdir
[ -f "$lib/libKestroSDK.so.$version" ] || fail "no $libdir/libKestroSDK.so.$version"
[ "$(readlink "$lib/libKestroSDK.so.$major")" = "libKestroSDK.so.$version" ] || fail "libKestroSDK.so.$major"
[ "$(readlink "$lib/libKestroSDK.so")" = "libKestroSDK.so.$major" ] || fail "libKestroSDK.so"
soname=$(readelf -d "$lib/libKestroSDK.so.$version" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = "libKestroSDK.so.$major" ] || fail "SONAME is '$soname'"
for h in sdk/include/*.h; do
  cmp -s "$h" "$prefix/include/$(basename "$h")" || fail "header $(basename "$h") not installed"
done
[ -f "$lib/cmake/KestroSDK/KestroSDKConfig.cmake" ] || fail "no CMake package"
export PKG_CONFIG_PATH=$lib/pkgconfig
[ "$(pkg-config --modversion kestrosdk)" = "$version" ] || fail "pkg-config version"
echo "  libKestroSDK.so.$version (SONAME $soname), headers, kestrosdk.pc, KestroSDK package"

echo "== the README's examples against the installed library"
# The C block of "Use it in your program" whose first line is "/* NAME: ...".
extract() {
  awk -v name="$1" '/^## / { section = ($0 == "## Use it in your program") }
    section && /^```c$/ { code = 1; first = 1; next }
    code && /^```$/ { code = 0; if (mine) exit; next }
    code && first { first = 0; mine = index($0, "/* " name ": ") == 1 }
    code && mine' README.md >"$work/$1"
  [ -s "$work/$1" ] || fail "no C example $1 under 'Use it in your program' in README.md"
}
strict=(-Wall -Wextra -Werror -pedantic)
mkdir -p "$work/find_package" "$work/add_subdirectory"
for example in passings objects; do
  extract "$example.c"
  # shellcheck disable=SC2046
  quiet cc -std=c99 "${strict[@]}" "$work/$example.c" $(pkg-config --cflags --libs kestrosdk) -o "$work/${example}_pkgconfig"
  # shellcheck disable=SC2046
  quiet cc -std=c99 "${strict[@]}" "$work/$example.c" $(pkg-config --cflags --libs kestrosdk) -Wl,-rpath,"$lib" \
    -o "$work/${example}_rpath"
  cp "$work/$example.c" "$work/find_package/"
  cp "$work/$example.c" "$work/add_subdirectory/"
done
cat >"$work/find_package/CMakeLists.txt" <<'EOT'
cmake_minimum_required(VERSION 3.25)
project(examples LANGUAGES C)
find_package(KestroSDK 1 REQUIRED)
foreach(example passings objects)
  add_executable(${example} ${example}.c)
  target_compile_options(${example} PRIVATE -Wall -Wextra -Werror -pedantic)
  target_link_libraries(${example} PRIVATE KestroSDK::KestroSDK)
endforeach()
EOT
quiet cmake -S "$work/find_package" -B "$work/find_package/build" -DCMAKE_PREFIX_PATH="$prefix"
quiet cmake --build "$work/find_package/build" -j "$jobs"

echo "== the README's examples with the source tree as a subdirectory"
sed -e "s|find_package(KestroSDK 1 REQUIRED)|add_subdirectory($root kestro)|" \
  "$work/find_package/CMakeLists.txt" >"$work/add_subdirectory/CMakeLists.txt"
quiet cmake -S "$work/add_subdirectory" -B "$work/add_subdirectory/build"
quiet cmake --build "$work/add_subdirectory/build" -j "$jobs"
# Part of another project, the tree brings the library only.
(cd "$work/add_subdirectory/build" && ctest -N) | grep -q 'Total Tests: 0' || fail "tests configured under add_subdirectory"

echo "== the programs against the fake appliance and the sample installation"
KESTRO_LOGIN_KEY=$(cache KESTRO_LOGIN_KEY)
export KESTRO_LOGIN_KEY AVAHI_COMPAT_NOWARN=1
# Starts the demo appliance with the options after the first argument (a
# number) on a loopback host of its own, $host.
start_appliance() {
  local log=$work/appliance$1.txt
  host=127.0.$(( ($$ >> 8) % 256 )).$(( 2 + $$ % 250 + $1 ))
  shift
  python3 tools/demo/demo_appliance.py --host "$host" "$@" >"$log" &
  appliances+=($!)
  for _ in $(seq 100); do
    grep -q listening "$log" && break
    sleep 0.1
  done
  grep -q listening "$log" || fail "the fake appliance did not start"
}
# Runs a program of $work against $host, finding the installed library
# through LD_LIBRARY_PATH ("env") or through its own run path ("own").
run_program() {
  local program=$work/$1
  if [ "$2" = own ]; then
    env -u LD_LIBRARY_PATH timeout 60 "$program" "$host" </dev/null >"$work/out.txt" 2>&1 || { cat "$work/out.txt"; fail "$1"; }
  else
    LD_LIBRARY_PATH=$lib timeout 60 "$program" "$host" </dev/null >"$work/out.txt" 2>&1 || { cat "$work/out.txt"; fail "$1"; }
  fi
}
runs() { printf '%s_pkgconfig env\n%s_rpath own\nfind_package/build/%s own\nadd_subdirectory/build/%s own\n' "$1" "$1" "$1" "$1"; }
start_appliance 0 --rate 20
while read -r program how; do
  run_program "$program" "$how"
  [ "$(grep -c ' loop ' "$work/out.txt")" -eq 10 ] || { cat "$work/out.txt"; fail "$program: not ten passings"; }
  printf '  %-40s %s\n' "$program" "$(head -1 "$work/out.txt"), 10 passings"
done < <(runs passings)
start_appliance 1 --sample
while read -r program how; do
  run_program "$program" "$how"
  for line in 'loop 3: Split 2' 'transponder 2002: Medical car (group 2)' '"id":"1001"' \
              'updated: transponder 1001 is now "Pace car"'; do
    grep -qF "$line" "$work/out.txt" || { cat "$work/out.txt"; fail "$program: no '$line'"; }
  done
  printf '  %-40s %s\n' "$program" "$(tail -1 "$work/out.txt")"
done < <(runs objects)

echo "== the library in every build type with gcc and clang"
for compiler in gcc:g++ clang:clang++; do
  for type in Debug Release RelWithDebInfo MinSizeRel; do
    # The default build above is gcc's RelWithDebInfo.
    [ "$compiler:$type" = "gcc:g++:RelWithDebInfo" ] && continue
    dir=build/matrix/${compiler%%:*}-$type
    quiet env CC="${compiler%%:*}" CXX="${compiler##*:}" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DBUILD_TESTING=OFF
    quiet cmake --build "$dir" -j "$jobs"
    printf '  %-6s %-15s ok\n' "${compiler%%:*}" "$type"
  done
done
echo "== package checks passed"
