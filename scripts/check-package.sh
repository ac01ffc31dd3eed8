#!/usr/bin/env bash
# The library as its users take it (CI runs this after scripts/test.sh):
#   1. the default build (plain `cmake -S . -B build && cmake --build build`, gcc);
#   2. `cmake --install` into a temporary prefix: shared object with its
#      SONAME links, headers, kestrosdk.pc, the CMake package KestroSDK;
#   3. the README's example, taken from README.md as it stands, built against
#      that prefix with pkg-config and with find_package, and against the
#      source tree through add_subdirectory; each run against the fake
#      appliance until it has shown its passings;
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
appliance=
cleanup() {
  if [ -n "$appliance" ]; then
    kill "$appliance" 2>/dev/null || true
    wait "$appliance" 2>/dev/null || true
  fi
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

echo "== the README's example against the installed library"
example=$work/passings.c
awk '/^## Use it in your program/ { section = 1 } section && /^```c$/ { code = 1; next } code && /^```$/ { exit } code' \
  README.md >"$example"
[ -s "$example" ] || fail "no C example under 'Use it in your program' in README.md"
strict=(-Wall -Wextra -Werror -pedantic)
# shellcheck disable=SC2046
quiet cc -std=c99 "${strict[@]}" "$example" $(pkg-config --cflags --libs kestrosdk) -o "$work/passings_pkgconfig"

mkdir -p "$work/find_package" "$work/add_subdirectory"
cp "$example" "$work/find_package/"
cp "$example" "$work/add_subdirectory/"
cat >"$work/find_package/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(passings LANGUAGES C)
find_package(KestroSDK 1 REQUIRED)
add_executable(passings passings.c)
target_compile_options(passings PRIVATE -Wall -Wextra -Werror -pedantic)
target_link_libraries(passings PRIVATE KestroSDK::KestroSDK)
EOF
quiet cmake -S "$work/find_package" -B "$work/find_package/build" -DCMAKE_PREFIX_PATH="$prefix"
quiet cmake --build "$work/find_package/build" -j "$jobs"

echo "== the README's example with the source tree as a subdirectory"
sed -e "s|find_package(KestroSDK 1 REQUIRED)|add_subdirectory($root kestro)|" \
  "$work/find_package/CMakeLists.txt" >"$work/add_subdirectory/CMakeLists.txt"
quiet cmake -S "$work/add_subdirectory" -B "$work/add_subdirectory/build"
quiet cmake --build "$work/add_subdirectory/build" -j "$jobs"
# Part of another project, the tree brings the library only.
(cd "$work/add_subdirectory/build" && ctest -N) | grep -q 'Total Tests: 0' || fail "tests configured under add_subdirectory"

echo "== the three programs against the fake appliance"
KESTRO_LOGIN_KEY=$(cache KESTRO_LOGIN_KEY)
export KESTRO_LOGIN_KEY AVAHI_COMPAT_NOWARN=1
host=127.0.$(( ($$ >> 8) % 256 )).$(( 2 + $$ % 250 ))
python3 tools/demo/demo_appliance.py --host "$host" --rate 20 >"$work/appliance.txt" &
appliance=$!
for _ in $(seq 100); do
  grep -q listening "$work/appliance.txt" && break
  sleep 0.1
done
grep -q listening "$work/appliance.txt" || fail "the fake appliance did not start"
for program in "$work/passings_pkgconfig" "$work/find_package/build/passings" "$work/add_subdirectory/build/passings"; do
  LD_LIBRARY_PATH=$lib timeout 60 "$program" "$host" >"$work/out.txt" 2>&1 || { cat "$work/out.txt"; fail "$program"; }
  [ "$(grep -c ' loop ' "$work/out.txt")" -eq 10 ] || { cat "$work/out.txt"; fail "$program: not ten passings"; }
  printf '  %-60s %s\n' "${program#"$work"/}" "$(head -1 "$work/out.txt"), 10 passings"
done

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
