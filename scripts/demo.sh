#!/usr/bin/env bash
# Builds the library (release) and runs its main job, the demo in tools/:
# it looks for appliances on the local network, connects to the fake
# appliance on 127.0.0.1, logs in, follows its system setup and prints live
# passings as they arrive, until it has shown COUNT of them or a key is
# pressed.
#   scripts/demo.sh [count]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-20}
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKESTRO_TESTS=OFF -DKESTRO_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target KestroSDK kestro_demo
export AVAHI_COMPAT_NOWARN=1
# The stand-in appliance must hold the login key this build was made with.
KESTRO_LOGIN_KEY=$(sed -n 's/^KESTRO_LOGIN_KEY:STRING=//p' build/release/CMakeCache.txt)
export KESTRO_LOGIN_KEY
python3 tools/demo/demo_appliance.py --host 127.0.0.1 --port 30709 &
appliance=$!
trap 'kill $appliance 2>/dev/null || true; wait $appliance 2>/dev/null || true' EXIT
build/release/tools/kestro_demo 127.0.0.1 demo demo "$count"
