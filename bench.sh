#!/usr/bin/env bash
# Sets up, builds for speed and runs every benchmark; arguments go to Google Benchmark
# (--benchmark_filter=Render, say).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DSWARM_TESTS=OFF -DSWARM_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)"
exec build/bench/swarm_bench "$@"
