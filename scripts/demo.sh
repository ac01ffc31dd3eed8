#!/usr/bin/env bash
# Builds the library (release) and runs its main job, the demo in tools/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKESTRO_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target KestroSDK kestro_demo
exec build/release/tools/kestro_demo "$@"
