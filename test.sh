#!/usr/bin/env bash
# Sets up, then builds and runs every test twice: with g++, and with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer, whose build also runs each fuzz target for a short while; then
# the advert service's tests (they need only the engine layer) under ThreadSanitizer. These builds
# are lightly optimised, without debug information or inlining across files: the quickest that run
# it all. Last, it builds the web page and tests it in a browser.
set -euo pipefail
cd "$(dirname "$0")"
# The board's tests start a PostgreSQL server of their own.
tools/setup.sh postgresql
quick=(-DCMAKE_BUILD_TYPE=Check "-DCMAKE_CXX_FLAGS_CHECK=-O1 -DNDEBUG" -DSWARM_BENCH=OFF)
CXX=g++ cmake -S . -B build/test "${quick[@]}" -DSWARM_SANITIZE=OFF >/dev/null
cmake --build build/test -j"$(nproc)"
ctest --test-dir build/test --output-on-failure -j"$(nproc)"
CXX=clang++-14 cmake -S . -B build/clang "${quick[@]}" -DSWARM_SANITIZE=ON -DSWARM_FUZZ=ON >/dev/null
cmake --build build/clang -j"$(nproc)"
ctest --test-dir build/clang --output-on-failure -j"$(nproc)"
CXX=g++ cmake -S . -B build/tsan "${quick[@]}" -DSWARM_THREAD_SANITIZE=ON -DSWARM_BOARD=OFF >/dev/null
cmake --build build/tsan -j"$(nproc)" --target swarm_advert_tests
TSAN_OPTIONS="halt_on_error=1" build/tsan/swarm_advert_tests
# The web build, played in Debian's Chromium as a phone and checked against the native game.
tools/web/setup.sh
tools/web/build.sh build/web
node tools/web/page_test.mjs build/web/game/page build/test/spider-swarm build/web/screens
