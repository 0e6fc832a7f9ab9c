#!/usr/bin/env bash
# Starts a world board on this machine for trying it: sets up, builds the server and serves on
# 127.0.0.1:8080 with SQLite, the games kept in build/board/board.db. Extra arguments go to the
# server (--listen HOST:PORT to serve elsewhere, --help for the rest).
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSWARM_TESTS=OFF -DSWARM_BENCH=OFF -DSWARM_BOARD=ON >/dev/null
cmake --build build/release -j"$(nproc)" --target spider-swarm-board
mkdir -p build/board
exec build/release/spider-swarm-board --listen 127.0.0.1:8080 --db sqlite:build/board/board.db "$@"
