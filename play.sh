#!/usr/bin/env bash
# Sets up, builds and starts the game. Extra arguments go to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSWARM_TESTS=OFF -DSWARM_BENCH=OFF -DSWARM_BOARD=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target spider-swarm
exec build/release/spider-swarm "$@"
