#!/usr/bin/env bash
# Builds the library (release) and runs its main job, the demo in tools/:
# it looks for appliances on the local network, connects to the fake
# appliance on 127.0.0.1 (the sample installation of
# tools/demo/demo_appliance.py --sample, account demo/demo), logs in,
# follows its system setup and prints live passings as they arrive, until it
# has shown COUNT of them (default 20), a key is pressed or Ctrl-C; -v shows
# the library's trace lines.
#   scripts/demo.sh [-v] [count]
# -h, --help: shows this text and does nothing else.
set -euo pipefail
case "${1:-}" in
  -h | --help) sed -n '2,/^set -euo pipefail/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
esac
cd "$(dirname "$0")/.."
verbose=()
if [ "${1:-}" = "-v" ]; then
  verbose=(-v)
  shift
fi
count=${1:-20}
if [ $# -gt 1 ] || ! [[ "$count" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [-h | --help] [-v] [count]" >&2
  exit 2
fi
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target kestro_demo
export AVAHI_COMPAT_NOWARN=1
# The stand-in appliance must hold the login key this build was made with.
KESTRO_LOGIN_KEY=$(sed -n 's/^KESTRO_LOGIN_KEY:STRING=//p' build/release/CMakeCache.txt)
export KESTRO_LOGIN_KEY
python3 tools/demo/demo_appliance.py --sample --host 127.0.0.1 --port 30709 &
appliance=$!
trap 'kill $appliance 2>/dev/null || true; wait $appliance 2>/dev/null || true' EXIT
build/release/tools/kestro_demo "${verbose[@]}" 127.0.0.1 demo demo "$count"
